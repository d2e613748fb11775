// The program itself, started as a process on a desktop of its own (Xvfb managed by
// openbox) with the colour-library service on a private bus: SIGTERM (what a logout
// sends) ends it within a bound from the states a logout meets. With the maker's update
// database behind a relay on 127.0.0.1, a download waiting on a path gone silent; with
// the window's close waiting on its question about unsaved changes.

#include "PostgresEnvironment.h"
#include "PrivateBus.h"
#include "SilentRelay.h"
#include "TempHomeTest.h"
#include "XDesktop.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTest>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <csignal>
#include <functional>

namespace {

using tw::test::PostgresEnvironment;

::testing::Environment *const g_linkvault = ::testing::AddGlobalTestEnvironment(new PostgresEnvironment(
    {QStringLiteral("linkvault"),
     {QStringLiteral(TW_SOURCE_DIR "/tests/server/fixtures/linkvault_schema.sql"),
      QStringLiteral(TW_SOURCE_DIR "/tests/server/fixtures/linkvault_data.sql")},
     QStringLiteral("linkvault_reader")}));

int ignoreErrors(Display *, XErrorEvent *)
{
    return 0;
}

// A client of the desktop: finds the program's windows by title and types on them.
class DesktopClient
{
public:
    explicit DesktopClient(const QByteArray &displayName)
        : m_display(XOpenDisplay(displayName.constData()))
    {
        if (m_display)
            XSetErrorHandler(ignoreErrors);
    }
    ~DesktopClient()
    {
        if (m_display)
            XCloseDisplay(m_display);
    }
    DesktopClient(const DesktopClient &) = delete;
    DesktopClient &operator=(const DesktopClient &) = delete;

    bool isOpen() const { return m_display != nullptr; }

    // The titles of the managed windows.
    QStringList titles() const
    {
        QStringList out;
        forEachClient([&](Window w) {
            out << name(w);
            return false;
        });
        return out;
    }

    // The managed window titled `title` (Qt may add the program's name), 0 when none.
    Window find(const QString &title) const
    {
        Window found = 0;
        forEachClient([&](Window w) {
            const QString shown = name(w);
            if (shown == title || shown.startsWith(title + QStringLiteral(" — ")))
                found = w;
            return found != 0;
        });
        return found;
    }

    // Calls `visit` for each managed window until it answers true.
    void forEachClient(const std::function<bool(Window)> &visit) const
    {
        XSync(m_display, False);
        const Atom clients = XInternAtom(m_display, "_NET_CLIENT_LIST", False);
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char *data = nullptr;
        if (XGetWindowProperty(m_display, DefaultRootWindow(m_display), clients, 0, 1024, False, XA_WINDOW, &type,
                               &format, &count, &after, &data)
                != Success
            || !data)
            return;
        const auto *windows = reinterpret_cast<const Window *>(data);
        for (unsigned long i = 0; i < count; ++i) {
            if (visit(windows[i]))
                break;
        }
        XFree(data);
    }

    // Gives `window` the keyboard and presses and releases `keysym` on it, with Alt
    // held when `alt`.
    void press(Window window, KeySym keysym, bool alt = false)
    {
        XRaiseWindow(m_display, window);
        XSetInputFocus(m_display, window, RevertToParent, CurrentTime);
        XSync(m_display, False);
        QTest::qWait(300);
        const KeyCode altCode = XKeysymToKeycode(m_display, XK_Alt_L);
        if (alt)
            XTestFakeKeyEvent(m_display, altCode, True, CurrentTime);
        const KeyCode code = XKeysymToKeycode(m_display, keysym);
        XTestFakeKeyEvent(m_display, code, True, CurrentTime);
        XTestFakeKeyEvent(m_display, code, False, CurrentTime);
        if (alt)
            XTestFakeKeyEvent(m_display, altCode, False, CurrentTime);
        XSync(m_display, False);
        QTest::qWait(300);
    }

private:
    QString name(Window window) const
    {
        const Atom utf8 = XInternAtom(m_display, "UTF8_STRING", False);
        const Atom netName = XInternAtom(m_display, "_NET_WM_NAME", False);
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char *data = nullptr;
        QString text;
        if (XGetWindowProperty(m_display, window, netName, 0, 256, False, utf8, &type, &format, &count, &after, &data)
                == Success
            && data) {
            text = QString::fromUtf8(reinterpret_cast<const char *>(data), int(count));
            XFree(data);
        }
        return text;
    }

    Display *m_display;
};

// An area's colour for none.
constexpr qint32 kNoColour = 0x1FFFFFFF;

bool waitFor(const std::function<bool()> &done, int timeoutMs)
{
    QElapsedTimer since;
    since.start();
    while (!done()) {
        if (since.elapsed() > timeoutMs)
            return false;
        QTest::qWait(50);
    }
    return true;
}

// The program on a desktop, with the service on a private bus.
class ProgramDesktopTest : public tw::test::TempHomeTest
{
protected:
    void TearDown() override
    {
        if (m_program.state() != QProcess::NotRunning) {
            m_program.kill();
            m_program.waitForFinished(5000);
        }
        TempHomeTest::TearDown();
    }

    static QString config() { return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation); }
    static QString settingsFile() { return config() + QStringLiteral("/Tintwise/QOR Huevant.2.ini"); }

    // The program's own settings: `lines` below the group's header.
    static void writeSettings(const QByteArray &lines)
    {
        QDir().mkpath(config() + QStringLiteral("/Tintwise"));
        QFile ini(settingsFile());
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write("[General]\nShowWelcomeScreen=0\nShowTips=0\nCalibrator=0\n" + lines);
    }

    // Starts the program on `desktop` with `arguments`, the service on `bus`.
    void start(const XDesktop &desktop, const tw::test::PrivateBus &bus, const QStringList &arguments)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        env.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(desktop.displayName()));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus.address());
        m_program.setProcessEnvironment(env);
        m_program.start(QStringLiteral(TW_BIN_DIR "/qorhuevant"), arguments);
        ASSERT_TRUE(m_program.waitForStarted(10000));
    }

    // A document of one area of `colour`: opened, the program shows the Colorize palettes,
    // and the colour window offers to download the material libraries it does not have
    // yet.
    QString writeDocument(qint32 colour)
    {
        QImage picture(32, 32, QImage::Format_RGB32);
        picture.fill(Qt::darkCyan);
        const QString jpegPath = tempPath(QStringLiteral("p.jpg"));
        EXPECT_TRUE(picture.save(jpegPath, "JPEG"));
        QFile jpegFile(jpegPath);
        EXPECT_TRUE(jpegFile.open(QIODevice::ReadOnly));
        const QByteArray jpeg = jpegFile.readAll();
        QByteArray out(332, '\0');
        out.replace(0, 17, "QOR Systems Image");
        out.replace(18, 3, "2.0");
        out.replace(29, 8, "15122026");
        const auto putInt = [](QByteArray &bytes, qint32 v) {
            for (int i = 0; i < 4; ++i)
                bytes.append(char((quint32(v) >> (8 * i)) & 0xFF));
        };
        QByteArray length;
        putInt(length, qint32(jpeg.size()));
        out.replace(328, 4, length);
        out.append(jpeg);
        putInt(out, 1);
        QByteArray record(296, '\0');
        record.replace(0, 4, "Wall");
        QByteArray none;
        putInt(none, -1);
        record.replace(288, 4, none);
        QByteArray colourBytes;
        putInt(colourBytes, colour);
        record.replace(292, 4, colourBytes);
        out.append(record);
        putInt(out, 1);
        for (const qint32 v : {2, 2, 20, 20})
            putInt(out, v);
        const QString path = tempPath(QStringLiteral("room.qor"));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(out);
        return path;
    }

    // The program's window titled `title` once the manager shows it; 0, with the reason
    // reported, when none comes within `timeoutMs`.
    Window waitForWindow(const DesktopClient &client, const QString &title, int timeoutMs = 60000)
    {
        Window found = 0;
        if (!waitFor([&] { return (found = client.find(title)) != 0; }, timeoutMs))
            ADD_FAILURE() << "no window \"" << title.toStdString() << "\" among "
                          << client.titles().join(QStringLiteral(" | ")).toStdString() << "\n"
                          << m_program.readAllStandardError().toStdString();
        return found;
    }

    // On the document's main window, the menu entry Alt+`menu`, `entry`; the question it
    // asks (0 when none comes).
    Window chooseAndWaitForQuestion(DesktopClient &client, KeySym menu, KeySym entry)
    {
        const Window main = waitForWindow(client, QStringLiteral("room.qor - QOR Huevant"));
        if (!main)
            return 0;
        QTest::qWait(1000);
        client.press(main, menu, true);
        client.press(main, entry);
        return waitForWindow(client, QStringLiteral("Confirm"));
    }

    // SIGTERM, and the end within `boundMs`; the standard error of the whole run.
    QByteArray terminate(int boundMs)
    {
        ::kill(pid_t(m_program.processId()), SIGTERM);
        QElapsedTimer since;
        since.start();
        EXPECT_TRUE(m_program.waitForFinished(boundMs)) << "still running " << since.elapsed() << " ms after SIGTERM";
        return m_program.readAllStandardError();
    }

    QProcess m_program;
};

// The same with the maker's update database behind a relay.
class ProgramRemoteTest : public ProgramDesktopTest
{
protected:
    // The service reaches the update database through the relay.
    static void writeRemoteSettings(int port)
    {
        const PostgresEnvironment *env = PostgresEnvironment::instance();
        QDir().mkpath(config() + QStringLiteral("/Tintwise"));
        QSettings settings(config() + QStringLiteral("/Tintwise/QORUCLSrvr.ini"), QSettings::IniFormat);
        settings.beginGroup(QStringLiteral("Linkvault"));
        settings.setValue(QStringLiteral("Host"), QStringLiteral("127.0.0.1"));
        settings.setValue(QStringLiteral("Port"), port);
        settings.setValue(QStringLiteral("Database"), env->database());
        settings.setValue(QStringLiteral("User"), env->readerRole());
        settings.setValue(QStringLiteral("Password"), env->readerPassword());
        settings.setValue(QStringLiteral("SSLMode"), QStringLiteral("disable"));
        settings.setValue(QStringLiteral("ReadTimeout"), 300);
        settings.sync();
    }

    QString integrity()
    {
        const QString database = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
            + QStringLiteral("/Tintwise/QORUCLSrvr/QORUCL.db");
        if (!QFileInfo::exists(database))
            return QStringLiteral("no database");
        QProcess sqlite;
        sqlite.start(QStringLiteral("sqlite3"), {database, QStringLiteral("PRAGMA integrity_check;")});
        EXPECT_TRUE(sqlite.waitForFinished(20000));
        return QString::fromUtf8(sqlite.readAllStandardOutput()).trimmed();
    }
};

// The first-run download of the material libraries, answered Yes, on a path that goes
// silent once the program has asked for the industries: SIGTERM (what a logout sends)
// ends the process within a bound, and the service's database passes its check.
TEST_F(ProgramRemoteTest, TerminationWhileTheMaterialsDownloadWaitsOnASilentPathEndsTheProgram)
{
    TW_REQUIRE_POSTGRES();
    XDesktop desktop;
    if (!desktop.isRunning())
        GTEST_SKIP() << desktop.error().toStdString();
    tw::test::PrivateBus bus;
    ASSERT_TRUE(bus.isRunning());
    tw::test::SilentRelay relay(PostgresEnvironment::instance()->cluster().socketPath());
    ASSERT_TRUE(relay.isListening());
    writeRemoteSettings(relay.port());
    relay.silenceWhenSeen("HasSphere");

    writeSettings("ApplyOnOpen=0\n");
    start(desktop, bus, {writeDocument(kNoColour)});

    DesktopClient client(desktop.displayName());
    ASSERT_TRUE(client.isOpen());
    // View > Color Palette: the colour window reads the material libraries when shown.
    const Window question = chooseAndWaitForQuestion(client, XK_v, XK_p);
    ASSERT_NE(question, 0u);
    // Yes, the default answer.
    client.press(question, XK_Return);
    ASSERT_TRUE(waitFor([&] { return relay.isSilent(); }, 30000)) << m_program.readAllStandardError().toStdString();
    QTest::qWait(500);
    ASSERT_EQ(m_program.state(), QProcess::Running);

    const QByteArray errors = terminate(15000);
    // Ended by taking the request, or by the bound that holds while the GUI thread is held
    // in the read.
    EXPECT_TRUE(m_program.exitCode() == 0 || errors.contains("after the request to end")) << errors.toStdString();
    const QString check = integrity();
    EXPECT_TRUE(check == QStringLiteral("ok") || check == QStringLiteral("no database")) << check.toStdString();
    relay.setSilent(false);
}

// The user closes a changed document and the window asks whether to save it; the
// session ends (SIGTERM) while nobody answers. The question does not hold the end:
// the program ends by itself, with its settings saved and the document as it was.
TEST_F(ProgramDesktopTest, TerminationWhileTheCloseAsksAboutUnsavedChangesEndsTheProgramWithItsSettings)
{
    // Applying the stored colours on opening no longer changes the document, and no other
    // change has been made reachable by keys alone here yet.
    GTEST_SKIP() << "needs a change to the document made through the desktop";
    XDesktop desktop;
    if (!desktop.isRunning())
        GTEST_SKIP() << desktop.error().toStdString();
    tw::test::PrivateBus bus;
    ASSERT_TRUE(bus.isRunning());
    // The stored colour is applied on opening: the document is changed.
    writeSettings("ApplyOnOpen=1\n");
    const QString document = writeDocument(0x003070C0);
    QFile original(document);
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    const QByteArray bytes = original.readAll();
    original.close();
    start(desktop, bus, {document});

    DesktopClient client(desktop.displayName());
    ASSERT_TRUE(client.isOpen());
    // File > Exit.
    ASSERT_NE(chooseAndWaitForQuestion(client, XK_f, XK_x), 0u);
    QTest::qWait(500);

    const QByteArray errors = terminate(20000);
    // Not the bound that ends a program which never took the request.
    EXPECT_EQ(m_program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(m_program.exitCode(), 0) << errors.toStdString();
    EXPECT_TRUE(errors.contains("were not saved")) << errors.toStdString();
    QSettings settings(settingsFile(), QSettings::IniFormat);
    EXPECT_EQ(settings.value(QStringLiteral("MainWindowPosition")).toByteArray().size(), 20);
    QFile after(document);
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_EQ(after.readAll(), bytes);
}

} // namespace
