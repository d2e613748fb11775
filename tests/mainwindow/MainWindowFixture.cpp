#include "MainWindowFixture.h"

#include "Branding.h"
#include "Exception.h"
#include "Options.h"
#include "Program.h"
#include "frmImage.h"

#include <QGuiApplication>

void MainWindowFixture::SetUp()
{
    TempHomeTest::SetUp();
    QGuiApplication::setApplicationDisplayName(QStringLiteral("QOR Huevant"));
    Branding = new TBranding(QStringLiteral(TW_BIN_DIR));
    Options = new TOptions;
    Options->ShowWelcomeScreen = false;
    Options->ShowTips = false;
    Options->Calibrator = 0;
}

void MainWindowFixture::TearDown()
{
    window.reset();
    FreeGlobals();
    TempHomeTest::TearDown();
}

TfrmImage &MainWindowFixture::makeMainWindow()
{
    window = std::make_unique<TfrmImage>(nullptr, tempPath(QStringLiteral("missing/liblumetra.so")));
    return *window;
}

QString exceptionText(const std::function<void()> &f)
{
    try {
        f();
    } catch (const Exception &e) {
        return e.message();
    }
    return QStringLiteral("<no exception>");
}
