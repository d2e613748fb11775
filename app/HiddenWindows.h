#pragma once

// A window the program hides can still come up on the desktop: one shown and hidden
// again before the window manager took it (xfwm4, slow to answer, misses the
// withdrawal of a palette) is mapped by the manager anyway, never painted again and
// out of the program's reach. This watch withdraws every window of the process that
// the X server reports mapped while Qt holds it hidden. Installed once per process,
// before the first window shows; elsewhere than on X it does nothing.
void KeepHiddenWindowsOffTheDesktop();
