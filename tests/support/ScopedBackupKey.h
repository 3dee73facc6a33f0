#ifndef LOOMFIX_TESTS_SCOPEDBACKUPKEY_H
#define LOOMFIX_TESTS_SCOPEDBACKUPKEY_H

#include <QString>

#include "PhoneCommunication.h"

namespace testsupport {

// Gives the controller back the backup key it shows now when the object
// goes, whatever the test made it show meanwhile.
class ScopedBackupKey {
public:
    explicit ScopedBackupKey(PhoneCommunication &controller) : controller_(controller), saved_(controller.backupKey()) {}
    ScopedBackupKey(PhoneCommunication &controller, const QString &key) : ScopedBackupKey(controller)
    {
        controller_.setCurrentBackupKey(key);
    }
    ~ScopedBackupKey() { controller_.setCurrentBackupKey(saved_); }
    ScopedBackupKey(const ScopedBackupKey &) = delete;
    ScopedBackupKey &operator=(const ScopedBackupKey &) = delete;

private:
    PhoneCommunication &controller_;
    const QString saved_;
};

} // namespace testsupport

#endif
