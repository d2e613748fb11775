#pragma once

#include "AwayFromGui.h"

#include <QCoreApplication>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>

// Holds every piece of work away from the GUI thread until released: the test acts
// while the work is under way, from the event loop the wait keeps turning. For tests
// that link the application library.
class THeldWork
{
public:
    THeldWork()
    {
        setAwayFromGuiHook([this] {
            entered = true;
            std::unique_lock lock(m_mutex);
            m_changed.wait(lock, [this] { return m_released; });
        });
    }
    // `during` runs at the first turn of the event loop, then the work goes on.
    explicit THeldWork(std::function<void()> during)
        : THeldWork()
    {
        whileHeld(QCoreApplication::instance(), std::move(during));
    }
    ~THeldWork()
    {
        release();
        setAwayFromGuiHook({});
    }
    THeldWork(const THeldWork &) = delete;
    THeldWork &operator=(const THeldWork &) = delete;

    void release()
    {
        const std::lock_guard lock(m_mutex);
        m_released = true;
        m_changed.notify_all();
    }
    // `during` runs at the first turn of the event loop, then the work goes on; not at
    // all once `context` or this is gone.
    void whileHeld(QObject *context, std::function<void()> during)
    {
        QTimer::singleShot(0, &m_alive, [this, context = QPointer<QObject>(context), during = std::move(during)] {
            if (!context)
                return;
            ran = true;
            during();
            release();
        });
    }
    // `during` has run.
    bool ran = false;
    // Work away from the GUI thread started.
    std::atomic<bool> entered{false};

private:
    QObject m_alive;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_released = false;
};

// Counts the pieces of work run away from the GUI thread while it lives.
class TWorkCount
{
public:
    TWorkCount()
    {
        setAwayFromGuiHook([this] { ++count; });
    }
    ~TWorkCount() { setAwayFromGuiHook({}); }
    TWorkCount(const TWorkCount &) = delete;
    TWorkCount &operator=(const TWorkCount &) = delete;

    std::atomic<int> count{0};
};
