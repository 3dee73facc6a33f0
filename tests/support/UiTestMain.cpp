// The main of the application's test programs that build windows: the
// application's objects in a temporary home.
#include <QApplication>
#include <QStandardPaths>

#include "GlobalManager.h"
#include "UiTestApp.h"
#include "WorkingFolder.h"

int main(int argc, char **argv)
{
    return runUiTests(argc, argv, [](QApplication &app) {
        WorkingFolder::capture();
        GlobalManager *global = GlobalManager::Instance();
        global->setApplication(&app);
        global->setCurrentDir(QCoreApplication::applicationDirPath());
        global->setAppdataDir(QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation));
        global->setTempDir(QStandardPaths::writableLocation(QStandardPaths::TempLocation));
    });
}
