#include "TestResultSource.h"

#include <QStandardPaths>

namespace testsupport {

TestResultSource::TestResultSource() : ResultSource(held)
{
    setDataFolder(testDataFolder());
}

QString testDataFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
}

} // namespace testsupport
