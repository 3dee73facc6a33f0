#ifndef LOOMFIX_TESTS_TESTRESULTSOURCE_H
#define LOOMFIX_TESTS_TESTRESULTSOURCE_H

#include <QString>

#include "DBHolder.h"
#include "ResultSource.h"

namespace testsupport {

// The store a source is made over; a base, so that it is made first.
struct OwnStore {
    DBHolder held;
};

// The result pages' source in tests without the application: a store of its
// own, the data folder of the test program's temporary home, and the backup
// key the test gives it. Tests emit its signals themselves.
class TestResultSource : private OwnStore, public ResultSource {
public:
    TestResultSource();

    DBHolder &store() { return held; }
    using ResultSource::store;
    void setCurrentBackupKey(const QString &key) { setBackupKey(key); }
};

// The data folder of a test program that builds windows.
QString testDataFolder();

} // namespace testsupport

#endif
