#pragma once

#include <QPoint>

#include <functional>

class QWidget;
class TDragColorObject;

// What the colour lists share when a left drag carries colours out of them.

// Whether the pointer has left the desktop's drag threshold round the press point.
bool IsBeyondDragThreshold(QPoint press, QPoint now);
// Carries out a drag of `payload` from `source`; the drag owns the payload.
void ExecColorDrag(QWidget *source, TDragColorObject *payload);
// Hands the payload to the runner, which owns it from then on; without a runner or a
// payload nothing is dragged (and the payload is freed).
void StartColorDrag(TDragColorObject *payload, const std::function<void(TDragColorObject *)> &runner);
