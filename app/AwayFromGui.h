#pragma once

#include "StopScope.h"
#include "Termination.h"
#include "WaitCursor.h"

#include <QEventLoop>
#include <QObject>
#include <QTimer>

#include <atomic>
#include <exception>
#include <functional>
#include <optional>
#include <thread>
#include <utility>

// Work a window leaves for the event loop that may ask the user something (a question,
// a login, a reload that may fail with a message). It is queued as ever, but while the
// user waits for a picture (a wait away from the GUI thread, or a whole open), it is held
// and queued again once the wait ends: it never comes up over what the user is waiting
// for, nor holds the opened picture back behind a dialog of its own. Dropped when
// `context` is destroyed first. GUI thread only.
void runWhenNotWaiting(QObject *context, std::function<void()> work);

// While one exists, work of runWhenNotWaiting is held; the last one to end queues it.
class THoldQuestions
{
public:
    THoldQuestions();
    ~THoldQuestions();
    THoldQuestions(const THoldQuestions &) = delete;
    THoldQuestions &operator=(const THoldQuestions &) = delete;
};

// Tests make work away from the GUI thread last as long as they need: a hook, when set,
// runs on the work's thread before each piece of work. Set it while no work runs.
void setAwayFromGuiHook(std::function<void()> hook);
const std::function<void()> &awayFromGuiHook();

// How runAwayFromGui waits.
struct TAwayFromGuiWait
{
    // What the user does meanwhile (mouse, keys, wheel) is left in the window system's
    // queue and handled, in order, once the work has ended and the caller has gone on:
    // for short work whose result the user's next action builds on. Paints, timers and
    // the window system's own requests (a close box) are handled meanwhile.
    bool holdInput = false;
    // The wait cursor shows once the work has taken this long (0: at once).
    int waitCursorAfterMs = 0;
};

// Runs `work` on a thread of its own and waits for its result with the event loop
// running: the windows go on painting and answering (menus, a second request, a close)
// while the wait cursor shows; work of runWhenNotWaiting waits for its end. What `work`
// throws is thrown here. Callers that may be entered again from the events of the wait
// must guard against it themselves. Once the program is asked to end (a signal, or the
// application told to exit: the main window closed), the work is not waited for to its
// end: it runs in a tw::TStopScope, stops at its next step and throws EAbort.
template <typename Work>
auto runAwayFromGui(Work work, TAwayFromGuiWait how = {}) -> decltype(work())
{
    using Result = decltype(work());
    std::optional<TWaitCursor> wait;
    if (how.waitCursorAfterMs <= 0)
        wait.emplace();
    const THoldQuestions hold;
    QEventLoop loop;
    QTimer waitCursorTimer;
    if (how.waitCursorAfterMs > 0) {
        waitCursorTimer.setSingleShot(true);
        QObject::connect(&waitCursorTimer, &QTimer::timeout, &loop, [&wait] { wait.emplace(); });
        waitCursorTimer.start(how.waitCursorAfterMs);
    }
    const QEventLoop::ProcessEventsFlags flags =
        how.holdInput ? QEventLoop::ExcludeUserInputEvents : QEventLoop::AllEvents;
    std::optional<Result> result;
    std::exception_ptr error;
    std::atomic<bool> done{false};
    std::atomic<bool> ending{false};
    std::thread worker([&, hook = awayFromGuiHook()] {
        const tw::TStopScope whileWanted([&ending] { return ending.load(std::memory_order_relaxed) || TerminationRequested(); });
        try {
            if (hook)
                hook();
            result.emplace(work());
        } catch (...) {
            error = std::current_exception();
        }
        done = true;
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    // Once the application is told to end, exec() returns at once with -1: the work is
    // then stopped and waited for without events.
    while (!done && loop.exec(flags) == 0) {
    }
    ending = true;
    worker.join();
    if (error)
        std::rethrow_exception(error);
    return std::move(*result);
}

// runAwayFromGui for work whose result the window then shows (rows it reads to list):
// what the user does meanwhile waits and comes once it has ended; the wait cursor shows
// after a moment.
void runHoldingInput(const std::function<void()> &work);
