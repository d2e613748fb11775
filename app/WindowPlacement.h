#pragma once

#include <QList>
#include <QRect>

#include <cstdint>

// Where a window stored as left, top, width and height (the whole window, frame
// included) goes on a desktop made of `screens` (their available areas, the primary
// first): at most as large as the desktop, and where it was when its title strip is
// still reachable on a screen; otherwise moved wholly onto the screen that needs the
// shortest move. Sizes below 1 become 1. Values far outside any
// screen, as a damaged setting may hold, are safe.
QRect FitWindowToDesktop(std::int64_t left, std::int64_t top, std::int64_t width, std::int64_t height,
                         const QList<QRect> &screens);

// The available areas of the screens Qt knows, the primary first.
QList<QRect> AvailableScreenAreas();

// Where a window with the bounds `wanted` opens inside `area` so that it covers none of
// `keepClear` (title bars, the mode tabs): at `wanted` when that covers none, else at the
// free place nearest to it on a grid of `step` pixels; at `wanted` when no place is free.
QPoint FreePlaceFor(const QRect &wanted, const QList<QRect> &keepClear, const QRect &area, int step = 8);
