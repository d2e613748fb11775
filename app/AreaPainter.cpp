#include "AreaPainter.h"

#include "QORAreas.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <vector>

QImage AreaBrushBitmap(bool selected)
{
    constexpr int kSize = 100;
    const QRgb light = selected ? qRgb(255, 16, 0) : qRgb(255, 255, 255);
    const QRgb dark = qRgb(0, 0, 0);
    QImage bitmap(kSize, kSize, QImage::Format_RGB32);
    for (int y = 0; y < kSize; ++y) {
        auto *line = reinterpret_cast<QRgb *>(bitmap.scanLine(y));
        for (int x = 0; x < kSize; ++x)
            line[x] = (x + y) % 10 < 4 ? dark : light;
    }
    return bitmap;
}

namespace {

// Six pixels of the dotted pen, three inverting and three keeping, along x or y;
// `backwards` for an edge walked towards smaller coordinates.
QBrush dotBrush(bool vertical, bool backwards)
{
    QImage pattern(vertical ? 1 : 6, vertical ? 6 : 1, QImage::Format_RGB32);
    for (int i = 0; i < 6; ++i) {
        const int step = backwards ? (6 - i) % 6 : i;
        pattern.setPixel(vertical ? 0 : i, vertical ? i : 0, step < 3 ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
    }
    return QBrush(pattern);
}

// The raster engine hands a fill of many scan lines to its thread pool; for the thin
// outlines drawn here waking the pool costs far more than the fill, so tall rectangles
// are filled in bands the engine keeps on this thread (it keeps fills under 96 rows).
constexpr int kBandHeight = 95;

// `r` cut into bands, within `clip` (none: no clipping), appended to `out`.
void appendBands(std::vector<QRect> &out, QRect r, const QRect &clip)
{
    if (!clip.isNull())
        r &= clip;
    if (r.isEmpty())
        return;
    for (int top = r.top(); top <= r.bottom(); top += kBandHeight)
        out.emplace_back(r.left(), top, r.width(), std::min(kBandHeight, r.bottom() + 1 - top));
}

// Fills the rectangles with the painter's brush in one call: a fill per rectangle
// would set the brush up again each time, and frames are thousands of small ones.
void fillRects(QPainter &canvas, const std::vector<QRect> &rects)
{
    if (!rects.empty())
        canvas.drawRects(rects.data(), int(rects.size()));
}

} // namespace

void InvertDottedRectangle(QPainter &canvas, const QRect &box, const QRect &clip)
{
    if (box.isEmpty())
        return;
    canvas.save();
    canvas.setPen(Qt::NoPen);
    // Black inverts, white keeps.
    canvas.setCompositionMode(QPainter::RasterOp_NotSourceXorDestination);
    const int w = box.width(), h = box.height();
    const int l = box.left(), t = box.top(), r = box.right(), b = box.bottom();
    std::vector<QRect> rects;
    if (w < 2 || h < 2) {
        appendBands(rects, box, clip);
        canvas.setBrush(Qt::black);
        fillRects(canvas, rects);
        canvas.restore();
        return;
    }
    static const QBrush right = dotBrush(false, false), down = dotBrush(true, false), left = dotBrush(false, true),
                        up = dotBrush(true, true);
    // Clockwise from the top-left corner, each corner once, the dots running on.
    const auto edge = [&](const QBrush &brush, QPoint origin, const QRect &line) {
        rects.clear();
        appendBands(rects, line, clip);
        if (rects.empty())
            return;
        canvas.setBrush(brush);
        canvas.setBrushOrigin(origin);
        fillRects(canvas, rects);
    };
    edge(right, QPoint(l, 0), QRect(l, t, w - 1, 1));
    edge(down, QPoint(0, t - (w - 1)), QRect(r, t, 1, h - 1));
    const int bottomStart = (w - 1) + (h - 1) + r;
    edge(left, QPoint(bottomStart, 0), QRect(l + 1, b, w - 1, 1));
    const int leftStart = 2 * (w - 1) + (h - 1) + b;
    edge(up, QPoint(0, leftStart), QRect(l, t + 1, 1, h - 1));
    canvas.restore();
}

TAreaPainter::TAreaPainter()
{
    m_brushes[0] = QBrush(AreaBrushBitmap(false));
    m_brushes[1] = QBrush(AreaBrushBitmap(true));
}

QRegion TAreaPainter::FrameRegion(const QRegion &region)
{
    const QRegion interior = region.intersected(region.translated(1, 0))
                                 .intersected(region.translated(-1, 0))
                                 .intersected(region.translated(0, 1))
                                 .intersected(region.translated(0, -1));
    return region.subtracted(interior);
}

const TAreaPainter::TOutline &TAreaPainter::outlineOf(TQORArea &area, double zoom, int offsetX, int offsetY)
{
    TOutline &outline = m_outlines[area.id()];
    outline.seen = true;
    const QRegion &source = area.region();
    const bool sameSource = outline.source == source;
    if (sameSource && outline.zoom == zoom)
        return outline;
    // A change of the rectangles at the same zoom and offsets would not rebuild it.
    if (!sameSource)
        area.InvalidateArea();
    area.CalcDisplayRgn(offsetX, offsetY, zoom);
    outline.frame = FrameRegion(area.displayRegion().translated(offsetX, offsetY));
    outline.bounds = outline.frame.boundingRect();
    outline.source = source;
    outline.zoom = zoom;
    return outline;
}

void TAreaPainter::PaintAreas(QPainter &canvas, TQORAreas &areas, TPictureHost::TEditMode mode,
                              const QRect &exposed, double zoom, int offsetX, int offsetY,
                              const TAreaPaintOptions &options)
{
    if (mode == TPictureHost::emOriginal)
        return;
    for (auto &[id, outline] : m_outlines)
        outline.seen = false;
    for (qsizetype i = 0; i < areas.Count(); ++i) {
        TQORArea &area = areas.GetItem(i);
        if (area.GetRectangles().Count() > 0)
            PaintArea(area, canvas, mode, exposed, zoom, offsetX, offsetY, options);
    }
    // Frames of areas that are gone, or hidden, are not kept.
    std::erase_if(m_outlines, [](const auto &entry) { return !entry.second.seen; });
}

void TAreaPainter::PaintArea(TQORArea &area, QPainter &canvas, TPictureHost::TEditMode mode, const QRect &exposed,
                             double zoom, int offsetX, int offsetY, const TAreaPaintOptions &options)
{
    if (mode == TPictureHost::emOriginal)
        return;
    if (mode == TPictureHost::emPrepare && !area.GetVisible())
        return;
    const TOutline &outline = outlineOf(area, zoom, offsetX, offsetY);
    const QRect exposedWorkspace = exposed.translated(offsetX, offsetY);
    // Inclusive, in client pixels.
    const QRect box = outline.bounds.translated(-offsetX, -offsetY);

    if (mode == TPictureHost::emPrepare && box.intersects(exposed)) {
        const QRegion part = outline.frame.intersected(exposedWorkspace).translated(-offsetX, -offsetY);
        if (!part.isEmpty()) {
            canvas.save();
            canvas.setPen(Qt::NoPen);
            canvas.setBrush(m_brushes[area.GetSelected() ? 1 : 0]);
            canvas.setBrushOrigin(0, 0);
            canvas.setCompositionMode(QPainter::CompositionMode_Source);
            m_rects.clear();
            for (const QRect &r : part)
                appendBands(m_rects, r, QRect());
            fillRects(canvas, m_rects);
            canvas.restore();
        }
    }

    if (options.showBounds && (area.GetSelected() || mode != TPictureHost::emPrepare)
        && box.adjusted(0, 0, 1, 1).intersects(exposed)) {
        InvertDottedRectangle(canvas, box, exposed);
    }

    if (options.showLabels) {
        const QFontMetrics metrics(options.font);
        const QString &name = area.GetChannelName();
        const int w = metrics.horizontalAdvance(name);
        const int h = metrics.height();
        // The box with an exclusive right and bottom, as the label's centring counts it.
        const int left = box.left() + (box.width() - w) / 2;
        const int top = box.top() + (box.height() - h) / 2;
        const QRect label(left, top, w + 2, h + 2);
        if (label.translated(2, 2).united(label).intersects(exposed)) {
            canvas.save();
            canvas.setFont(options.font);
            canvas.setBrush(Qt::NoBrush);
            canvas.setClipRect(exposed, Qt::IntersectClip);
            canvas.save();
            canvas.setClipRect(label.translated(2, 2), Qt::IntersectClip);
            canvas.setPen(QColor(0xFF, 0xFF, 0xFF));
            canvas.drawText(QPoint(left + 1, top + 1 + metrics.ascent()), name);
            canvas.restore();
            canvas.setClipRect(label, Qt::IntersectClip);
            canvas.setPen(options.fontColor);
            canvas.drawText(QPoint(left, top + metrics.ascent()), name);
            canvas.restore();
        }
    }
}
