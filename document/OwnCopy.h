#pragma once

#include <QImage>

#include <functional>
#include <optional>

// A picture's own copy made ahead, away from the GUI thread. Just after a picture is
// opened the Colorize picture shares the photograph's pixels, and the first colour
// would pay there for a picture-sized copy into fresh memory, a page fault per page.
// One copy is kept at a time, for the picture last offered.
namespace tw::document {

// Starts copying `picture` on a thread of its own; the copy made for a picture offered
// before is dropped.
void prepareOwnCopy(const QImage &picture);

// The copy made for `picture` (the same pixels: the same cache key), handed over once;
// none when none is for `picture`. An RGB32 copy not finished yet is finished by the
// caller, with the pool's free threads, from where the copying ahead has got to;
// another one is given up.
std::optional<QImage> takeOwnCopy(const QImage &picture);

// Whether the copy for `picture` is made and waiting to be taken.
bool isOwnCopyReady(const QImage &picture);

// Drops the copy, made or being made.
void dropOwnCopy();

// Tests hold the copying ahead back: a hook, when set, runs on the copying thread before
// each turn of rows it takes. Set it while no copy is being made.
void setOwnCopyHook(std::function<void()> hook);

// An RGB32 picture of width x height in memory of its own, its pixels not set. When
// such a picture is let go of, its memory is kept for the next one of the same size:
// a Colorize picture dropped (leaving Prepare, opening the next photograph) hands its
// pages, already faulted in, to the copy that replaces it. One block is kept at most;
// a picture of another size frees it.
QImage newOwnPicture(int width, int height);

} // namespace tw::document
