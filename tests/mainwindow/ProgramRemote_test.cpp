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

#include <QBuffer>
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

#include <sys/select.h>

#include <atomic>
#include <csignal>
#include <functional>
#include <thread>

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

// Another program of the desktop that holds a picture on the clipboard (as a PNG)
// while this lives, as an image editor does after its Copy: it answers the requests of
// whoever pastes, on a thread and a connection of its own.
class ClipboardPicture
{
public:
    ClipboardPicture(const QByteArray &displayName, const QImage &picture)
        : m_display(XOpenDisplay(displayName.constData()))
    {
        if (!m_display)
            return;
        QBuffer buffer(&m_png);
        buffer.open(QIODevice::WriteOnly);
        picture.save(&buffer, "PNG");
        m_window = XCreateSimpleWindow(m_display, DefaultRootWindow(m_display), 0, 0, 1, 1, 0, 0, 0);
        m_clipboard = XInternAtom(m_display, "CLIPBOARD", False);
        m_targets = XInternAtom(m_display, "TARGETS", False);
        m_pngType = XInternAtom(m_display, "image/png", False);
        XSetSelectionOwner(m_display, m_clipboard, m_window, CurrentTime);
        XSync(m_display, False);
        m_owns = XGetSelectionOwner(m_display, m_clipboard) == m_window;
        m_thread = std::thread([this] { serve(); });
    }
    ~ClipboardPicture()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        if (m_display)
            XCloseDisplay(m_display);
    }
    ClipboardPicture(const ClipboardPicture &) = delete;
    ClipboardPicture &operator=(const ClipboardPicture &) = delete;

    bool owns() const { return m_owns; }

private:
    void serve()
    {
        const int fd = ConnectionNumber(m_display);
        while (!m_stop) {
            if (!XPending(m_display)) {
                fd_set read;
                FD_ZERO(&read);
                FD_SET(fd, &read);
                timeval wait{0, 50000};
                ::select(fd + 1, &read, nullptr, nullptr, &wait);
                continue;
            }
            XEvent event;
            XNextEvent(m_display, &event);
            if (event.type == SelectionRequest)
                answer(event.xselectionrequest);
        }
    }
    void answer(const XSelectionRequestEvent &request)
    {
        XSelectionEvent reply{};
        reply.type = SelectionNotify;
        reply.display = request.display;
        reply.requestor = request.requestor;
        reply.selection = request.selection;
        reply.target = request.target;
        reply.time = request.time;
        // The obsolete clients' way of asking: the target is the property.
        reply.property = request.property != None ? request.property : request.target;
        if (request.target == m_targets) {
            const Atom offered[] = {m_targets, m_pngType};
            XChangeProperty(m_display, request.requestor, reply.property, XA_ATOM, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char *>(offered), 2);
        } else if (request.target == m_pngType) {
            XChangeProperty(m_display, request.requestor, reply.property, m_pngType, 8, PropModeReplace,
                            reinterpret_cast<const unsigned char *>(m_png.constData()), int(m_png.size()));
        } else {
            reply.property = None;
        }
        XSendEvent(m_display, request.requestor, False, NoEventMask, reinterpret_cast<XEvent *>(&reply));
        XFlush(m_display);
    }

    Display *m_display;
    Window m_window = 0;
    Atom m_clipboard = None;
    Atom m_targets = None;
    Atom m_pngType = None;
    QByteArray m_png;
    bool m_owns = false;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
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

    // On the main window titled `document` - QOR Huevant, the menu entry Alt+`menu`,
    // `entry`; the question it asks, titled `question` (0 when none comes).
    Window chooseAndWaitForQuestion(DesktopClient &client, KeySym menu, KeySym entry,
                                    const QString &document = QStringLiteral("room.qor"),
                                    const QString &question = QStringLiteral("Confirm"))
    {
        const Window main = waitForWindow(client, document + QStringLiteral(" - QOR Huevant"));
        if (!main)
            return 0;
        QTest::qWait(1000);
        client.press(main, menu, true);
        client.press(main, entry);
        return waitForWindow(client, question);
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
    XDesktop desktop;
    if (!desktop.isRunning())
        GTEST_SKIP() << desktop.error().toStdString();
    tw::test::PrivateBus bus;
    ASSERT_TRUE(bus.isRunning());
    writeSettings("ApplyOnOpen=0\n");
    const QString document = writeDocument(0x003070C0);
    QFile original(document);
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    const QByteArray bytes = original.readAll();
    original.close();
    start(desktop, bus, {document});

    DesktopClient client(desktop.displayName());
    ASSERT_TRUE(client.isOpen());
    const Window main = waitForWindow(client, QStringLiteral("room.qor - QOR Huevant"));
    ASSERT_NE(main, 0u);
    // The change: a picture another program copied, made the new document by File > New
    // from clipboard, past the question about losing the areas. The program learns of
    // the clipboard's new owner in its own time: the command is chosen until it asks.
    QImage copied(24, 16, QImage::Format_RGB32);
    copied.fill(Qt::darkYellow);
    const ClipboardPicture clipboard(desktop.displayName(), copied);
    ASSERT_TRUE(clipboard.owns());
    Window lose = 0;
    for (int attempt = 0; attempt < 10 && !lose; ++attempt) {
        if (attempt > 0)
            client.press(main, XK_Escape); // the menu the last try left open
        client.press(main, XK_f, true);
        client.press(main, XK_n);
        waitFor([&] { return (lose = client.find(QStringLiteral("Warning"))) != 0; }, 3000);
    }
    ASSERT_NE(lose, 0u) << client.titles().join(QStringLiteral(" | ")).toStdString();
    // Yes, the default answer.
    client.press(lose, XK_Return);
    // File > Exit on the new document.
    ASSERT_NE(chooseAndWaitForQuestion(client, XK_f, XK_x, QStringLiteral("Image 1")), 0u);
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
