#ifndef LOOMFIX_TESTS_SCOPEDBACKUPKEY_H
#define LOOMFIX_TESTS_SCOPEDBACKUPKEY_H

#include <QString>

namespace testsupport {

// Gives a result source (the application's controller, or a test's own)
// back the backup key it shows now when the object goes, whatever the test
// made it show meanwhile.
template <typename Source>
class ScopedBackupKey {
public:
    explicit ScopedBackupKey(Source &source) : source_(source), saved_(source.backupKey()) {}
    ScopedBackupKey(Source &source, const QString &key) : ScopedBackupKey(source)
    {
        source_.setCurrentBackupKey(key);
    }
    ~ScopedBackupKey() { source_.setCurrentBackupKey(saved_); }
    ScopedBackupKey(const ScopedBackupKey &) = delete;
    ScopedBackupKey &operator=(const ScopedBackupKey &) = delete;

private:
    Source &source_;
    const QString saved_;
};

} // namespace testsupport

#endif
