#pragma once

// What the program says of files it could not read or write (settings, caches, the
// desktop's recent list): one line on standard error when it happens, and a warning box
// once the main window is up. The boxes wait for ShowPendingFileNotices, so that none
// stops the start half-way; later ones are shown as soon as the event loop runs.
void InstallFileNotices();
// Shows the notices given so far, one box each, and every later one at once.
void ShowPendingFileNotices();
