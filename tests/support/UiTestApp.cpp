#include "UiTestApp.h"

#include <QApplication>
#include <cstdlib>
#include <gtest/gtest.h>

#include "ScopedApplicationProxy.h"
#include "TemporaryHome.h"

namespace {

void setDefault(const char *name, const char *value)
{
    if (qEnvironmentVariableIsEmpty(name))
        qputenv(name, value);
}

} // namespace

int runUiTests(int argc, char **argv, const std::function<void(QApplication &)> &setUp)
{
    setDefault("QT_QPA_PLATFORM", "offscreen");
    setDefault("QT_QUICK_BACKEND", "software");
    // Web views run as root on CI: no sandbox, no graphics card.
    setDefault("QTWEBENGINE_CHROMIUM_FLAGS", "--no-sandbox --disable-gpu");

    static TemporaryHome home;
    if (!home.isValid())
        return EXIT_FAILURE;
    // Programs that end through quick_exit (the start-up tests) leave no
    // temporary folder behind either.
    std::at_quick_exit([] { home.remove(); });

    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    // The QQ and WeChat services the readers ask are public hosts: no test
    // reaches them.
    const testsupport::ScopedApplicationProxy offline(testsupport::nowhereProxy());
    setUp(app);
    return RUN_ALL_TESTS();
}
