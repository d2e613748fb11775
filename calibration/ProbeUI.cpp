/*
 * Runs a probe model's measurement on a worker thread while this widget's thread runs a nested
 * event loop, so that queued patch paints, cursor changes and model callbacks execute here. From
 * the worker, ShowPatch queues a paint and then blocks on FPatchDone until that paint's ticket is
 * marked shown or the model reports a stop; Stop wakes such a wait. Calls made on the widget's own
 * thread run directly and then process pending events.
 */
#include "ProbeUI.h"

#include "CalibratorModelFactory.h"
#include "VnxProbeModel.h"

#include <QApplication>
#include <QEventLoop>
#include <QPainter>
#include <QPointer>
#include <QThread>

#include <atomic>
#include <chrono>
#include <exception>
#include <thread>

TProbeUI::TProbeUI(QWidget *parent)
    : QWidget(parent)
    , FModel(&CalibratorModelFactory().GetProbeModel())
{
    setObjectName(QStringLiteral("probe"));
    setFixedSize(PanelSize, PanelSize);
}

TProbeUI::~TProbeUI()
{
    // Pops the override cursor if this widget pushed one, keeping the application's cursor stack
    // balanced.
    ApplyWaitCursor(false);
}

bool TProbeUI::OnOwnThread() const
{
    return QThread::currentThread() == thread();
}

void TProbeUI::Start()
{
    // loop.exec below keeps handling events, so a second Start can arrive while a run is on; it
    // returns at once.
    if (FRunning)
        return;
    FRunning = true;
    std::exception_ptr failure;
    std::atomic<bool> finished{false};
    QEventLoop loop;
    // The worker holds references to these locals; they stay valid because this function joins the
    // worker before it returns.
    std::thread worker([this, &failure, &finished, &loop] {
        try {
            FModel->Start(this);
        } catch (...) {
            failure = std::current_exception();
        }
        finished.store(true);
        // Queued behind every event the run delivered.
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    // Handles this thread's events, including the run's queued paints and callbacks, until the
    // worker queues quit.
    loop.exec();
    // Left before the run ended only when the program ends (every loop of this thread was
    // told to exit). Nothing paints the patches any more, so the run is stopped at its
    // next step; asked again until it ends, as a run just starting clears older requests.
    while (!finished.load()) {
        Stop();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    worker.join();
    ApplyWaitCursor(false);
    FRunning = false;
    if (failure)
        std::rethrow_exception(failure);
}

void TProbeUI::Stop()
{
    FModel->Stop();
    // Notifying under the mutex means a ShowPatch waiter cannot check StopRequested, miss the
    // stop, and then sleep through this signal.
    std::lock_guard lock(FMutex);
    FPatchDone.notify_all();
}

void TProbeUI::GetProcessedRamp(std::uint16_t *words)
{
    FModel->GetProcessedRamp(words);
}

void TProbeUI::PaintPatch(const QColor &colour)
{
    repaint();
    emit PatchShown(colour);
}

void TProbeUI::ShowPatch(QColor colour)
{
    if (OnOwnThread()) {
        PaintPatch(colour);
        // Lets pending events run before the model goes on to measure, since during the run
        // nothing else on this thread processes them.
        QCoreApplication::processEvents();
        return;
    }
    std::uint64_t ticket = 0;
    {
        std::lock_guard lock(FMutex);
        // Tickets rise by one per request; max keeps FPatchesShown from going back if paints
        // finish out of order.
        ticket = ++FPatchesAsked;
    }
    QMetaObject::invokeMethod(
        this,
        [this, colour, ticket] {
            PaintPatch(colour);
            std::lock_guard lock(FMutex);
            FPatchesShown = std::max(FPatchesShown, ticket);
            FPatchDone.notify_all();
        },
        Qt::QueuedConnection);
    std::unique_lock lock(FMutex);
    // Blocks the worker until this patch is painted, or until Stop wakes it with a stop requested,
    // so a run can end even when the event loop no longer runs.
    FPatchDone.wait(lock, [&] { return FPatchesShown >= ticket || FModel->StopRequested(); });
}

void TProbeUI::ApplyWaitCursor(bool wait)
{
    // Without a QApplication there is no cursor to set; FWaitCursor makes each push match exactly
    // one pop.
    if (wait == FWaitCursor || !qobject_cast<QApplication *>(QCoreApplication::instance()))
        return;
    FWaitCursor = wait;
    if (wait)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

void TProbeUI::SetWaitCursor(bool wait)
{
    if (OnOwnThread())
        ApplyWaitCursor(wait);
    else
        QMetaObject::invokeMethod(this, [this, wait] { ApplyWaitCursor(wait); }, Qt::QueuedConnection);
}

void TProbeUI::Deliver(std::function<void()> call)
{
    if (OnOwnThread()) {
        // On this thread the call runs at once and pending events are then processed; from the
        // worker it is queued to this thread and not waited for.
        call();
        QCoreApplication::processEvents();
    } else {
        QMetaObject::invokeMethod(this, std::move(call), Qt::QueuedConnection);
    }
}

void TProbeUI::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setPen(Qt::white);
    painter.setBrush(FModel->PatchColor());
    // Shrinks the rect by one pixel so that the outline's right and bottom edges fall inside the
    // widget.
    painter.drawEllipse(rect().adjusted(0, 0, -1, -1));
}
