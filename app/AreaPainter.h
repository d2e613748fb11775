#pragma once

#include "AreaOutline.h"
#include "PictureHost.h"
#include "QORArea.h"
#include "RasterTarget.h"

#include <QBrush>
#include <QColor>
#include <QFont>
#include <QImage>
#include <QRegion>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

class QPainter;
class TQORAreas;

// The striped brush bitmaps that frame areas in Prepare mode: 100 x 100 pixels, a pixel
// (x, y) is black when (x + y) mod 10 < 4, else white (an unselected area) or
// red 255, green 16, blue 0 (the selected one).
QImage AreaBrushBitmap(bool selected);

// The outline of `box` (inclusive) with a dotted pen that inverts what it covers: three
// pixels on, three off, clockwise from the top-left corner; drawn twice it is gone.
// Nothing is drawn outside `clip` unless it is null.
void InvertDottedRectangle(QPainter &canvas, const QRect &box, const QRect &clip = QRect());

// What the user chose to see of the areas besides their frames.
struct TAreaPaintOptions
{
    bool showBounds = false;
    bool showLabels = false;
    QFont font;
    QColor fontColor = Qt::black;
};

// Draws the areas over the picture in the viewer's client pixels: striped frames in
// Prepare, dotted bounding boxes and centred names as the options say. The frame of an
// area is kept per zoom in workspace pixels, in tiles of rows and columns (outlines of
// bit rows) made when a paint first shows them: a new zoom costs the part in view, not
// the whole zoomed area nor the whole width of its rows. Frames are kept for the zooms
// shown lately, within a memory bound (the tiles least recently painted go first), and
// dropped when the area's rectangles change; every drawing is limited to the exposed
// rectangle, so a paint costs what it shows, not what the areas hold.
class TAreaPainter
{
public:
    TAreaPainter();

    // Every area that has rectangles, in order; nothing in Original.
    void PaintAreas(QPainter &canvas, TQORAreas &areas, TPictureHost::TEditMode mode, const QRect &exposed,
                    double zoom, int offsetX, int offsetY, const TAreaPaintOptions &options);
    // PaintAreas in parts, for a view that draws its picture in strips: BeginPaint once
    // for the exposed rectangle (with the painter as it stays until EndPaint), PaintStrip
    // for each strip of it right after the strip's picture is drawn, while its pixels
    // are still in the processor's cache, EndPaint after the last. Every drawing sets a
    // pixel from its place and its own colour alone, so strips that cover the exposed
    // rectangle once give what one PaintAreas gives.
    void BeginPaint(QPainter &canvas, TQORAreas &areas, TPictureHost::TEditMode mode, const QRect &exposed,
                    double zoom, int offsetX, int offsetY, const TAreaPaintOptions &options);
    void PaintStrip(QPainter &canvas, const QRect &strip);
    void EndPaint();
    // The pixels of `region` that have a horizontal or vertical neighbour outside it.
    static QRegion FrameRegion(const QRegion &region);

    // Drops every kept frame, and what was learnt of the areas' pixels.
    void Clear();
    // Drops the kept frames at every zoom, keeping what was learnt of the areas' pixels
    // (made while any zoom was shown, for every zoom shown after it).
    void ForgetFrames();
    // What the kept frames hold, in bytes.
    std::size_t memoryBytes() const noexcept;
    // The most the kept frames may hold; the tiles a paint draws are kept beyond it.
    void SetMemoryLimit(std::size_t bytes) noexcept { m_memoryLimit = bytes; }
    std::size_t memoryLimit() const noexcept { return m_memoryLimit; }
    // Rows and columns per tile of a kept frame.
    static constexpr int kBandRows = 128;
    static constexpr int kTileColumns = 512;

private:
    // Where a row's words in view start, for the view's first word: the last paint's
    // answer, kept so that painting the same place again does not search each row's
    // words (read from memory the picture has pushed out of the cache) once more.
    struct TRowStart
    {
        std::uint32_t word = ~std::uint32_t(0);
        std::uint32_t offset = 0;
    };
    // A tile of kBandRows rows and kTileColumns columns of an area's frame at one zoom.
    struct TTile
    {
        TAreaOutline frame; // workspace pixels
        std::vector<TRowStart> starts; // per row of the frame's bounds
        std::uint64_t used = 0; // the last paint that drew it
        std::size_t bytes = 0;
    };
    // An area's frame at one zoom: its tiles as far as paints have shown them, by
    // TileKey of their row and column, counted from the top-left of shape.bounds().
    struct TZoom
    {
        TZoomedRegion shape;
        std::unordered_map<std::uint64_t, std::unique_ptr<TTile>> tiles;
        std::uint64_t used = 0;
    };
    static std::uint64_t TileKey(int row, int column) noexcept
    {
        return (std::uint64_t(std::uint32_t(row)) << 32) | std::uint32_t(column);
    }
    struct TOutline
    {
        TQORArea::Id id{};
        QRegion source; // the area's region the frames were made of
        std::vector<TZoom> zooms;
        // Its pixels as far as paints from 100 % up have shown them, for a grainy
        // area: the frames of a new zoom read them rather than its many rectangles.
        TAreaPixels pixels;
    };
    // An area one paint draws; `box` is its frame's bounds in client pixels, inclusive.
    struct TPaintItem
    {
        TQORArea *area = nullptr;
        TZoom *zoom = nullptr; // its frame at the paint's zoom
        QRect box;
    };
    // What BeginPaint found, for the strips.
    struct TPaint
    {
        bool active = false;
        TPictureHost::TEditMode mode = TPictureHost::emOriginal;
        QRect exposed;
        QPoint offset;
        TAreaPaintOptions options;
        std::optional<TRasterTarget> target;
        std::vector<TPaintItem> items;
    };

    // The area's outline, made of its region as it is now, kept at `slot`, the area's
    // place among those a paint draws: a paint meets the outlines in the order it kept
    // them, without a search, while the areas stay as they were.
    TOutline &outlineAt(std::size_t slot, TQORArea &area);
    // The kept outline of an area gone or hidden that `area` is, or whose region it has.
    std::vector<TOutline>::iterator goneLike(const TQORArea &area);
    // The outline's frame at `zoom`, made (without its tiles) when it is new.
    TZoom &zoomOf(TOutline &outline, double zoom);
    // The tiles of `part` (workspace) made, and marked used by this paint.
    void bring(TOutline &outline, TZoom &zoom, const QRect &part);
    // Calls fn(tile) for each tile of `part` (workspace) that is made.
    template <typename Fn>
    static void forEachTile(const TZoom &zoom, const QRect &part, Fn fn);
    // Drops the tiles painted least lately until the kept frames are within the bound;
    // never one this paint draws.
    void trim();
    void forget(const TZoom &zoom) noexcept;
    void forget(const TOutline &outline) noexcept;
    // The area's frame, box and name inside `exposed`, setting the pixels of `target`
    // itself when there is one.
    void drawItem(TQORArea &area, TZoom &zoom, const QRect &box, QPainter &canvas, const TRasterTarget *target,
                  TPictureHost::TEditMode mode, const QRect &exposed, QPoint offset,
                  const TAreaPaintOptions &options);
    // The frame (workspace pixels) inside `exposed` (client pixels), with the painter's
    // brush fills or straight into the pixels of the painter's picture.
    void frameWithBrush(QPainter &canvas, const TZoom &zoom, bool selected, const QRect &exposed, int offsetX,
                        int offsetY);
    void frameInto(const TRasterTarget &target, TZoom &zoom, bool selected, const QRect &exposed, int offsetX,
                   int offsetY);
    void tileInto(const TRasterTarget &target, TTile &tile, bool selected, const QRect &part, int dx, int dy);
    // At least `length` pixels of the brush's first row repeated: pixel i is the brush's
    // pixel (i mod 100, 0).
    const QRgb *patternLine(bool selected, int length);

    QImage m_bitmaps[2];
    QBrush m_brushes[2];
    std::vector<QRgb> m_patternLines[2];
    std::vector<QRect> m_rects; // a frame's rectangles, kept to spare an allocation per paint
    std::vector<TOutline> m_outlines; // in the order of the last paint's areas
    std::vector<TOutline> m_gone; // of areas gone or hidden since, the latest first
    TPaint m_paint;
    std::uint64_t m_paints = 0; // paints begun
    std::size_t m_bytes = 0; // what the tiles hold
    std::size_t m_memoryLimit = std::size_t(128) << 20;
};
