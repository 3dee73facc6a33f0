#ifndef LOOMFIX_BACKUP_APP_ITHMBS_H
#define LOOMFIX_BACKUP_APP_ITHMBS_H

#include <string>
#include <vector>

#include <QByteArray>

#include "app.h"

namespace commom {
namespace details {

// Reader of the photo library's thumbnail file: one BMP image per frame.
class app_ithmbs : public app {
public:
    explicit app_ithmbs(std::string dir);
    ~app_ithmbs() override = default;
    void seek(std::string key) override;

    std::string dir;
    std::vector<QByteArray> images;
};

} // namespace details
} // namespace commom

#endif
