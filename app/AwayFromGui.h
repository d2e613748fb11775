#pragma once

#include "WaitCursor.h"

#include <QEventLoop>

#include <atomic>
#include <exception>
#include <optional>
#include <thread>
#include <utility>

// Runs `work` on a thread of its own and waits for its result with the event loop
// running: the windows go on painting and answering (menus, a second request, a close)
// while the wait cursor shows. What `work` throws is thrown here. Callers that may be
// entered again from the events of the wait must guard against it themselves.
template <typename Work>
auto runAwayFromGui(Work work) -> decltype(work())
{
    using Result = decltype(work());
    const TWaitCursor wait;
    QEventLoop loop;
    std::optional<Result> result;
    std::exception_ptr error;
    std::atomic<bool> done{false};
    std::thread worker([&] {
        try {
            result.emplace(work());
        } catch (...) {
            error = std::current_exception();
        }
        done = true;
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    // Once the application is told to end, exec() returns at once with -1: the work is
    // then waited for without events.
    while (!done && loop.exec() == 0) {
    }
    worker.join();
    if (error)
        std::rethrow_exception(error);
    return std::move(*result);
}
