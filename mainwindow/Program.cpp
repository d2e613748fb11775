#include "Program.h"

#include "AppFolders.h"
#include "BaseToolWindowForm.h"
#include "Branding.h"
#include "Exception.h"
#include "FileNotices.h"
#include "HiddenWindows.h"
#include "MessageDlg.h"
#include "Options.h"
#include "PictureFilters.h"
#include "SingleInstance.h"
#include "SplashDlg.h"
#include "SystemColors.h"
#include "Termination.h"
#include "frmImage.h"

#include <QDir>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <cstdlib>
#include <memory>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int signalFds[2] = {-1, -1};

extern "C" void onTerminationSignal(int)
{
    const int saved = errno;
    RequestTermination();
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write(signalFds[0], &byte, 1);
    errno = saved;
}

// How long a later copy waits for the first one to take its hand-over.
constexpr int kHandOverTimeoutMs = 10000;

void printError(const QString &text)
{
    std::fprintf(stderr, "qorhuevant: %s\n", text.toLocal8Bit().constData());
}

} // namespace

TApplication::TApplication(int &argc, char **argv)
    : QApplication(argc, argv)
{
}

bool TApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        showException(std::current_exception());
        return false;
    }
}

TTerminationSignals::TTerminationSignals(QObject *parent)
    : QObject(parent)
{
    if (signalFds[0] < 0) {
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalFds) != 0)
            throw Exception(QStringLiteral("Cannot watch for termination signals."));
        ::fcntl(signalFds[0], F_SETFL, O_NONBLOCK);
    }
    if (::pipe2(m_stopFds, O_CLOEXEC) != 0)
        throw Exception(QStringLiteral("Cannot watch for termination signals."));
    // The watch runs on a thread of its own: a GUI thread busy with long work, or held in
    // a blocking call, would never read the request, and the fallback must still come.
    m_watch = std::thread([this] { watch(); });
    struct sigaction action{};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
}

TTerminationSignals::~TTerminationSignals()
{
    std::signal(SIGTERM, SIG_DFL);
    std::signal(SIGINT, SIG_DFL);
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write(m_stopFds[1], &byte, 1);
    m_watch.join();
    ::close(m_stopFds[0]);
    ::close(m_stopFds[1]);
}

void TTerminationSignals::Answered() noexcept
{
    m_answered.store(true);
}

namespace {

// Waits until `fd` is readable or `timeoutMs` passed (-1: no end); false on time-out.
bool waitReadable(int fd, int otherFd, int timeoutMs, bool *otherReady)
{
    pollfd fds[2] = {{fd, POLLIN, 0}, {otherFd, POLLIN, 0}};
    const int count = otherFd < 0 ? 1 : 2;
    for (;;) {
        const int n = ::poll(fds, nfds_t(count), timeoutMs);
        if (n < 0 && errno == EINTR)
            continue;
        if (otherReady)
            *otherReady = count == 2 && (fds[1].revents & (POLLIN | POLLHUP)) != 0;
        return n > 0;
    }
}

} // namespace

void TTerminationSignals::watch()
{
    bool requested = false;
    // Until the first request, or until the program ends by itself.
    waitReadable(m_stopFds[0], signalFds[1], -1, &requested);
    if (!requested)
        return;
    char buffer[16];
    while (::recv(signalFds[1], buffer, sizeof buffer, MSG_DONTWAIT) > 0) {
    }
    RequestTermination();
    // Queued to the GUI thread, which reads it as soon as it handles events again: in
    // its own loop, a dialog's or a wait's.
    QMetaObject::invokeMethod(this, [this] { emit terminationRequested(); }, Qt::QueuedConnection);

    // The fallback: a GUI thread that does not take the request in time, or takes it
    // and still does not end, is not waited for longer. What the program writes on the
    // way out (settings, layouts) is written whole or not at all, so ending here loses
    // at most the changes of this session.
    if (waitReadable(m_stopFds[0], -1, kAnswerMs, nullptr))
        return;
    if (m_answered.load()) {
        if (waitReadable(m_stopFds[0], -1, kEndMs, nullptr))
            return;
        std::fprintf(stderr, "qorhuevant: the program did not end within %d seconds of the request to end; "
                             "it ends now without waiting for the rest.\n",
                     (kAnswerMs + kEndMs) / 1000);
    } else {
        std::fprintf(stderr, "qorhuevant: the program was busy for %d seconds after the request to end; it ends now "
                             "without saving its settings and layouts.\n",
                     kAnswerMs / 1000);
    }
    std::fflush(stderr);
    std::_Exit(128 + SIGTERM);
}

bool CreateGlobals(const QString &dataFolder)
{
    try {
        Branding = new TBranding(dataFolder);
    } catch (const Exception &e) {
        printError(e.message());
        ShowMessageDlg(e.message(), TMsgDlgType::mtError, TMsgDlgBtn::mbOK);
        return false;
    }
    Options = new TOptions;
    return true;
}

void FreeGlobals()
{
    delete Options;
    Options = nullptr;
    delete Branding;
    Branding = nullptr;
}

void MakeToolWindowsStayOnTop()
{
    // Above the program's own windows only: each tool window belongs to the main window,
    // which the window manager keeps it above. A window that asked to stay above every
    // window would float over the program the user switched to.
    for (TBaseToolWindowForm *window : TBaseToolWindowForm::GetToolWindowList()) {
        if (window->windowFlags().testFlag(Qt::WindowStaysOnTopHint)) {
            const bool shown = window->isVisible();
            window->setWindowFlag(Qt::WindowStaysOnTopHint, false);
            if (shown)
                window->show();
        }
        window->setEnabled(true);
    }
}

bool HasDisplay(int argc, char **argv, QString *reason)
{
    QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    for (int i = 1; i + 1 < argc; ++i) {
        if (qstrcmp(argv[i], "-platform") == 0)
            platform = argv[i + 1];
    }
    const bool needsServer = platform.isEmpty() || platform.startsWith("xcb") || platform.startsWith("wayland");
    if (needsServer && qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
        if (reason)
            *reason = QStringLiteral(
                "no display to open the window on (neither DISPLAY nor WAYLAND_DISPLAY is set). "
                "Start it from a desktop session, or with QT_QPA_PLATFORM=offscreen to run it without a screen.");
        return false;
    }
    return true;
}

int RunProgram(TApplication &app)
{
    QCoreApplication::setOrganizationName(QStringLiteral("Tintwise"));
    QCoreApplication::setApplicationName(QStringLiteral("QORHuevant"));
    InstallSystemColorResolver();
    KeepHiddenWindowsOffTheDesktop();
    SetPictureReaderAllocationLimit();
    InstallFileNotices();
    const QStringList arguments = app.arguments();

    // Before the globals, so that it outlives them: the end's last waits (the options'
    // own, for the desktop's list of recent files) stay within its bound.
    TTerminationSignals termination;
    if (!CreateGlobals(GetAppFolder()))
        return 1;
    struct GlobalsOwner
    {
        ~GlobalsOwner() { FreeGlobals(); }
    } globals;

    bool terminationRequested = false;
    QObject::connect(&termination, &TTerminationSignals::terminationRequested, &app, [&] {
        termination.Answered();
        if (frmImage)
            frmImage->QueueCloseRequest();
        else
            terminationRequested = true;
    });

    TSingleInstance instance;
    try {
        if (!instance.TryBecomeFirst()) {
            const QString path = arguments.size() > 1
                                     ? TSingleInstance::ResolveArgument(arguments.at(1), QDir::currentPath())
                                     : QString();
            const auto message = TSingleInstance::EncodeHandOver(path);
            if (!message) {
                printError(QStringLiteral("the path is too long to hand over: %1").arg(path));
                return 1;
            }
            if (!TSingleInstance::SendHandOver(TSingleInstance::DefaultFolder(), *message, kHandOverTimeoutMs)) {
                printError(QStringLiteral("the running copy of the program did not answer."));
                return 1;
            }
            return 0;
        }
    } catch (const Exception &e) {
        printError(e.message());
        ShowMessageDlg(e.message(), TMsgDlgType::mtError, TMsgDlgBtn::mbOK);
        return 1;
    }

    SplashDlg = new TSplashDlg(Branding->splashPicture());
    SplashDlg->show();
    SplashDlg->repaint();
    QGuiApplication::setApplicationDisplayName(Branding->GetApplicationTitle());

    std::unique_ptr<TfrmImage> mainWindow;
    try {
        mainWindow = std::make_unique<TfrmImage>();
    } catch (...) {
        delete SplashDlg;
        showException(std::current_exception());
        return 1;
    }
    if (arguments.size() > 1)
        mainWindow->SetCommandLineDocument(TSingleInstance::ResolveArgument(arguments.at(1), QDir::currentPath()));
    SplashDlg->hide();
    delete SplashDlg;
    MakeToolWindowsStayOnTop();
    QApplication::setWindowIcon(Branding->icon());

    // The program ends with its main window. Not through quit(), which any window that
    // refuses to close (a wizard, a wait dialog) can veto: exit() ends every event loop,
    // the nested ones of dialogs and waits too, so no dialog left open keeps the
    // program alive.
    QObject::connect(mainWindow.get(), &TfrmImage::formClosed, &app, [] { QCoreApplication::exit(0); },
                     Qt::QueuedConnection);
    QObject::connect(&instance, &TSingleInstance::handOverReceived, mainWindow.get(), &TfrmImage::QueueHandOver);
    for (const QString &path : instance.StartDelivering())
        mainWindow->QueueHandOver(path);
    if (terminationRequested)
        mainWindow->QueueCloseRequest();

    mainWindow->show();
    const int status = app.exec();
    instance.Release();
    mainWindow.reset();
    return status;
}
