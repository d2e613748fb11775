#include "FileNotices.h"

#include "MessageDlg.h"
#include "Termination.h"
#include "UnreadFiles.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>
#include <mutex>

namespace {

std::mutex noticeMutex;
QStringList pendingNotices;
bool showingAtOnce = false;

void showPending()
{
    QStringList texts;
    {
        const std::lock_guard lock(noticeMutex);
        showingAtOnce = true;
        texts.swap(pendingNotices);
    }
    // On the way out nobody is there to answer: standard error has them already.
    if (TerminationRequested())
        return;
    for (const QString &text : texts)
        ShowMessageDlg(text, TMsgDlgType::mtWarning, TMsgDlgBtn::mbOK);
}

} // namespace

void InstallFileNotices()
{
    tw::setNoticeHandler([](const QString &text) {
        std::fprintf(stderr, "qorhuevant: %s\n", text.toLocal8Bit().constData());
        std::fflush(stderr);
        bool now = false;
        {
            const std::lock_guard lock(noticeMutex);
            pendingNotices.append(text);
            now = showingAtOnce;
        }
        // From any thread, shown on the GUI thread; nothing when the loop has ended.
        if (now && QCoreApplication::instance())
            QMetaObject::invokeMethod(QCoreApplication::instance(), &showPending, Qt::QueuedConnection);
    });
}

void ShowPendingFileNotices()
{
    showPending();
}
