#pragma once

#include <QImage>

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
// none when none is for `picture` or it is not finished (it is then given up).
std::optional<QImage> takeOwnCopy(const QImage &picture);

// Whether the copy for `picture` is made and waiting to be taken.
bool isOwnCopyReady(const QImage &picture);

// Drops the copy, made or being made.
void dropOwnCopy();

} // namespace tw::document
