/*
 * Counts live THoldQuestions in a GUI-thread counter; work from runWhenNotWaiting that comes up
 * while the count is above zero is set aside, and the last hold to end queues it again, while
 * runHoldingInput runs work on a worker thread with user input held.
 */
#include "AwayFromGui.h"

#include <QPointer>

#include <vector>

namespace {

int holds = 0;

struct THeld
{
    QPointer<QObject> context;
    std::function<void()> work;
};
std::vector<THeld> held;

std::function<void()> &hookOfWork()
{
    static std::function<void()> hook;
    return hook;
}

} // namespace

void setAwayFromGuiHook(std::function<void()> hook)
{
    hookOfWork() = std::move(hook);
}

const std::function<void()> &awayFromGuiHook()
{
    return hookOfWork();
}

void runWhenNotWaiting(QObject *context, std::function<void()> work)
{
    QMetaObject::invokeMethod(
        context,
        [context, work = std::move(work)]() mutable {
            // Checked when the queued call runs, not when queued, so work queued just before a
            // hold began is held too.
            if (holds > 0) {
                held.push_back({context, std::move(work)});
                return;
            }
            work();
        },
        Qt::QueuedConnection);
}

THoldQuestions::THoldQuestions()
{
    ++holds;
}

THoldQuestions::~THoldQuestions()
{
    if (--holds > 0)
        return;
    // In the order they were left for the loop, after what the wait's caller does next.
    std::vector<THeld> release = std::exchange(held, {});
    for (THeld &h : release) {
        // Work whose context was destroyed meanwhile is dropped.
        if (h.context)
            runWhenNotWaiting(h.context, std::move(h.work));
    }
}

void runHoldingInput(const std::function<void()> &work)
{
    runAwayFromGui(
        [&work] {
            // Capturing `work` by reference holds because runAwayFromGui joins its thread before
            // returning.
            work();
            return true;
        },
        {.holdInput = true, .waitCursorAfterMs = 200});
}
