#include "AreaPainter.h"

#include "QORAreas.h"

#include <QFontMetrics>
#include <QPaintEngine>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

namespace {

constexpr int kBrushSize = 100;

} // namespace

QImage AreaBrushBitmap(bool selected)
{
    constexpr int kSize = kBrushSize;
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

// The picture a painter fills, when setting its pixels here gives exactly what the
// painter's own fills would: Qt spends tens of nanoseconds on each rectangle, and a frame
// is thousands of one-pixel ones. That is a raster engine on a 32-bit image of its own,
// moved by whole pixels only, at full opacity and without a clip of the painter's.
struct TRasterTarget
{
    uchar *bits = nullptr;
    qsizetype bytesPerLine = 0;
    QPoint origin; // the painter's (0, 0) in the image
    QRegion clip;  // the image's pixels the painter may change
    QRect clipBounds;

    QRgb *line(int y) const { return reinterpret_cast<QRgb *>(bits + y * bytesPerLine); }
};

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

std::optional<TRasterTarget> rasterTarget(const QPainter &canvas)
{
    QPaintEngine *engine = canvas.paintEngine();
    if (!engine || engine->type() != QPaintEngine::Raster || canvas.hasClipping() || canvas.opacity() != 1.0)
        return std::nullopt;
    QPaintDevice *device = engine->paintDevice();
    if (!device || device->devType() != QInternal::Image)
        return std::nullopt;
    auto *image = static_cast<QImage *>(device);
    if ((image->format() != QImage::Format_RGB32 && image->format() != QImage::Format_ARGB32_Premultiplied)
        || !image->isDetached())
        return std::nullopt;
    const QTransform &transform = canvas.deviceTransform();
    if (transform.type() > QTransform::TxTranslate || transform.dx() != std::floor(transform.dx())
        || transform.dy() != std::floor(transform.dy()))
        return std::nullopt;
    TRasterTarget target;
    // The image is not shared (checked above), so this does not copy it under the painter.
    target.bits = image->bits();
    target.bytesPerLine = image->bytesPerLine();
    target.origin = QPoint(int(transform.dx()), int(transform.dy()));
    target.clip = QRegion(image->rect());
    const QRegion system = engine->systemClip();
    if (!system.isEmpty())
        target.clip &= system;
    target.clipBounds = target.clip.boundingRect();
    return target;
}

// Calls `fill` with each part of `r` (painter pixels) inside `clip` (none: no clipping)
// and the target's clip, in image pixels.
template <typename Fill>
void forEachTargetPart(const TRasterTarget &target, const QRect &r, const QRect &clip, Fill fill)
{
    const QRect device = (clip.isNull() ? r : r & clip).translated(target.origin) & target.clipBounds;
    if (device.isEmpty())
        return;
    if (target.clip.rectCount() == 1) {
        fill(device);
        return;
    }
    for (const QRect &allowed : target.clip) {
        const QRect part = device & allowed;
        if (!part.isEmpty())
            fill(part);
    }
}

// `value` mod `size`, never negative.
int wrap(int value, int size)
{
    const int m = value % size;
    return m < 0 ? m + size : m;
}

// What a black pixel does in not-xor mode: the colour is inverted. Filled with a plain
// black brush the alpha is kept; through the dotted pattern every pixel, black or
// white, comes out opaque, as Qt's pattern fills leave it.
constexpr QRgb invert(QRgb pixel)
{
    return pixel ^ 0x00FFFFFFu;
}

constexpr QRgb dotted(QRgb pixel, bool on)
{
    return (on ? invert(pixel) : pixel) | 0xFF000000u;
}

// InvertDottedRectangle straight into the target's pixels.
void invertDottedRectangle(const TRasterTarget &target, const QRect &box, const QRect &clip)
{
    const int w = box.width(), h = box.height();
    const int l = box.left(), t = box.top(), r = box.right(), b = box.bottom();
    const auto invertAll = [&](const QRect &part) {
        for (int y = part.top(); y <= part.bottom(); ++y) {
            QRgb *line = target.line(y);
            for (int x = part.left(); x <= part.right(); ++x)
                line[x] = invert(line[x]);
        }
    };
    if (w < 2 || h < 2) {
        forEachTargetPart(target, box, clip, invertAll);
        return;
    }
    // Each edge is walked one way: `start` is the place on the way round, clockwise from
    // the top-left corner, of the edge's first pixel (painter pixels), `step` +1 or -1
    // per pixel to the right or down; three on, three off.
    const auto edge = [&](const QRect &line, QPoint first, int start, int step) {
        forEachTargetPart(target, line, clip, [&](const QRect &part) {
            const QPoint from = part.topLeft() - target.origin;
            int phase = wrap(start + step * ((from.x() - first.x()) + (from.y() - first.y())), 6);
            const int next = step > 0 ? 1 : 5; // +1 or -1, mod 6
            for (int y = part.top(); y <= part.bottom(); ++y) {
                QRgb *pixels = target.line(y);
                for (int x = part.left(); x <= part.right(); ++x) {
                    pixels[x] = dotted(pixels[x], phase < 3);
                    phase = (phase + next) % 6;
                }
            }
        });
    };
    edge(QRect(l, t, w - 1, 1), QPoint(l, t), 0, 1);
    edge(QRect(r, t, 1, h - 1), QPoint(r, t), w - 1, 1);
    edge(QRect(l + 1, b, w - 1, 1), QPoint(r, b), (w - 1) + (h - 1), -1);
    edge(QRect(l, t + 1, 1, h - 1), QPoint(l, b), 2 * (w - 1) + (h - 1), -1);
}

} // namespace

void InvertDottedRectangle(QPainter &canvas, const QRect &box, const QRect &clip)
{
    if (box.isEmpty())
        return;
    if (const auto target = rasterTarget(canvas)) {
        invertDottedRectangle(*target, box, clip);
        return;
    }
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
    for (const bool selected : {false, true}) {
        m_bitmaps[selected] = AreaBrushBitmap(selected);
        m_brushes[selected] = QBrush(m_bitmaps[selected]);
    }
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

void TAreaPainter::frameWithBrush(QPainter &canvas, const QRegion &frame, bool selected, const QRect &exposed,
                                  int offsetX, int offsetY)
{
    const QRegion part = frame.intersected(exposed.translated(offsetX, offsetY)).translated(-offsetX, -offsetY);
    if (part.isEmpty())
        return;
    canvas.save();
    canvas.setPen(Qt::NoPen);
    canvas.setBrush(m_brushes[selected ? 1 : 0]);
    canvas.setBrushOrigin(0, 0);
    canvas.setCompositionMode(QPainter::CompositionMode_Source);
    m_rects.clear();
    for (const QRect &r : part)
        appendBands(m_rects, r, QRect());
    fillRects(canvas, m_rects);
    canvas.restore();
}

void TAreaPainter::frameInto(const TRasterTarget &target, const QRegion &frame, bool selected, const QRect &exposed,
                             int offsetX, int offsetY)
{
    const QImage &bitmap = m_bitmaps[selected ? 1 : 0];
    const uchar *bitmapBits = bitmap.constBits();
    const qsizetype bitmapLine = bitmap.bytesPerLine();
    // From workspace to image pixels, and from image pixels to the client pixels the
    // brush's pattern is laid from.
    const int dx = target.origin.x() - offsetX, dy = target.origin.y() - offsetY;
    const int ox = target.origin.x(), oy = target.origin.y();
    const QRect visible = exposed.translated(offsetX, offsetY);
    // The frame's rectangles come in bands from the top: skip those above.
    const QRect *first = std::lower_bound(frame.begin(), frame.end(), visible.top(),
                                          [](const QRect &r, int top) { return r.bottom() < top; });
    const QRect *end = frame.end();
    const auto fill = [&](int left, int top, int right, int bottom) {
        const int firstColumn = wrap(left - ox, kBrushSize);
        int row = wrap(top - oy, kBrushSize);
        for (int y = top; y <= bottom; ++y) {
            const auto *pattern = reinterpret_cast<const QRgb *>(bitmapBits + row * bitmapLine);
            QRgb *line = target.line(y);
            int column = firstColumn;
            for (int x = left; x <= right; ++x) {
                line[x] = pattern[column];
                if (++column == kBrushSize)
                    column = 0;
            }
            if (++row == kBrushSize)
                row = 0;
        }
    };
    // Kept in plain integers: thousands of rectangles, each only a pixel or two.
    const auto fillWithin = [&](const QRect *r, const QRect &limit) {
        const int left = std::max(r->left() + dx, limit.left()), right = std::min(r->right() + dx, limit.right());
        const int top = std::max(r->top() + dy, limit.top()), bottom = std::min(r->bottom() + dy, limit.bottom());
        if (left <= right && top <= bottom)
            fill(left, top, right, bottom);
    };
    const QRect shown = exposed.translated(target.origin);
    for (const QRect &allowed : target.clip) {
        const QRect limit = shown & allowed;
        if (limit.isEmpty())
            continue;
        for (const QRect *r = first; r != end && r->top() <= visible.bottom(); ++r)
            fillWithin(r, limit);
    }
}

void TAreaPainter::PaintAreas(QPainter &canvas, TQORAreas &areas, TPictureHost::TEditMode mode,
                              const QRect &exposed, double zoom, int offsetX, int offsetY,
                              const TAreaPaintOptions &options)
{
    if (mode == TPictureHost::emOriginal)
        return;
    for (auto &[id, outline] : m_outlines)
        outline.seen = false;
    const std::optional<TRasterTarget> target = rasterTarget(canvas);
    for (qsizetype i = 0; i < areas.Count(); ++i) {
        TQORArea &area = areas.GetItem(i);
        if (area.GetRectangles().Count() > 0)
            paintArea(area, canvas, target ? &*target : nullptr, mode, exposed, zoom, offsetX, offsetY, options);
    }
    // Frames of areas that are gone, or hidden, are not kept.
    std::erase_if(m_outlines, [](const auto &entry) { return !entry.second.seen; });
}

void TAreaPainter::PaintArea(TQORArea &area, QPainter &canvas, TPictureHost::TEditMode mode, const QRect &exposed,
                             double zoom, int offsetX, int offsetY, const TAreaPaintOptions &options)
{
    const std::optional<TRasterTarget> target = rasterTarget(canvas);
    paintArea(area, canvas, target ? &*target : nullptr, mode, exposed, zoom, offsetX, offsetY, options);
}

void TAreaPainter::paintArea(TQORArea &area, QPainter &canvas, const TRasterTarget *target,
                             TPictureHost::TEditMode mode, const QRect &exposed, double zoom, int offsetX,
                             int offsetY, const TAreaPaintOptions &options)
{
    if (mode == TPictureHost::emOriginal)
        return;
    if (mode == TPictureHost::emPrepare && !area.GetVisible())
        return;
    const TOutline &outline = outlineOf(area, zoom, offsetX, offsetY);
    // Inclusive, in client pixels.
    const QRect box = outline.bounds.translated(-offsetX, -offsetY);

    if (mode == TPictureHost::emPrepare && box.intersects(exposed)) {
        if (target)
            frameInto(*target, outline.frame, area.GetSelected(), exposed, offsetX, offsetY);
        else
            frameWithBrush(canvas, outline.frame, area.GetSelected(), exposed, offsetX, offsetY);
    }

    if (options.showBounds && (area.GetSelected() || mode != TPictureHost::emPrepare)
        && box.adjusted(0, 0, 1, 1).intersects(exposed)) {
        if (target)
            invertDottedRectangle(*target, box, exposed);
        else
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
