/*
 * Tests the calibrator applet and the tonaret program: the applet's caption and help text, the
 * error box when the calibration library is absent, the desktop entry, and how the library links.
 * An end-to-end run under a private Xvfb server starts tonaret, finds the wizard's window by
 * title, sends it Escape, and then expects a clean exit, no settings file, and the gamma ramp put
 * back as it was found.
 */
#include "CrtcGamma.h"
#include "QORCalibratorApplet.h"
#include "UserInterfaceRecorder.h"
#include "XvfbServer.h"

#include <TempHomeTest.h>

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <memory>

namespace {

// Stdout and stderr are merged, so the text returned holds both; exitCode is -1 when the process
// did not end normally.
QString run(const QString &program, const QStringList &arguments, int *exitCode = nullptr)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    process.waitForFinished(30000);
    if (exitCode)
        *exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return QString::fromLocal8Bit(process.readAll());
}

class Applet : public tw::test::TempHomeTest
{
};

TEST_F(Applet, CaptionAndHelpText)
{
    TQORCalibratorApplet applet;
    EXPECT_EQ(applet.Caption(), QStringLiteral("QOR Calibrator Applet"));
    EXPECT_EQ(applet.HelpText(), QStringLiteral("Calibrates your monitor in compliance with QOR Systems standard"));
}

TEST_F(Applet, WithoutTheLibraryShowsOneBox)
{
    // The recorder is installed before the applet exists, so any message box it raises is captured
    // instead of shown.
    tw::test::ScopedUserInterfaceRecorder recorder;
    // The library path points into a folder that does not exist.
    TQORCalibratorApplet applet(tempPath(QStringLiteral("missing/liblumetra.so")));
    applet.AppletModuleActivate();
    // Exactly one box is expected, not a series of errors.
    ASSERT_EQ(recorder->messages.size(), 1u);
    EXPECT_EQ(recorder->messages[0].text, QStringLiteral("Unable to locate CalibratorDLL"));
    EXPECT_EQ(recorder->messages[0].type, TMsgDlgType::mtError);
    EXPECT_EQ(recorder->messages[0].buttons, TMsgDlgButtons(TMsgDlgBtn::mbOK));
}

TEST_F(Applet, DesktopEntryValidates)
{
    const QString validator = QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate"));
    // The check depends on an external tool, so the test is skipped rather than failed where it is
    // not installed.
    if (validator.isEmpty())
        GTEST_SKIP() << "desktop-file-validate is not installed";
    const QString entry = QStringLiteral(TW_SOURCE_DIR "/calibration/applet/tonaret.desktop");
    int code = -1;
    const QString said = run(validator, {entry}, &code);
    EXPECT_EQ(code, 0) << said.toStdString();
    // Exit code 0 alone is not enough: any output, warnings included, counts as a failure.
    EXPECT_TRUE(said.trimmed().isEmpty()) << said.toStdString();
    QFile file(entry);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Text));
    const QString text = QString::fromUtf8(file.readAll());
    // The surrounding newlines make each check match a whole line, not a prefix or part of another
    // key.
    EXPECT_TRUE(text.contains(QStringLiteral("\nName=QOR Calibrator Applet\n")));
    EXPECT_TRUE(text.contains(
        QStringLiteral("\nComment=Calibrates your monitor in compliance with QOR Systems standard\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("\nExec=tonaret\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("\nCategories=Settings;HardwareSettings;\n")));
}

TEST(LumetraLinking, NeedsLibvnxcalBesideIt)
{
    int code = -1;
    // readelf -d lists the library's dynamic section, where NEEDED and RUNPATH entries appear.
    const QString dynamic = run(QStringLiteral("readelf"), {QStringLiteral("-d"), QStringLiteral(LUMETRA_PATH)}, &code);
    ASSERT_EQ(code, 0);
    // The library must need libvnxcal.so and carry a RUNPATH of $ORIGIN, so libvnxcal.so is found
    // in the library's own folder.
    EXPECT_TRUE(dynamic.contains(QStringLiteral("(NEEDED)")) && dynamic.contains(QStringLiteral("[libvnxcal.so]")))
        << dynamic.toStdString();
    EXPECT_TRUE(dynamic.contains(QStringLiteral("(RUNPATH)")) && dynamic.contains(QStringLiteral("[$ORIGIN]")))
        << dynamic.toStdString();
}

// The window named `title` on the display, or 0.
Window findWindow(Display *display, Window root, const char *title)
{
    // Depth-first search: the window's own name is checked before any of its children, and the
    // first match found is returned.
    char *name = nullptr;
    // XFetchName succeeds only for a window that has a name; the name string must be freed with
    // XFree.
    if (XFetchName(display, root, &name) && name) {
        const bool match = qstrcmp(name, title) == 0;
        XFree(name);
        if (match)
            return root;
    }
    Window rootReturn = 0, parent = 0;
    Window *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, root, &rootReturn, &parent, &children, &count))
        return 0;
    Window found = 0;
    // The loop stops at the first child subtree that yields a match.
    for (unsigned i = 0; i < count && !found; ++i)
        found = findWindow(display, children[i], title);
    if (children)
        XFree(children);
    return found;
}

TEST_F(Applet, TonaretShowsTheWizardAndEscapeClosesIt)
{
    XvfbServer xvfb;
    if (!xvfb.isRunning())
        GTEST_SKIP() << xvfb.error().toStdString();
    Display *display = XOpenDisplay(xvfb.displayName().constData());
    ASSERT_NE(display, nullptr);
    // The display is closed on every way out of the test, including failed assertions and skips.
    std::unique_ptr<Display, int (*)(Display *)> closer(display, XCloseDisplay);
    int event = 0, error = 0, major = 0, minor = 0;
    // XTEST is needed to fake the Escape key press.
    if (!XTestQueryExtension(display, &event, &error, &major, &minor))
        GTEST_SKIP() << "the X server has no XTEST";

    // A known ramp is written first, so the final check can tell whether quitting restored it.
    ASSERT_TRUE(writeCrtcGamma(xvfb.displayName(), nightLightRamp()));

    QProcess tonaret;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(xvfb.displayName()));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    // Removing this variable keeps a value from the test's own environment from reaching tonaret.
    environment.remove(QStringLiteral("LUMETRA_DISPLAY_GAMMA"));
    tonaret.setProcessEnvironment(environment);
    tonaret.setProcessChannelMode(QProcess::ForwardedChannels);
    tonaret.start(QStringLiteral(TW_BIN_DIR "/tonaret"), {});
    ASSERT_TRUE(tonaret.waitForStarted(10000));

    Window wizard = 0;
    const QDeadlineTimer deadline(60000);
    // Polls every 50 ms until the window appears, the 60-second deadline passes or tonaret exits.
    while (!wizard && !deadline.hasExpired() && tonaret.state() == QProcess::Running) {
        wizard = findWindow(display, DefaultRootWindow(display), "QOR Universal Color Calibrator");
        if (!wizard)
            QThread::msleep(50);
    }
    ASSERT_NE(wizard, 0u) << "the wizard's window did not appear";
    XWindowAttributes attributes{};
    // Then waits, under the same deadline, until the window is viewable, since focus can only go
    // to a mapped window.
    while (!deadline.hasExpired() && XGetWindowAttributes(display, wizard, &attributes)
           && attributes.map_state != IsViewable)
        QThread::msleep(50);
    // No window manager gives it the focus: the test does.
    XSetInputFocus(display, wizard, RevertToParent, CurrentTime);
    XSync(display, False);
    // The pause gives the focus change time to take effect before the key arrives.
    QThread::msleep(200);
    const KeyCode escape = XKeysymToKeycode(display, XK_Escape);
    // A press followed by a release, as a real keystroke would send.
    XTestFakeKeyEvent(display, escape, True, CurrentTime);
    XTestFakeKeyEvent(display, escape, False, CurrentTime);
    XSync(display, False);

    ASSERT_TRUE(tonaret.waitForFinished(30000));
    EXPECT_EQ(tonaret.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(tonaret.exitCode(), 0);
    const QString ini = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + QStringLiteral("/Tintwise/QORColorCali.ini");
    // Escaping the wizard must not leave a settings file behind.
    EXPECT_FALSE(QFile::exists(ini));
    // Quitting put back the ramp the wizard found.
    EXPECT_EQ(readCrtcGamma(xvfb.displayName()), nightLightRamp());
}

} // namespace
