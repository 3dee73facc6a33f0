// The main of the result browser's tests: the pages in a temporary home,
// their head-image cache in its data folder.
#include <QApplication>

#include "HeadImageCache.h"
#include "TestResultSource.h"
#include "UiTestApp.h"

int main(int argc, char **argv)
{
    return runUiTests(argc, argv, [](QApplication &) { HeadImageCache::setDataFolder(testsupport::testDataFolder()); });
}
