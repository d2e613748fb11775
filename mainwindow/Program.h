#pragma once

#include <QApplication>
#include <QObject>
#include <QString>
#include <QStringList>

#include <atomic>
#include <thread>

// The application object of the main program: whatever a handler lets escape is shown
// as an error box instead of ending the process.
class TApplication : public QApplication
{
    Q_OBJECT

public:
    TApplication(int &argc, char **argv);
    bool notify(QObject *receiver, QEvent *event) override;
};

// Turns SIGTERM and SIGINT into a signal on the GUI thread (the handlers only raise the
// flag of TerminationRequested and write a byte to a socket pair, which a thread of its
// own watches). The process ends within a bound whatever the GUI thread does: when it
// has not taken the request (`Answered`) within kAnswerMs, or has not ended kEndMs
// after taking it, the watch ends the process itself, saying so on standard error.
class TTerminationSignals : public QObject
{
    Q_OBJECT

public:
    static constexpr int kAnswerMs = 5000;
    static constexpr int kEndMs = 10000;

    explicit TTerminationSignals(QObject *parent = nullptr);
    ~TTerminationSignals() override;

    // The GUI thread took the request and is ending.
    void Answered() noexcept;

signals:
    void terminationRequested();

private:
    void watch();

    int m_stopFds[2] = {-1, -1};
    std::atomic<bool> m_answered{false};
    std::thread m_watch;
};

// Builds the brand and then the options from `dataFolder`. A missing brand bundle is
// shown as an error naming the file, and the answer is false (nothing is left built).
bool CreateGlobals(const QString &dataFolder);
// Frees the options (which writes them) and then the brand.
void FreeGlobals();

// Every tool window stays above the program's own windows (not above other programs')
// and takes input.
void MakeToolWindowsStayOnTop();

// Whether Qt has a screen to open windows on; `reason` says why not.
bool HasDisplay(int argc, char **argv, QString *reason);

// The program from the application object to its exit status: the single instance
// (a later copy hands over its argument and ends), the splash, the main window, the
// event loop and the shut-down.
int RunProgram(TApplication &app);
