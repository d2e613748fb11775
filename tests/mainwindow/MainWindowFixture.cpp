/*
 * Prepares each main-window test and provides helpers that build the window, open a saved picture
 * in it, make test pictures and capture exception messages. SetUp runs the temporary-home set-up
 * first, then creates the Branding and Options globals with the welcome screen and tips turned
 * off. TearDown releases things in the reverse order: the window, then the globals, then the home.
 */
#include "MainWindowFixture.h"

#include "Branding.h"
#include "Exception.h"
#include "Options.h"
#include "Program.h"
#include "frmImage.h"

#include <QGuiApplication>
#include <QRandomGenerator>
#include <QTest>

#include <gtest/gtest.h>

void MainWindowFixture::SetUp()
{
    // Runs first, so tempPath and the home directory exist before any global reads them.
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
    // The window is destroyed before FreeGlobals, so its destructor still runs while Options and
    // Branding exist.
    window.reset();
    FreeGlobals();
    TempHomeTest::TearDown();
}

TfrmImage &MainWindowFixture::makeMainWindow()
{
    // The window is given a library path inside the temporary home that is never created, so it
    // starts without that library.
    window = std::make_unique<TfrmImage>(nullptr, tempPath(QStringLiteral("missing/liblumetra.so")));
    return *window;
}

void MainWindowFixture::showMainWindow()
{
    makeMainWindow();
    window->show();
    window->activateWindow();
    // Fails and returns from this helper if the window never becomes active; the caller's test
    // carries on.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
}

QString MainWindowFixture::openPicture(const QImage &picture, const QString &name)
{
    const QString path = tempPath(name);
    // If the save fails, the failure is recorded without aborting the test and nothing is opened,
    // so the caller still gets the path it expected.
    if (!picture.save(path, "BMP")) {
        ADD_FAILURE() << "cannot write " << path.toStdString();
        return path;
    }
    window->OpenDocument(path, false, QString(), false);
    return path;
}

QImage filled(int w, int h, QRgb colour)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

QImage roughWall(int w, int h)
{
    QImage picture = filled(w, h, qRgb(255, 255, 255));
    // Fixed seed 5, so every run draws the same grain; each grey value g is 128 plus 0..50 minus
    // 25, which is 103..153.
    QRandomGenerator rng(5);
    // Starts at 4 and stops 4 short of each edge, which leaves the white border 4 pixels wide.
    for (int y = 4; y < h - 4; ++y) {
        for (int x = 4; x < w - 4; ++x) {
            const int g = 128 + int(rng.bounded(51)) - 25;
            picture.setPixel(x, y, qRgb(g, g, g));
        }
    }
    return picture;
}

QString exceptionText(const std::function<void()> &f)
{
    // Only the project's Exception is caught; any other exception passes through to the test.
    try {
        f();
    } catch (const Exception &e) {
        return e.message();
    }
    return QStringLiteral("<no exception>");
}
