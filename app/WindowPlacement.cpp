/*
 * Keeps restored windows reachable on the current screens and finds uncovered spots for new
 * windows. FitWindowToDesktop limits a stored size to the bounding rectangle of the screens. It
 * keeps the stored position when enough of the window's top strip lies on one screen, and
 * otherwise moves the window onto the screen that needs the shortest move. AvailableScreenAreas
 * supplies those screens, primary first, which decides ties. FreePlaceFor searches a pixel grid
 * for the position nearest the wanted one that overlaps none of the given rectangles. Sums are
 * done in 64 bits so that extreme stored values cannot overflow.
 */
#include "WindowPlacement.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>

namespace {

// The strip along the window's top edge that must lie on a screen for the user to
// grab and move the window.
constexpr std::int64_t kGripWidth = 100;
constexpr std::int64_t kGripHeight = 30;

// Overlap of the half-open ranges [a0, a1) and [b0, b1), 0 when they are disjoint: [0, 100) and
// [50, 200) give 50.
std::int64_t overlap(std::int64_t a0, std::int64_t a1, std::int64_t b0, std::int64_t b1)
{
    return std::max<std::int64_t>(0, std::min(a1, b1) - std::max(a0, b0));
}

// Right and bottom of a screen, exclusive.
std::int64_t endX(const QRect &s) { return std::int64_t(s.x()) + s.width(); }
// Widened before adding, so x plus width cannot overflow int.
std::int64_t endY(const QRect &s) { return std::int64_t(s.y()) + s.height(); }

} // namespace

QRect FitWindowToDesktop(std::int64_t left, std::int64_t top, std::int64_t width, std::int64_t height,
                         const QList<QRect> &screens)
{
    // The union is a bounding rectangle and may include gaps between screens that lie on no
    // screen.
    QRect desktop;
    for (const QRect &s : screens)
        desktop |= s;
    // With no screens at all, an 800×600 desktop stands in so the clamps below keep a valid range.
    if (desktop.isEmpty())
        desktop = QRect(0, 0, 800, 600);
    // Desktop sizes are at least 1 here, so the clamp range is valid: width 5000 on a 3840 wide
    // desktop gives 3840, and width 0 gives 1.
    const std::int64_t w = std::clamp<std::int64_t>(width, 1, desktop.width());
    const std::int64_t h = std::clamp<std::int64_t>(height, 1, desktop.height());

    for (const QRect &s : screens) {
        const std::int64_t gripW = overlap(left, left + w, s.x(), endX(s));
        // Only the top min(h, 30) rows count as the grip.
        const std::int64_t gripH = overlap(top, top + std::min(h, kGripHeight), s.y(), endY(s));
        // A window at left -950 that is 1000 wide on a screen starting at 0 shows only 50 grip
        // pixels, fewer than 100, so this screen does not keep it.
        if (gripW >= std::min(w, kGripWidth) && gripH >= std::min(h, kGripHeight))
            return QRect(int(left), int(top), int(w), int(h));
    }
    // Onto the screen that needs the shortest move; a window wider or taller than that
    // screen starts at its left or top edge.
    std::int64_t x = 0, y = 0, shortest = -1;
    // With an empty screen list, the fallback desktop is the only candidate.
    for (const QRect &s : screens.isEmpty() ? QList<QRect>{desktop} : screens) {
        // The position is clamped into the screen: left 2500 with w 800 on a screen spanning 0 to
        // 1920 gives 1120. When w exceeds the screen width, endX minus w falls below s.x(), so the
        // left edge wins.
        const std::int64_t sx = std::max<std::int64_t>(std::min(left, endX(s) - w), s.x());
        const std::int64_t sy = std::max<std::int64_t>(std::min(top, endY(s) - h), s.y());
        // Move length is |dx| + |dy|; the strict less-than keeps the earlier screen on ties, so
        // the primary one wins.
        const std::int64_t move = (sx > left ? sx - left : left - sx) + (sy > top ? sy - top : top - sy);
        if (shortest < 0 || move < shortest) {
            shortest = move;
            x = sx;
            y = sy;
        }
    }
    return QRect(int(x), int(y), int(w), int(h));
}

// The primary screen is listed first and skipped in the loop; with no primary screen, only the
// loop fills the list.
QList<QRect> AvailableScreenAreas()
{
    QList<QRect> areas;
    if (const QScreen *primary = QGuiApplication::primaryScreen())
        areas << primary->availableGeometry();
    for (const QScreen *screen : QGuiApplication::screens()) {
        if (screen != QGuiApplication::primaryScreen())
            areas << screen->availableGeometry();
    }
    return areas;
}

QPoint FreePlaceFor(const QRect &wanted, const QList<QRect> &keepClear, const QRect &area, int step)
{
    const auto free = [&keepClear](const QRect &r) {
        return std::none_of(keepClear.begin(), keepClear.end(), [&r](const QRect &k) { return k.intersects(r); });
    };
    // Returns wanted's corner when it is already clear, when the area or step cannot be searched,
    // or when the window cannot fit inside the area.
    if (free(wanted) || !area.isValid() || step < 1 || wanted.width() > area.width()
        || wanted.height() > area.height())
        return wanted.topLeft();
    QPoint best = wanted.topLeft();
    std::int64_t bestDistance = -1;
    // bottom() and right() are inclusive, hence the +1: an area 600 high and a window 200 high try
    // y from top up to top + 400.
    for (int y = area.top(); y + wanted.height() <= area.bottom() + 1; y += step) {
        for (int x = area.left(); x + wanted.width() <= area.right() + 1; x += step) {
            const QRect candidate(QPoint(x, y), wanted.size());
            if (!free(candidate))
                continue;
            const std::int64_t dx = std::int64_t(x) - wanted.left();
            const std::int64_t dy = std::int64_t(y) - wanted.top();
            // Squared distance in 64 bits; the strict less-than keeps the first place found in the
            // top-to-bottom, left-to-right scan on ties.
            const std::int64_t distance = dx * dx + dy * dy;
            if (bestDistance < 0 || distance < bestDistance) {
                bestDistance = distance;
                best = candidate.topLeft();
            }
        }
    }
    // Still wanted's corner when no grid place was clear.
    return best;
}
