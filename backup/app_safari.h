#ifndef LOOMFIX_BACKUP_APP_SAFARI_H
#define LOOMFIX_BACKUP_APP_SAFARI_H

#include <string>
#include <vector>

#include <QMetaType>
#include <QString>

#include "app.h"

// One visit of the Safari history.
struct SafariDataItem {
    QString title;
    QString url;
    QString visitTime;
    int checkState = 0;
};
Q_DECLARE_METATYPE(SafariDataItem)

namespace commom {
namespace details {

// Reader of the Safari history.
class app_safari : public app {
public:
    explicit app_safari(std::string dir);
    ~app_safari() override = default;
    void seek(std::string key) override;

    std::string dir;
    // Guarded by data_lock.
    std::vector<SafariDataItem> safari_items;
};

} // namespace details
} // namespace commom

#endif
