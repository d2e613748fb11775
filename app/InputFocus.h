#pragma once

#include <QList>

class QWindow;

// Moves the keyboard focus to `to` only while one of `from` (windows of this program)
// has it, as the window server has it now: a window manager that focused a palette the
// program showed is overruled, a program the user went to is not. The focus is set
// directly, as a program may among its own windows, not asked of the manager, which
// would raise `to` and bring it back from a minimize the user asked for meanwhile; a
// window that is off the screen does not take it. Elsewhere than on X, through Qt.
// Whether the focus was moved.
bool MoveInputFocus(const QList<QWindow *> &from, QWindow *to);
