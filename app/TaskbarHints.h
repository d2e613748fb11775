#pragma once

class QWindow;

// Asks the window manager to leave `window` out of task bars and pagers
// (_NET_WM_STATE_SKIP_TASKBAR and _SKIP_PAGER): a palette is part of its main window's
// entry, not a program of its own. Not every manager infers that from the window's type.
// Call it before each show, where the manager reads the states at the map, and once more
// after it, as a request to the manager: a manager drops the window's states when it is
// withdrawn, and one slow to take a quick hide and show drops them after the show's
// states were written. Elsewhere than on X it does nothing.
void SkipTaskbarAndPager(QWindow *window);
