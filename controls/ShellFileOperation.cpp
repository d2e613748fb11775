/*
 * Moves or copies a list of entries to matching target paths in two phases. Execute first walks
 * the pairs on the calling thread. It skips identical pairs, sources that have vanished and
 * folders aimed inside themselves, asks about each existing target, and builds a plan of steps.
 * runSteps then carries out the plan on a thread-pool worker and shares a TOutcome with the GUI
 * thread: the worker updates the counts and errors, while a timer polls them into a progress
 * dialog whose Cancel sets the shared cancel flag. Once the worker sets done, the local event loop
 * quits and Execute reports the errors and returns the number transferred.
 */
#include "ShellFileOperation.h"

#include "Exception.h"
#include "FileOperations.h"
#include "MessageDlg.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMutex>
#include <QProgressDialog>
#include <QThreadPool>
#include <QTimer>

#include <atomic>
#include <memory>
#include <sys/stat.h>
#include <vector>

namespace tw::fileops {

void MoveToTrash(const QString &path)
{
    // QFile::moveToTrash reports failure only by its result, so a false answer becomes an
    // Exception that runSteps records as that step's error.
    if (!QFile::moveToTrash(path))
        throw Exception(QStringLiteral("\"%1\" could not be moved to the trash.").arg(QDir::toNativeSeparators(path)));
}

} // namespace tw::fileops

namespace {

// One planned transfer after every question is settled: cleaned source and target paths, and
// whether an existing target must go to the trash first.
struct TStep
{
    QString source;
    QString target;
    bool replace = false;
};

// lstat does not follow symbolic links, so a link whose target is gone still counts as an existing
// entry.
bool entryExists(const QString &path)
{
    struct stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

// What the worker reports back; read by the GUI thread when it is done.
struct TOutcome
{
    // Set by the progress dialog's Cancel or by Execute, and read before each step and by the
    // transfer object.
    std::atomic<bool> cancel{false};
    // Set by the worker lambda after runSteps returns; the poll timer in Execute quits the loop
    // once it sees it.
    std::atomic<bool> done{false};
    // Steps processed so far, failed ones included; it drives the progress bar, whose maximum is
    // the step count.
    std::atomic<int> finished{0};
    // Guards errors and transferred, which are not atomic and are written by the worker.
    QMutex mutex;
    QStringList errors;
    int transferred = 0;
};

// Stops before the next step once cancel is set, and stops entirely when a step throws EAbort; any
// other Exception is recorded and the loop goes on with the next step.
void runSteps(const std::vector<TStep> &steps, tw::fileops::TTransferKind kind, TOutcome &outcome)
{
    tw::fileops::TFileTransfer transfer(&outcome.cancel);
    for (const TStep &step : steps) {
        if (outcome.cancel.load())
            break;
        try {
            // The target's parent folder is made first, with any missing ancestors, because the
            // plan allows targets in folders that do not exist yet; e.g. target /a/b/c.txt makes
            // /a/b.
            const QString folder = QFileInfo(step.target).path();
            if (!QDir().mkpath(folder))
                throw Exception(QStringLiteral("%1: the folder could not be made").arg(QDir::toNativeSeparators(folder)));
            // The old target goes to the trash before the transfer; if trashing throws, the
            // transfer is not attempted and the step counts as an error.
            if (step.replace && entryExists(step.target))
                tw::fileops::MoveToTrash(step.target);
            transfer.transfer(step.source, step.target, kind);
            // Counted only when transfer returned without throwing.
            QMutexLocker lock(&outcome.mutex);
            ++outcome.transferred;
        } catch (const EAbort &) {
            // An abort ends the run without counting this step as finished.
            break;
        } catch (const Exception &e) {
            QMutexLocker lock(&outcome.mutex);
            outcome.errors << e.message();
        }
        // Reached for successful and failed steps alike, so the bar still fills when some steps
        // fail.
        outcome.finished.fetch_add(1);
    }
}

} // namespace

// Returns the number transferred, or 0 when the user cancels a question or nothing is left to do;
// unequal list lengths throw before anything is asked.
int TShellFileOperation::Execute(QWidget *owner, const QStringList &sources, const QStringList &targets,
                                 TOperation operation)
{
    if (sources.size() != targets.size())
        throw EInvalidOperation(QStringLiteral("Every source needs one target."));

    // Questions first, on this thread; the worker then only carries out the plan.
    std::vector<TStep> steps;
    // These remember a "to all" answer for the remaining conflicts of this call.
    bool yesToAll = false;
    bool noToAll = false;
    for (qsizetype i = 0; i < sources.size(); ++i) {
        // cleanPath makes equal paths compare equal; e.g. "/a/b/" and "/a/c/../b" both become
        // "/a/b".
        const QString source = QDir::cleanPath(sources[i]);
        const QString target = QDir::cleanPath(targets[i]);
        if (source == target)
            continue; // onto its own folder: nothing to do
        if (!entryExists(source)) {
            ShowMessageDlg(QStringLiteral("\"%1\" no longer exists.").arg(QDir::toNativeSeparators(source)),
                           TMsgDlgType::mtError, TMsgDlgBtn::mbOK);
            continue;
        }
        // Only a real folder gets the inside-itself check; a symbolic link to a folder is exempt
        // from it.
        if (QFileInfo(source).isDir() && !QFileInfo(source).isSymLink() && tw::fileops::isSameOrInside(target, source)) {
            ShowMessageDlg(QStringLiteral("Cannot move or copy \"%1\" into itself.").arg(QDir::toNativeSeparators(source)),
                           TMsgDlgType::mtError, TMsgDlgBtn::mbOK);
            continue;
        }
        TStep step{source, target, false};
        // An existing target is either skipped (No, No to all) or marked for replacement (Yes, Yes
        // to all).
        if (entryExists(target)) {
            if (noToAll)
                continue;
            if (!yesToAll) {
                const QFileInfo info(target);
                const int answer = ShowMessageDlg(
                    QStringLiteral("%1 already exists in %2. Replace it?")
                        .arg(info.fileName(), QDir::toNativeSeparators(info.path())),
                    TMsgDlgType::mtConfirmation,
                    TMsgDlgBtn::mbYes | TMsgDlgBtn::mbNo | TMsgDlgBtn::mbCancel | TMsgDlgBtn::mbYesToAll
                        | TMsgDlgBtn::mbNoToAll);
                // Cancel returns before the worker starts, so the steps already planned do not run
                // either.
                if (answer == mrCancel)
                    return 0;
                if (answer == mrNoToAll)
                    noToAll = true;
                if (answer == mrYesToAll)
                    yesToAll = true;
                // No to all skips this target as well, not only later ones.
                if (answer == mrNo || answer == mrNoToAll)
                    continue;
            }
            step.replace = true;
        }
        steps.push_back(std::move(step));
    }
    if (steps.empty())
        return 0;

    // Shared by this thread, the worker lambda and the Cancel handler through shared_ptr copies,
    // so it stays alive for whichever of them finishes last.
    auto outcome = std::make_shared<TOutcome>();
    const auto kind = operation == foCopy ? tw::fileops::TTransferKind::Copy : tw::fileops::TTransferKind::Move;
    QProgressDialog progress(operation == foCopy ? QStringLiteral("Copying...") : QStringLiteral("Moving..."),
                             QStringLiteral("Cancel"), 0, int(steps.size()), owner);
    // Window-modal blocks input to the owner while the local loop runs; the dialog appears only if
    // the work lasts 500 ms.
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(500);
    QObject::connect(&progress, &QProgressDialog::canceled, [outcome] { outcome->cancel = true; });

    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    QEventLoop loop;
    QTimer poll;
    poll.setInterval(50);
    // Every 50 ms the worker's finished count is copied into the dialog on this thread, and the
    // loop ends once done is set; the worker itself never touches widgets.
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        progress.setValue(outcome->finished.load());
        if (outcome->done.load())
            loop.quit();
    });
    // The lambda takes its own copy of steps, so the worker does not depend on this function's
    // locals.
    QThreadPool::globalInstance()->start([steps, kind, outcome] {
        runSteps(steps, kind, *outcome);
        outcome->done = true;
    });
    poll.start();
    loop.exec();
    poll.stop();
    // Left before the work ended only when the program ends: the rest is not copied.
    if (!outcome->done.load())
        outcome->cancel = true;
    progress.reset();
    QGuiApplication::restoreOverrideCursor();

    QStringList errors;
    int transferred = 0;
    {
        // Copied under the mutex because the worker writes these fields while holding it.
        QMutexLocker lock(&outcome->mutex);
        errors = outcome->errors;
        transferred = outcome->transferred;
    }
    // All errors are shown together in one message, one per line.
    if (!errors.isEmpty())
        ShowMessageDlg(errors.join(QLatin1Char('\n')), TMsgDlgType::mtError, TMsgDlgBtn::mbOK);
    return transferred;
}
