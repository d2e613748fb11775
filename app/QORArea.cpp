/*
 * Holds one area's name, colour code, flags and rectangles, and keeps regions built from the
 * rectangles as caches that every shape setter drops. region() builds the union clipped to the
 * owner's picture size on demand and records whether clipping cut anything; shape() gives the
 * unclipped union from what is kept. Prepared and CalcDisplayRgn keep recolouring data and the
 * zoomed outline in turn. Setters that change a value report through areaChanged, and shape
 * setters through shapeChanged, so the collection can restart preparing ahead.
 */
#include "QORArea.h"

#include "AlphaChannel.h"
#include "CheckedNumeric.h"
#include "ColorManager.h"
#include "Exception.h"
#include "LargeBuffer.h"
#include "PreparedArea.h"
#include "QORAreas.h"
#include "Regions.h"

#include <algorithm>
#include <cmath>
#include <vector>

TQORArea::TQORArea(TQORAreas *owner, Id id)
    : m_owner(owner)
    , m_id(id)
{
}

void TQORArea::changed()
{
    // An area without an owner changes silently.
    if (m_owner)
        emit m_owner->areaChanged(m_id);
}

void TQORArea::SetChannelName(const QString &name)
{
    // Equal values return early, so setting the same name twice emits nothing.
    if (name == m_channelName)
        return;
    m_channelName = name;
    changed();
}

void TQORArea::SetComments(const QString &comments)
{
    if (comments == m_comments)
        return;
    m_comments = comments;
    changed();
}

void TQORArea::SetSphereID(std::int32_t id)
{
    if (id == m_sphereID)
        return;
    m_sphereID = id;
    changed();
}

void TQORArea::SetSelected(bool selected)
{
    if (selected == m_selected)
        return;
    m_selected = selected;
    // The owner's selection list is updated before areaChanged is emitted, so handlers of that
    // signal already see it.
    if (m_owner)
        m_owner->selectionChanged(*this);
    changed();
}

void TQORArea::SetLocked(bool locked)
{
    if (locked == m_locked)
        return;
    m_locked = locked;
    changed();
}

void TQORArea::SetQOR(const QString &code)
{
    if (code == m_qor)
        return;
    // A new code drops the material name kept for the previous colour.
    m_originalMaterialName.clear();
    m_qor = code;
    changed();
}

TColor TQORArea::GetColor() const noexcept
{
    if (m_qor.isEmpty())
        return clNone;
    // A code from an old document or a paste may not decode; the area then shows none
    // instead of failing every paint and list refresh.
    try {
        return TColorManager::QORtoTColor(m_qor, true);
    } catch (...) {
        return clNone;
    }
}

void TQORArea::SetColor(TColor color)
{
    // Compared with the decoded colour, not the code: a colour equal to what the code gives
    // changes nothing.
    if (color == GetColor())
        return;
    QString code;
    if (color != clNone)
        TColorManager::TColortoQOR(color, code, true);
    m_originalMaterialName.clear();
    m_qor = code;
    changed();
}

void TQORArea::SetRectangles(const TRectCollection &rectangles)
{
    FRectangles = rectangles;
    // Every cache was built from the old rectangles; each is rebuilt on its next use.
    m_region.reset();
    m_shape.reset();
    m_prepared.reset();
    if (m_owner)
        m_owner->shapeChanged();
}

void TQORArea::SetRectangles(const TRectCollection &rectangles, QRegion region)
{
    SetRectangles(rectangles);
    m_region = std::move(region);
    // Set after SetRectangles, whose resets would otherwise drop it. Whole stays false, so shape()
    // builds the full union from the list instead of trusting this region.
    m_regionWhole = false; // not known
}

void TQORArea::BuildArea(const QRegion &region, bool replace)
{
    if (replace) {
        // The rectangles are exactly the region's: it is kept instead of being built
        // again from a large list at the next paint.
        SetShape(TAreaShape::OfRegion(region, pictureSize()));
        return;
    }
    // The present rectangles stay, so every cached region is stale and dropped.
    FRectangles.appendRegion(region);
    m_prepared.reset();
    m_region.reset();
    m_shape.reset();
    if (m_owner)
        m_owner->shapeChanged();
}

void TQORArea::SetShape(const TRectCollection &rectangles, const QRegion &shape)
{
    SetShape(TAreaShape::Of(rectangles, shape, pictureSize()));
}

QSize TQORArea::pictureSize() const
{
    return m_owner ? m_owner->PictureSize() : QSize();
}

TAreaShape TAreaShape::Of(TRectCollection rects, const QRegion &whole, const QSize &picture)
{
    TAreaShape shape;
    shape.rects = std::move(rects);
    const QRect inside(QPoint(0, 0), picture);
    // Whole when there is no size to clip to, nothing to clip, or the bounding box lies inside: in
    // a 100×100 picture, a union reaching x 120 keeps the clipped region and the full one apart.
    shape.regionWhole = picture.isEmpty() || whole.isEmpty() || inside.contains(whole.boundingRect());
    if (shape.regionWhole) {
        shape.region = whole;
    } else {
        shape.region = whole & inside;
        shape.whole = whole;
    }
    return shape;
}

TAreaShape TAreaShape::OfRegion(const QRegion &region, const QSize &picture)
{
    TRectCollection rects;
    rects.appendRegion(region);
    return Of(std::move(rects), region, picture);
}

TAreaShape TAreaShape::OfRects(TRectCollection rects, const QSize &picture)
{
    TAreaShape shape;
    bool clipped = false;
    // `whole` stays unset, so Whole() builds the full union from the rectangles when clipping cut
    // some.
    shape.region = rects.regionInside(picture, &clipped);
    shape.regionWhole = !clipped;
    shape.rects = std::move(rects);
    return shape;
}

QRegion TAreaShape::Whole() const
{
    if (region && regionWhole)
        return *region;
    return whole ? *whole : rects.toRegion();
}

TAreaShape TQORArea::Shape() const
{
    // When the region is whole it already is the full union, so m_shape is passed only otherwise.
    TAreaShape shape{FRectangles, m_region, m_region && m_regionWhole, std::nullopt};
    if (!shape.regionWhole)
        shape.whole = m_shape;
    return shape;
}

void TQORArea::SetShape(TAreaShape shape)
{
    FRectangles = std::move(shape.rects);
    m_region = std::move(shape.region);
    // A shape claiming whole but carrying no region is taken as not whole.
    m_regionWhole = m_region && shape.regionWhole;
    m_shape = m_regionWhole ? std::nullopt : std::move(shape.whole);
    m_prepared.reset();
    if (m_owner)
        m_owner->shapeChanged();
}

const QRegion &TQORArea::region() const
{
    // m_region and m_regionWhole are mutable so that const callers can fill the cache.
    if (!m_region) {
        bool clipped = false;
        m_region = FRectangles.regionInside(pictureSize(), &clipped);
        m_regionWhole = !clipped;
    }
    return *m_region;
}

QRegion TQORArea::shape() const
{
    const QRegion &kept = region();
    if (m_regionWhole)
        return kept;
    // The region was clipped: the kept full union if known, else built from the list on every
    // call.
    return m_shape ? *m_shape : FRectangles.toRegion();
}

std::optional<QRegion> TQORArea::GetAreaRegion() const
{
    // No rectangles gives none rather than an empty region, and Prepared then drops what it keeps.
    if (FRectangles.Count() == 0)
        return std::nullopt;
    return region();
}

std::shared_ptr<const TPreparedArea> TQORArea::Prepared(const QImage &original) const
{
    const std::optional<QRegion> area = GetAreaRegion();
    if (!area) {
        m_prepared.reset();
        return nullptr;
    }
    // Checked against the region and the picture themselves as well: a change that
    // reaches neither setter (a new picture of the same size) still rebuilds.
    if (!m_prepared || !m_prepared->isFor(*area, original)) {
        // Made ready ahead, or built now.
        std::shared_ptr<const TPreparedArea> ahead = m_owner ? m_owner->takeAhead(*this, *area, original) : nullptr;
        // takeAhead gives what the collection built in advance for this id, region and picture;
        // otherwise it is built here, on the calling thread.
        m_prepared = ahead ? std::move(ahead) : std::make_shared<const TPreparedArea>(*area, original);
    }
    return m_prepared;
}

void TQORArea::CalcDisplayRgn(int x, int y, double zoom)
{
    // Same offsets and zoom: the outline is already current.
    if (x == m_displayX && y == m_displayY && zoom == m_displayZoom)
        return;
    if (zoom != m_displayZoom) {
        const double scale = zoom * 0.01;
        // Zero, negative, NaN and infinite zooms throw before anything kept changes.
        if (!(scale > 0) || !std::isfinite(scale))
            throw Exception(QStringLiteral("Invalid zoom %1.").arg(zoom));
        if (scale == 1.0) {
            // Picture pixels are workspace pixels: the region itself, moved once.
            m_displayRegion = region().translated(-x, -y);
        } else {
            // Each rectangle's edges scaled and truncated, as picture-to-workspace
            // coordinates are everywhere; rectangles that shrink to nothing drop out.
            std::vector<QRect, tw::TLargeAllocator<QRect>> scaled;
            scaled.reserve(std::size_t(region().rectCount()));
            for (const QRect &r : region()) {
                const tw::ExclusiveRect e = tw::toExclusiveRect(r);
                const auto l = tw::checkedTrunc<int>(e.left * scale), t = tw::checkedTrunc<int>(e.top * scale);
                const auto rr = tw::checkedTrunc<int>(e.right * scale), b = tw::checkedTrunc<int>(e.bottom * scale);
                if (!l || !t || !rr || !b)
                    throw Exception(QStringLiteral("Invalid zoom %1.").arg(zoom));
                // At zoom 25 a one-pixel rectangle with exclusive edges 1 and 2 truncates to 0 and
                // 0 and is dropped.
                if (*rr > *l && *b > *t)
                    scaled.emplace_back(QPoint(*l, *t), QPoint(*rr - 1, *b - 1));
            }
            m_displayRegion =
                tw::regionFromRects(std::span<const QRect>(scaled.data(), scaled.size())).translated(-x, -y);
        }
        m_displayZoom = zoom;
    } else {
        // A scroll alone shifts the outline by the change of offsets: going from x 10 to 30 moves
        // it by -20.
        m_displayRegion.translate(m_displayX - x, m_displayY - y);
    }
    m_displayX = x;
    m_displayY = y;
}

void TQORArea::InvalidateArea() noexcept
{
    // A zoom of -1 equals no valid zoom, so the next call takes the rebuilding branch.
    m_displayX = -1;
    m_displayY = -1;
    m_displayZoom = -1.0;
}

void TQORArea::Assign(const TQORArea &source)
{
    if (&source == this)
        return;
    SetChannelName(source.GetChannelName());
    SetComments(source.GetComments());
    SetSphereID(source.GetSphereID());
    SetColor(source.GetColor());
    // Through SetSelected, so the owner's selection list follows; lock, visibility and original
    // material name are not taken from the source.
    SetSelected(source.GetSelected());
    SetRectangles(source.GetRectangles());
}

void TQORArea::Assign(const TAlphaChannel &source)
{
    SetChannelName(source.GetAlphaName());
    SetComments(source.GetComments());
    SetRectangles(source.GetRectangles());
    // The channel's colour is taken as a 32-bit TColor and stored as a code through SetColor.
    SetColor(TColor(std::int32_t(source.GetColor())));
    SetSphereID(source.GetSphereID());
}

void TQORArea::Assign(const TAlphaChannel &source, QRegion region)
{
    Assign(source);
    // As in the two-argument SetRectangles: the region given replaces the one Assign's
    // SetRectangles dropped.
    m_region = std::move(region);
    m_regionWhole = false; // not known
}
