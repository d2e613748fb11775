/*
 * Builds tool cursors and icons by stroking vector outlines into small transparent pixmaps.
 * shapePath is the single source of the outlines and scales each shape into whatever box it is
 * given. The same geometry therefore serves the 10 x 8 cursor inset, the 16 x 16 zoom lens box and
 * the 12 x 11 icon box. toolCursor checks an id against Qt's own shapes first, then the two zoom
 * lenses, then the kCursors table, and builds each pixmap cursor once into a static hash. Icons
 * are painted anew on every call.
 */
#include "ToolCursors.h"

#include "BaseDrawingTool.h"

#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace ToolCursors {
namespace {

enum class Shape { Rectangle, Ellipse, Polygon, Freehand, Wand, ZoomIn, ZoomOut, Hand, Move };
enum class Sign { None, Plus, Minus };

// The outline of a marking shape inside `box`.
QPainterPath shapePath(Shape shape, const QRectF &box)
{
    QPainterPath path;
    // Every point is a fraction of box, except the Move arrow heads and the zoom sign, which have
    // fixed pixel sizes.
    switch (shape) {
    case Shape::Rectangle:
        path.addRect(box);
        break;
    case Shape::Ellipse:
        path.addEllipse(box);
        break;
    case Shape::Polygon:
        // Four corners starting near the top-left and going clockwise; in the 10 x 8 cursor box at
        // (13.5, 13.5) the first is (15.5, 13.5).
        path.moveTo(box.left() + box.width() * 0.2, box.top());
        path.lineTo(box.right(), box.top() + box.height() * 0.35);
        path.lineTo(box.left() + box.width() * 0.7, box.bottom());
        path.lineTo(box.left(), box.top() + box.height() * 0.7);
        path.closeSubpath();
        break;
    case Shape::Freehand:
        path.moveTo(box.left() + box.width() * 0.5, box.bottom());
        // Control points lie up to a fifth of the box outside it, so the open curve can bulge past
        // the box edge.
        path.cubicTo(box.left() - box.width() * 0.2, box.bottom() - box.height() * 0.2,
                     box.left(), box.top(), box.left() + box.width() * 0.6, box.top());
        path.cubicTo(box.right() + box.width() * 0.2, box.top(), box.right(), box.top() + box.height() * 0.6,
                     box.left() + box.width() * 0.45, box.top() + box.height() * 0.7);
        break;
    case Shape::Wand:
        // A stick with a star at its tip.
        path.moveTo(box.right(), box.bottom());
        path.lineTo(box.left() + box.width() * 0.4, box.top() + box.height() * 0.4);
        path.moveTo(box.left(), box.top() + box.height() * 0.2);
        path.lineTo(box.left() + box.width() * 0.4, box.top());
        path.moveTo(box.left(), box.top());
        path.lineTo(box.left() + box.width() * 0.3, box.top() + box.height() * 0.3);
        break;
    case Shape::Hand: {
        // An open hand: four fingers standing on the palm, the thumb out to the left.
        const qreal palmTop = box.top() + box.height() * 0.5;
        // The fingers share the right 80% of the box. In a 12-wide icon box at x 1.5, each slot is
        // 2.4 wide and the first finger stands at x 5.1.
        const qreal fingerWidth = box.width() * 0.8 / 4;
        for (int finger = 0; finger < 4; ++finger) {
            const qreal x = box.left() + box.width() * 0.2 + finger * fingerWidth + fingerWidth / 2;
            // The middle fingers are the longest.
            const qreal top = box.top() + (finger == 1 || finger == 2 ? 0 : box.height() * 0.15);
            path.moveTo(x, palmTop);
            path.lineTo(x, top);
        }
        path.moveTo(box.left() + box.width() * 0.2, palmTop + box.height() * 0.1);
        path.lineTo(box.left(), box.top() + box.height() * 0.3);
        // The palm runs from the thumb's root to the box's bottom-right corner, with corners
        // rounded by 2 pixels.
        path.addRoundedRect(QRectF(QPointF(box.left() + box.width() * 0.2, palmTop), box.bottomRight()), 2, 2);
        break;
    }
    case Shape::Move: {
        // Arrows to the four sides from the centre.
        const QPointF c = box.center();
        // The arrow heads are 2.5 pixels whatever the box size.
        const qreal head = 2.5;
        path.moveTo(box.left(), c.y());
        path.lineTo(box.right(), c.y());
        path.moveTo(c.x(), box.top());
        path.lineTo(c.x(), box.bottom());
        path.moveTo(box.left() + head, c.y() - head);
        path.lineTo(box.left(), c.y());
        path.lineTo(box.left() + head, c.y() + head);
        path.moveTo(box.right() - head, c.y() - head);
        path.lineTo(box.right(), c.y());
        path.lineTo(box.right() - head, c.y() + head);
        path.moveTo(c.x() - head, box.top() + head);
        path.lineTo(c.x(), box.top());
        path.lineTo(c.x() + head, box.top() + head);
        path.moveTo(c.x() - head, box.bottom() - head);
        path.lineTo(c.x(), box.bottom());
        path.lineTo(c.x() + head, box.bottom() - head);
        break;
    }
    case Shape::ZoomIn:
    case Shape::ZoomOut: {
        // A lens with its handle; the sign inside.
        const QRectF lens(box.left(), box.top(), box.width() * 0.7, box.width() * 0.7);
        path.addEllipse(lens);
        path.moveTo(lens.right() - 1, lens.bottom() - 1);
        // The handle ends as far below box.top() as box.right() is from box.left(), a 45-degree
        // line in a square box. For the 16 x 16 lens box at (1.5, 1.5), it ends at (17.5, 17.5).
        path.lineTo(box.right(), box.right() - box.left() + box.top());
        const QPointF c = lens.center();
        // The minus bar is 4 pixels wide; ZoomIn adds the vertical bar to make a plus.
        path.moveTo(c.x() - 2, c.y());
        path.lineTo(c.x() + 2, c.y());
        if (shape == Shape::ZoomIn) {
            path.moveTo(c.x(), c.y() - 2);
            path.lineTo(c.x(), c.y() + 2);
        }
        break;
    }
    }
    return path;
}

// A line drawn black over a white halo, so it shows on light and dark pictures alike.
void haloStroke(QPainter &p, const QPainterPath &path)
{
    p.setBrush(Qt::NoBrush);
    // The 3-pixel white pass goes first so the 1-pixel black pass lands on its middle; in the
    // other order the white would cover the black line.
    p.setPen(QPen(Qt::white, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(path);
    p.setPen(QPen(Qt::black, 1, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    p.drawPath(path);
}

// 32 x 32: a cross hair with its hot spot at (7, 7), the shape below right of it and
// the sign of the combine mode beside the shape.
QCursor makeSelectionCursor(Shape shape, Sign sign)
{
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    QPainterPath cross;
    // Coordinates at .5 centre the 1-pixel lines on pixel rows and columns. The arms stop at 5.5
    // and restart at 9.5, leaving the pixels around the hot spot clear.
    cross.moveTo(7.5, 0.5);
    cross.lineTo(7.5, 5.5);
    cross.moveTo(7.5, 9.5);
    cross.lineTo(7.5, 14.5);
    cross.moveTo(0.5, 7.5);
    cross.lineTo(5.5, 7.5);
    cross.moveTo(9.5, 7.5);
    cross.lineTo(14.5, 7.5);
    haloStroke(p, cross);

    // Only the curved shapes are antialiased; the straight ones stay crisp on whole pixels.
    p.setRenderHint(QPainter::Antialiasing, shape == Shape::Ellipse || shape == Shape::Freehand);
    haloStroke(p, shapePath(shape, QRectF(13.5, 13.5, 10, 8)));
    p.setRenderHint(QPainter::Antialiasing, false);

    if (sign != Sign::None) {
        QPainterPath mark;
        // The sign sits in the bottom-right corner, centred on (27.5, 27.5), with 6-pixel bars.
        mark.moveTo(24.5, 27.5);
        mark.lineTo(30.5, 27.5);
        if (sign == Sign::Plus) {
            mark.moveTo(27.5, 24.5);
            mark.lineTo(27.5, 30.5);
        }
        haloStroke(p, mark);
    }
    p.end();
    return QCursor(pixmap, 7, 7);
}

struct CursorEntry
{
    int id;
    Shape shape;
    Sign sign;
};

// Maps each selection cursor id to its shape and sign. toolCursor handles the Qt shapes and lenses
// before this table, and gives any other id missing here the arrow.
constexpr CursorEntry kCursors[] = {
    {crRectSelection, Shape::Rectangle, Sign::None},
    {crEllipseSelection, Shape::Ellipse, Sign::None},
    {crFreehandSelection, Shape::Freehand, Sign::None},
    {crPolygonSelection, Shape::Polygon, Sign::None},
    {crRectSelectionAdd, Shape::Rectangle, Sign::Plus},
    {crRectSelectionSubtract, Shape::Rectangle, Sign::Minus},
    {crEllipseSelectionAdd, Shape::Ellipse, Sign::Plus},
    {crEllipseSelectionSubtract, Shape::Ellipse, Sign::Minus},
    {crPolygonSelectionAdd, Shape::Polygon, Sign::Plus},
    {crPolygonSelectionSubtract, Shape::Polygon, Sign::Minus},
    {crFreehandSelectionAdd, Shape::Freehand, Sign::Plus},
    {crFreehandSelectionSubtract, Shape::Freehand, Sign::Minus},
    {crMagicWand, Shape::Wand, Sign::None},
    {crMagicWandAdd, Shape::Wand, Sign::Plus},
    {crMagicWandSubtract, Shape::Wand, Sign::Minus},
};

// A lens whose centre is the hot spot.
QCursor makeZoomCursor(Shape shape)
{
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    // The lens box at (1.5, 1.5) gives an 11.2-pixel lens centred near (7.1, 7.1), which the hot
    // spot (7, 7) matches.
    p.setRenderHint(QPainter::Antialiasing);
    haloStroke(p, shapePath(shape, QRectF(1.5, 1.5, 16, 16)));
    p.end();
    return QCursor(pixmap, 7, 7);
}

// The cursors Qt draws itself.
bool standardCursor(int id, Qt::CursorShape &shape) noexcept
{
    // shape is written only when true is returned.
    switch (id) {
    case crHand:
        shape = Qt::OpenHandCursor;
        return true;
    case crHandGrab:
        shape = Qt::ClosedHandCursor;
        return true;
    case crMove:
        shape = Qt::SizeAllCursor;
        return true;
    case crDropper:
        shape = Qt::CrossCursor;
        return true;
    default:
        return false;
    }
}

const CursorEntry *findCursor(int id) noexcept
{
    // Linear scan of the fifteen entries; the first matching id wins.
    for (const CursorEntry &entry : kCursors) {
        if (entry.id == id)
            return &entry;
    }
    return nullptr;
}

QIcon shapeIcon(Shape shape)
{
    // Not cached: each call paints a fresh 16 x 16 pixmap.
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing, shape == Shape::Ellipse || shape == Shape::Freehand);
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(Qt::NoBrush);
    p.drawPath(shapePath(shape, QRectF(1.5, 2.5, 12, 11)));
    p.end();
    return QIcon(pixmap);
}

} // namespace

bool isToolCursor(int id) noexcept
{
    // shape is only scratch; all that matters here is whether the id is known.
    Qt::CursorShape shape;
    return findCursor(id) != nullptr || standardCursor(id, shape) || id == crZoomIn || id == crZoomOut;
}

QCursor toolCursor(int id)
{
    Qt::CursorShape standard;
    // Qt's own shapes need no pixmap and are returned without caching.
    if (standardCursor(id, standard))
        return QCursor(standard);
    if (id == crZoomIn || id == crZoomOut) {
        // A cache separate from the selection one; each lens is drawn on its first request.
        static QHash<int, QCursor> lenses;
        auto it = lenses.find(id);
        if (it == lenses.end())
            it = lenses.insert(id, makeZoomCursor(id == crZoomIn ? Shape::ZoomIn : Shape::ZoomOut));
        return *it;
    }
    const CursorEntry *entry = findCursor(id);
    if (!entry)
        return QCursor(Qt::ArrowCursor);
    // Pixmap cursors are made once, on the GUI thread, on first use.
    static QHash<int, QCursor> cache;
    auto it = cache.find(id);
    if (it == cache.end())
        it = cache.insert(id, makeSelectionCursor(entry->shape, entry->sign));
    return *it;
}

QIcon toolGlyph(int toolIndex)
{
    switch (toolIndex) {
    case tiRectangle:
        return shapeIcon(Shape::Rectangle);
    case tiEllipse:
        return shapeIcon(Shape::Ellipse);
    case tiPolygon:
        return shapeIcon(Shape::Polygon);
    case tiFreehand:
        return shapeIcon(Shape::Freehand);
    case tiMagicWand:
        return shapeIcon(Shape::Wand);
    case tiZoomIn:
        return shapeIcon(Shape::ZoomIn);
    case tiZoomOut:
        return shapeIcon(Shape::ZoomOut);
    case tiHand:
        return shapeIcon(Shape::Hand);
    case tiMove:
        return shapeIcon(Shape::Move);
    default:
        // Indices with no glyph give a null icon.
        return QIcon();
    }
}

QIcon combineModeGlyph(int mode)
{
    // Two overlapping squares; the part that the mode leaves selected is filled.
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    // back covers pixels 1..9 and front covers 6..14, so they overlap in the 4 x 4 square 6..9.
    const QRect back(1, 1, 9, 9), front(6, 6, 9, 9);
    const QColor fill(70, 110, 190);
    QRegion filled;
    // Cases 0 to 3 follow the order of scmNew, scmAdd, scmSubtract and scmIntersect; any other
    // value fills nothing.
    switch (mode) {
    case 0:
        filled = QRegion(front);
        break;
    case 1:
        filled = QRegion(back).united(QRegion(front));
        break;
    case 2:
        filled = QRegion(back).subtracted(QRegion(front));
        break;
    case 3:
        filled = QRegion(back).intersected(QRegion(front));
        break;
    default:
        break;
    }
    // A QRegion iterates as its rectangles, so the subtracted L shape is filled piece by piece.
    for (const QRect &r : filled)
        p.fillRect(r, fill);
    p.setPen(Qt::black);
    p.setBrush(Qt::NoBrush);
    // Mode 0 draws no back square, since the new selection stands alone. The -1 adjustment keeps
    // each outline on the 9 x 9 pixels of its square, because drawRect strokes one pixel past
    // right and bottom.
    if (mode != 0)
        p.drawRect(back.adjusted(0, 0, -1, -1));
    p.drawRect(front.adjusted(0, 0, -1, -1));
    p.end();
    return QIcon(pixmap);
}

} // namespace ToolCursors
