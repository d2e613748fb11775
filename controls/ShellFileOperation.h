#pragma once

#include <QStringList>

class QWidget;

// Moves or copies entries to parallel target paths on a worker thread, with a progress
// dialog and Cancel. Folders the targets need are made without asking; an existing
// target is replaced only when the user says so (the old one goes to the trash first);
// a folder is never moved into itself. Questions and errors go through ShowMessageDlg.
class TShellFileOperation
{
public:
    enum TOperation { foMove, foCopy };

    // Answers the number of entries moved or copied.
    static int Execute(QWidget *owner, const QStringList &sources, const QStringList &targets, TOperation operation);
};

namespace tw::fileops {

// Moves an entry to the desktop's trash; throws with the reason when it cannot (never
// deletes for good instead).
void MoveToTrash(const QString &path);

} // namespace tw::fileops
