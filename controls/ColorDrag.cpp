/*
 * Shared drag helpers for the colour lists: a pointer-travel threshold test, running a copy drag,
 * and handing a payload to a runner or freeing it.
 */
#include "ColorDrag.h"

#include "DragColorObject.h"

#include <QApplication>
#include <QDrag>
#include <QWidget>

#include <cstdlib>

bool IsBeyondDragThreshold(QPoint press, QPoint now)
{
    const int threshold = QApplication::startDragDistance();
    // Either axis alone reaching the threshold counts.
    return std::abs(now.x() - press.x()) >= threshold || std::abs(now.y() - press.y()) >= threshold;
}

void ExecColorDrag(QWidget *source, TDragColorObject *payload)
{
    auto *drag = new QDrag(source);
    drag->setMimeData(payload);
    drag->exec(Qt::CopyAction);
}

void StartColorDrag(TDragColorObject *payload, const std::function<void(TDragColorObject *)> &runner)
{
    if (payload && runner)
        runner(payload);
    else
        delete payload;
}
