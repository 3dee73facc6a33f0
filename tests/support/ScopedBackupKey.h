#ifndef LOOMFIX_TESTS_SCOPEDBACKUPKEY_H
#define LOOMFIX_TESTS_SCOPEDBACKUPKEY_H

#include <QString>

#include "PageDetailDBWidget.h"

namespace testsupport {

// Gives the result page back the backup key it shows now when the object
// goes, whatever the test made it show meanwhile.
class ScopedBackupKey {
public:
    explicit ScopedBackupKey(PageDetailDBWidget &page) : page_(page), saved_(page.currentBackupKey) {}
    ScopedBackupKey(PageDetailDBWidget &page, const QString &key) : ScopedBackupKey(page)
    {
        page_.currentBackupKey = key;
    }
    ~ScopedBackupKey() { page_.currentBackupKey = saved_; }
    ScopedBackupKey(const ScopedBackupKey &) = delete;
    ScopedBackupKey &operator=(const ScopedBackupKey &) = delete;

private:
    PageDetailDBWidget &page_;
    const QString saved_;
};

} // namespace testsupport

#endif
