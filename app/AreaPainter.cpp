#include "AreaPainter.h"

#include "QORAreas.h"
#include "FrameRows.h"
#include "RasterTarget.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <array>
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
    if (const auto target = RasterTargetOf(canvas)) {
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

namespace {

// Zooms whose frames are kept per area: the user goes back and forth among a few, and
// the wheel passes through many.
constexpr std::size_t kKeptZooms = 8;
// Areas gone or hidden whose frames are kept: an undo deletes an area its redo brings
// back, a hidden area is shown again.
constexpr std::size_t kKeptGone = 4;

} // namespace

TAreaPainter::TOutline &TAreaPainter::outlineAt(std::size_t slot, TQORArea &area)
{
    if (slot >= m_outlines.size() || m_outlines[slot].id != area.id()) {
        // The areas changed since the last paint: the outline is further on, or new.
        const auto from = m_outlines.begin() + std::ptrdiff_t(std::min(slot, m_outlines.size()));
        const auto found = std::find_if(from, m_outlines.end(),
                                        [&](const TOutline &outline) { return outline.id == area.id(); });
        if (found != m_outlines.end()) {
            std::rotate(from, found, found + 1);
        } else if (const auto back = goneLike(area); back != m_gone.end()) {
            // Shown again, or back with the shape it had (as an undone step's redo gives
            // it): the frames made for it serve again.
            m_outlines.insert(from, std::move(*back));
            m_gone.erase(back);
            m_outlines[slot].id = area.id();
        } else {
            m_outlines.emplace(from)->id = area.id();
        }
    }
    TOutline &outline = m_outlines[slot];
    const QRegion &source = area.region();
    if (!(outline.source == source)) {
        forget(outline);
        outline.zooms.clear();
        outline.source = source;
        outline.pixels = TAreaPixels(source);
    }
    return outline;
}

std::vector<TAreaPainter::TOutline>::iterator TAreaPainter::goneLike(const TQORArea &area)
{
    const auto same = std::find_if(m_gone.begin(), m_gone.end(),
                                   [&](const TOutline &outline) { return outline.id == area.id(); });
    if (same != m_gone.end())
        return same;
    // Regions are compared only when their sizes agree; one shared with the area
    // compares at once.
    const QRegion &region = area.region();
    return std::find_if(m_gone.begin(), m_gone.end(), [&](const TOutline &outline) {
        return outline.source.rectCount() == region.rectCount()
               && outline.source.boundingRect() == region.boundingRect() && outline.source == region;
    });
}

TAreaPainter::TZoom &TAreaPainter::zoomOf(TOutline &outline, double zoom)
{
    for (TZoom &kept : outline.zooms) {
        if (kept.shape.zoom() == zoom) {
            kept.used = m_paints;
            return kept;
        }
    }
    if (outline.zooms.size() >= kKeptZooms) {
        const auto oldest = std::min_element(outline.zooms.begin(), outline.zooms.end(),
                                             [](const TZoom &a, const TZoom &b) { return a.used < b.used; });
        forget(*oldest);
        outline.zooms.erase(oldest);
    }
    TZoomedRegion shape(outline.source, zoom);
    TZoom &made = outline.zooms.emplace_back();
    made.shape = std::move(shape);
    made.used = m_paints;
    return made;
}

template <typename Fn>
void TAreaPainter::forEachTile(const TZoom &zoom, const QRect &part, Fn fn)
{
    const QRect &bounds = zoom.shape.bounds();
    const QRect cells = part & bounds;
    if (bounds.isNull() || cells.isEmpty() || zoom.tiles.empty())
        return;
    const int firstRow = (cells.top() - bounds.top()) / kBandRows, lastRow = (cells.bottom() - bounds.top()) / kBandRows;
    const int firstColumn = (cells.left() - bounds.left()) / kTileColumns,
              lastColumn = (cells.right() - bounds.left()) / kTileColumns;
    for (int i = firstRow; i <= lastRow; ++i) {
        for (int j = firstColumn; j <= lastColumn; ++j) {
            const auto found = zoom.tiles.find(TileKey(i, j));
            if (found != zoom.tiles.end())
                fn(*found->second);
        }
    }
}

namespace {

// An area whose rectangles are at least this many to a block of its pixels has its
// pixels kept as bits: a row of its pixels is then fewer words than rectangles.
constexpr std::size_t kGrainyRectangles = std::size_t(TAreaPixels::kRows) * TAreaPixels::kColumns / 256;

bool grainy(const QRegion &region)
{
    const QRect bounds = region.boundingRect();
    const double blocks = double(bounds.width()) * double(bounds.height())
                          / (double(TAreaPixels::kRows) * TAreaPixels::kColumns);
    return double(region.rectCount()) >= blocks * double(kGrainyRectangles);
}

} // namespace

void TAreaPainter::bring(TOutline &outline, TZoom &zoom, const QRect &part)
{
    const QRect &bounds = zoom.shape.bounds();
    const QRect cells = part & bounds;
    if (bounds.isNull() || cells.isEmpty())
        return;
    const int firstRow = (cells.top() - bounds.top()) / kBandRows, lastRow = (cells.bottom() - bounds.top()) / kBandRows;
    const int firstColumn = (cells.left() - bounds.left()) / kTileColumns,
              lastColumn = (cells.right() - bounds.left()) / kTileColumns;
    for (int i = firstRow; i <= lastRow; ++i) {
        for (int j = firstColumn; j <= lastColumn;) {
            const auto kept = zoom.tiles.find(TileKey(i, j));
            if (kept != zoom.tiles.end()) {
                kept->second->used = m_paints;
                ++j;
                continue;
            }
            // The tiles missing from here on in this row, made together.
            int last = j;
            while (last < lastColumn && !zoom.tiles.contains(TileKey(i, last + 1)))
                ++last;
            const QRect cells(bounds.left() + j * kTileColumns, bounds.top() + i * kBandRows,
                              (last - j + 1) * kTileColumns, kBandRows);
            // From 100 % up the rows laid out hold the picture rows the tiles show
            // whole: made once as the area's pixels, they serve every zoom after.
            const TAreaPixels *pixels = nullptr;
            if (zoom.shape.zoom() >= 100 && grainy(outline.source)) {
                m_bytes += outline.pixels.make(zoom.shape.pictureSeen(cells), m_paints);
                pixels = &outline.pixels;
            }
            std::vector<TAreaOutline> frames = zoom.shape.outlines(cells, kTileColumns, pixels);
            for (TAreaOutline &frame : frames) {
                auto tile = std::make_unique<TTile>();
                tile->frame = std::move(frame);
                tile->starts.assign(std::size_t(std::max(0, tile->frame.bounds().height())), {});
                // With the map's node and bucket.
                tile->bytes = sizeof(TTile) + 4 * sizeof(void *) + tile->frame.memoryBytes()
                              + tile->starts.capacity() * sizeof(TRowStart);
                tile->used = m_paints;
                m_bytes += tile->bytes;
                zoom.tiles.emplace(TileKey(i, j++), std::move(tile));
            }
            j = last + 1;
        }
    }
}

void TAreaPainter::forget(const TZoom &zoom) noexcept
{
    for (const auto &[key, tile] : zoom.tiles)
        m_bytes -= tile->bytes;
}

void TAreaPainter::forget(const TOutline &outline) noexcept
{
    for (const TZoom &zoom : outline.zooms)
        forget(zoom);
    m_bytes -= outline.pixels.memoryBytes();
}

void TAreaPainter::trim()
{
    if (m_bytes <= m_memoryLimit)
        return;
    // A tile of a zoom's frame, or a block of an area's pixels (zoom none).
    struct TKept
    {
        TOutline *outline;
        TZoom *zoom;
        std::uint64_t key;
        std::uint64_t used;
    };
    std::vector<TKept> kept;
    for (std::vector<TOutline> *outlines : {&m_outlines, &m_gone}) {
        for (TOutline &outline : *outlines) {
            for (TZoom &zoom : outline.zooms) {
                for (const auto &[key, tile] : zoom.tiles) {
                    if (tile->used != m_paints)
                        kept.push_back({&outline, &zoom, key, tile->used});
                }
            }
            outline.pixels.forEachBlock([&](TAreaPixels::Key key, std::uint64_t used) {
                if (used != m_paints)
                    kept.push_back({&outline, nullptr, key, used});
            });
        }
    }
    std::sort(kept.begin(), kept.end(), [](const TKept &a, const TKept &b) { return a.used < b.used; });
    for (const TKept &item : kept) {
        if (m_bytes <= m_memoryLimit)
            break;
        if (!item.zoom) {
            m_bytes -= item.outline->pixels.drop(item.key);
            continue;
        }
        const auto found = item.zoom->tiles.find(item.key);
        m_bytes -= found->second->bytes;
        item.zoom->tiles.erase(found);
    }
}

void TAreaPainter::Clear()
{
    m_outlines.clear();
    m_gone.clear();
    m_bytes = 0;
}

void TAreaPainter::ForgetFrames()
{
    for (std::vector<TOutline> *outlines : {&m_outlines, &m_gone}) {
        for (TOutline &outline : *outlines) {
            for (const TZoom &zoom : outline.zooms)
                forget(zoom);
            outline.zooms.clear();
        }
    }
}

std::size_t TAreaPainter::memoryBytes() const noexcept
{
    std::size_t bytes = m_bytes;
    for (const std::vector<TOutline> *outlines : {&m_outlines, &m_gone}) {
        for (const TOutline &outline : *outlines)
            bytes += sizeof(outline) + outline.zooms.capacity() * sizeof(TZoom);
    }
    return bytes;
}

const QRgb *TAreaPainter::patternLine(bool selected, int length)
{
    std::vector<QRgb> &line = m_patternLines[selected ? 1 : 0];
    if (line.size() < std::size_t(length)) {
        const auto *first = reinterpret_cast<const QRgb *>(m_bitmaps[selected ? 1 : 0].constScanLine(0));
        line.resize(std::size_t(length));
        for (std::size_t i = 0; i < line.size(); ++i)
            line[i] = first[i % kBrushSize];
    }
    return line.data();
}

void TAreaPainter::frameWithBrush(QPainter &canvas, const TZoom &zoom, bool selected, const QRect &exposed,
                                  int offsetX, int offsetY)
{
    m_rects.clear();
    const QRect within = exposed.translated(offsetX, offsetY);
    forEachTile(zoom, within, [&](const TTile &tile) {
        tile.frame.forEachRun(within, [&](int y, int left, int right) {
            m_rects.emplace_back(left - offsetX, y - offsetY, right - left + 1, 1);
        });
    });
    if (m_rects.empty())
        return;
    canvas.save();
    canvas.setPen(Qt::NoPen);
    canvas.setBrush(m_brushes[selected ? 1 : 0]);
    canvas.setBrushOrigin(0, 0);
    canvas.setCompositionMode(QPainter::CompositionMode_Source);
    fillRects(canvas, m_rects);
    canvas.restore();
}

namespace {

// Rows are handed to the writer this many at a time.
constexpr std::size_t kRowBatch = 64;

} // namespace

void TAreaPainter::frameInto(const TRasterTarget &target, TZoom &zoom, bool selected, const QRect &exposed,
                             int offsetX, int offsetY)
{
    // From workspace to image pixels.
    const int dx = target.origin.x() - offsetX, dy = target.origin.y() - offsetY;
    const QRect shown = exposed.translated(target.origin);
    const QRect &bounds = zoom.shape.bounds();
    for (const QRect &allowed : target.clip) {
        const QRect part = (shown & allowed).translated(-dx, -dy) & bounds;
        // Made for the exposed part by BeginPaint.
        forEachTile(zoom, part, [&](TTile &tile) {
            tileInto(target, tile, selected, part & tile.frame.bounds(), dx, dy);
        });
    }
}

void TAreaPainter::tileInto(const TRasterTarget &target, TTile &tile, bool selected, const QRect &part, int dx,
                            int dy)
{
    if (part.isEmpty())
        return;
    const TAreaOutline &frame = tile.frame;
    const int origin = frame.bounds().left();
    std::array<TFrameRow, kRowBatch> batch;
    const int first = part.left() - origin, last = part.right() - origin;
    TFrameRows w{};
    w.rows = batch.data();
    w.firstWord = std::uint32_t(first >> 6);
    w.lastWord = std::uint32_t(last >> 6);
    w.head = ~std::uint64_t(0) << (first & 63);
    w.tail = ~std::uint64_t(0) >> (63 - (last & 63));
    const int windowLeft = origin + int(w.firstWord) * 64; // workspace
    const QRgb *pattern = patternLine(selected, int(w.lastWord - w.firstWord + 1) * 64 + kBrushSize);
    // The brush is laid from the painter's origin; along a row the stripes repeat
    // every 100 pixels, one pixel further on with each row down.
    int phase = wrap(windowLeft + dx - target.origin.x() + part.top() + dy - target.origin.y(), kBrushSize);
    for (int y = part.top(); y <= part.bottom(); ++y, phase = phase == kBrushSize - 1 ? 0 : phase + 1) {
        const TAreaOutline::TWords words = frame.row(y);
        TRowStart &start = tile.starts[std::size_t(y - frame.bounds().top())];
        if (start.word != w.firstWord)
            start = {w.firstWord, std::uint32_t(std::lower_bound(words.index, words.index + words.count, w.firstWord)
                                                - words.index)};
        if (start.offset >= words.count)
            continue;
        // Only the pixels of set bits are written, all inside `part`.
        batch[w.rowCount++] = {target.line(y + dy) + (windowLeft + dx), pattern + phase,
                               words.index + start.offset, words.bits + start.offset, words.count - start.offset};
        if (w.rowCount == batch.size()) {
            WriteFrameRows(w);
            w.rowCount = 0;
        }
    }
    if (w.rowCount > 0)
        WriteFrameRows(w);
}

void TAreaPainter::PaintAreas(QPainter &canvas, TQORAreas &areas, TPictureHost::TEditMode mode,
                              const QRect &exposed, double zoom, int offsetX, int offsetY,
                              const TAreaPaintOptions &options)
{
    BeginPaint(canvas, areas, mode, exposed, zoom, offsetX, offsetY, options);
    PaintStrip(canvas, exposed);
    EndPaint();
}

void TAreaPainter::BeginPaint(QPainter &canvas, TQORAreas &areas, TPictureHost::TEditMode mode,
                              const QRect &exposed, double zoom, int offsetX, int offsetY,
                              const TAreaPaintOptions &options)
{
    EndPaint();
    if (mode == TPictureHost::emOriginal)
        return;
    m_paint.mode = mode;
    m_paint.exposed = exposed;
    m_paint.offset = QPoint(offsetX, offsetY);
    m_paint.options = options;
    m_paint.target = RasterTargetOf(canvas);
    ++m_paints;
    const QRect shown = exposed.translated(offsetX, offsetY); // workspace
    std::size_t slot = 0;
    for (qsizetype i = 0; i < areas.Count(); ++i) {
        TQORArea &area = areas.GetItem(i);
        if (area.GetRectangles().Count() == 0 || (mode == TPictureHost::emPrepare && !area.GetVisible()))
            continue;
        TOutline &outline = outlineAt(slot, area);
        TZoom &frame = zoomOf(outline, zoom);
        // Inclusive, in client pixels.
        const QRect box = frame.shape.bounds().translated(-offsetX, -offsetY);
        // Only the frames' parts in view are made.
        if (mode == TPictureHost::emPrepare && box.intersects(exposed))
            bring(outline, frame, shown);
        // A name may stand out of its box; only areas that show something are kept.
        if (options.showLabels || box.adjusted(0, 0, 1, 1).intersects(exposed))
            m_paint.items.push_back({&area, &frame, box});
        ++slot;
    }
    // Frames of the areas that are gone, or hidden, are kept for a few of them, the
    // latest first, for as long as the bound lets them.
    for (auto gone = m_outlines.begin() + std::ptrdiff_t(slot); gone != m_outlines.end(); ++gone)
        m_gone.insert(m_gone.begin(), std::move(*gone));
    m_outlines.erase(m_outlines.begin() + std::ptrdiff_t(slot), m_outlines.end());
    while (m_gone.size() > kKeptGone) {
        forget(m_gone.back());
        m_gone.pop_back();
    }
    trim();
    m_paint.active = true;
}

void TAreaPainter::PaintStrip(QPainter &canvas, const QRect &strip)
{
    if (!m_paint.active)
        return;
    const QRect part = strip & m_paint.exposed;
    if (part.isEmpty())
        return;
    const TRasterTarget *target = m_paint.target ? &*m_paint.target : nullptr;
    for (const TPaintItem &item : m_paint.items)
        drawItem(*item.area, *item.zoom, item.box, canvas, target, m_paint.mode, part, m_paint.offset,
                 m_paint.options);
}

void TAreaPainter::EndPaint()
{
    if (!m_paint.active)
        return;
    m_paint.active = false;
    m_paint.target.reset();
    m_paint.items.clear(); // its memory is kept for the next paint
}

void TAreaPainter::drawItem(TQORArea &area, TZoom &zoom, const QRect &box, QPainter &canvas,
                            const TRasterTarget *target, TPictureHost::TEditMode mode, const QRect &exposed,
                            QPoint offset, const TAreaPaintOptions &options)
{
    const int offsetX = offset.x(), offsetY = offset.y();
    if (mode == TPictureHost::emPrepare && box.intersects(exposed)) {
        if (target)
            frameInto(*target, zoom, area.GetSelected(), exposed, offsetX, offsetY);
        else
            frameWithBrush(canvas, zoom, area.GetSelected(), exposed, offsetX, offsetY);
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
