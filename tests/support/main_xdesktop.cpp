#include "TestEnvironment.h"
#include "XDesktop.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFont>
#include <QStyleFactory>

#include <cstdlib>
#include <memory>

// The main of tests that run their windows under a real window manager: the desktop
// comes up before the application object so that Qt connects to it. Listing the tests
// needs none; without Xvfb or openbox the windows go offscreen and the tests skip. The desktop
// starts with openbox; a test may swap the manager (XDesktop::useWindowManager).
int main(int argc, char **argv)
{
    tw::test::setUpProcessEnvironment();
    ::testing::InitGoogleTest(&argc, argv);
    std::unique_ptr<XDesktop> desktop;
    if (!GTEST_FLAG_GET(list_tests)) {
        desktop = std::make_unique<XDesktop>();
        XDesktop::setInstance(desktop.get());
    }
    if (desktop && desktop->isRunning()) {
        ::setenv("DISPLAY", desktop->displayName().constData(), 1);
        ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    } else {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    int status = 0;
    {
        QApplication app(argc, argv);
        app.setFont(QFont(QStringLiteral("DejaVu Sans"), 9));
        status = RUN_ALL_TESTS();
    }
    XDesktop::setInstance(nullptr);
    return status;
}
