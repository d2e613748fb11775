#pragma once

#include "Color.h"
#include "RectCollection.h"

#include <QRegion>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

class QImage;
class TAlphaChannel;
class TPreparedArea;
class TQORAreas;

// An area's rectangles with the regions made of them, as values that share their data:
// taken from an area and given to one at no cost, and worked on on any thread.
struct TAreaShape
{
    TRectCollection rects;
    // The union of the rectangles inside the picture; none when not made.
    std::optional<QRegion> region;
    // `region` holds every rectangle: none reaches outside the picture.
    bool regionWhole = false;
    // The union of every rectangle, when `region` is not that and it is known.
    std::optional<QRegion> whole;

    // The shape of the rectangles `rects` whose union is `whole`, in a picture of size
    // `picture` (an empty size keeps every rectangle). Any thread.
    static TAreaShape Of(TRectCollection rects, const QRegion &whole, const QSize &picture);
    // The shape whose rectangles are those of `region`. Any thread.
    static TAreaShape OfRegion(const QRegion &region, const QSize &picture);
    // The shape of the rectangles `rects`, with their region inside the picture made.
    // Any thread.
    static TAreaShape OfRects(TRectCollection rects, const QSize &picture);
    // The union of every rectangle, those reaching outside the picture too: a region
    // kept when there is one, built from the rectangles otherwise. Any thread.
    QRegion Whole() const;
};

// A surface marked on the open picture (a wall, a door, a roof): its name, the colour
// applied to it as a QOR Code, its material and its rectangles in picture pixels.
// Areas live in a TQORAreas, which gives each one an id that is never reused.
class TQORArea
{
public:
    using Id = std::uint64_t;

    TQORArea(const TQORArea &) = delete;
    TQORArea &operator=(const TQORArea &) = delete;

    // Unique within the collection for its whole life; undo and editors keep this,
    // never a pointer.
    Id id() const noexcept { return m_id; }
    // The collection the area belongs to.
    TQORAreas *collection() const noexcept { return m_owner; }
    // The area's place in its collection.
    qsizetype index() const noexcept { return m_index; }

    const QString &GetChannelName() const noexcept { return m_channelName; }
    void SetChannelName(const QString &name);
    const QString &GetComments() const noexcept { return m_comments; }
    void SetComments(const QString &comments);
    std::int32_t GetSphereID() const noexcept { return m_sphereID; }
    void SetSphereID(std::int32_t id);
    bool GetSelected() const noexcept { return m_selected; }
    void SetSelected(bool selected);
    bool GetLocked() const noexcept { return m_locked; }
    void SetLocked(bool locked);
    // Set directly: the collection is not told.
    bool GetVisible() const noexcept { return m_visible; }
    void SetVisible(bool visible) noexcept { m_visible = visible; }
    const QString &GetOriginalMaterialName() const noexcept { return m_originalMaterialName; }
    void SetOriginalMaterialName(const QString &name) { m_originalMaterialName = name; }

    // The code of the applied colour; empty for none.
    const QString &GetQOR() const noexcept { return m_qor; }
    void SetQOR(const QString &code);
    // The colour the code stands for (gamma applied); clNone without a code or for a
    // code that does not decode.
    TColor GetColor() const noexcept;
    // Stores the colour's code (gamma removed); clNone clears the code.
    void SetColor(TColor color);

    const TRectCollection &GetRectangles() const noexcept { return FRectangles; }
    void SetRectangles(const TRectCollection &rectangles);
    // With the region those rectangles give inside the collection's picture, made before
    // (an undo step keeps the one the area had), so that it is not built again.
    void SetRectangles(const TRectCollection &rectangles, QRegion region);
    // Appends the region's rectangles, after clearing the present ones when `replace`.
    void BuildArea(const QRegion &region, bool replace);
    // BuildArea(shape, true) with the rectangles made before (appendRegion of `shape`,
    // away from the GUI thread), so that neither is built again here.
    void SetShape(const TRectCollection &rectangles, const QRegion &shape);
    // The rectangles and the regions kept of them now, shared.
    TAreaShape Shape() const;
    // Takes a shape made for the collection's picture (TAreaShape::Of..., or Shape() of
    // an area of it) without building anything.
    void SetShape(TAreaShape shape);

    // The union of the rectangles within the collection's picture, none without
    // rectangles. Built once per change of the rectangles or the picture size and kept.
    std::optional<QRegion> GetAreaRegion() const;
    const QRegion &region() const;
    // The region kept now, without building it: none while it is stale.
    const QRegion *keptRegion() const noexcept { return m_region ? &*m_region : nullptr; }
    // The union of every rectangle, those reaching outside the picture too: the kept
    // region when it holds them all, the region the area was built of when that reached
    // outside, built from the list otherwise.
    QRegion shape() const;
    // Bounding box of that region (inclusive QRect; null without rectangles).
    QRect GetAreaRect() const { return region().boundingRect(); }

    // Brings the outline in the viewer's client coordinates up to date for the scroll
    // offsets x, y (workspace pixels) and zoom (per cent).
    void CalcDisplayRgn(int x, int y, double zoom);
    // Forces the next CalcDisplayRgn to rebuild.
    void InvalidateArea() noexcept;
    const QRegion &displayRegion() const noexcept { return m_displayRegion; }

    // The area made ready for recolouring on `original`: built the first time a colour
    // needs it and kept until the rectangles or the picture change; none without
    // rectangles.
    std::shared_ptr<const TPreparedArea> Prepared(const QImage &original) const;
    // What Prepared keeps now, without building anything.
    const TPreparedArea *KeptPrepared() const noexcept { return m_prepared.get(); }
    // Drops what Prepared keeps.
    void DropPrepared() noexcept { m_prepared.reset(); }

    void Assign(const TQORArea &source);
    void Assign(const TAlphaChannel &source);
    // With the region the rectangles give inside the collection's picture, built
    // beforehand (beside the picture's decoding), so that it is not built again.
    void Assign(const TAlphaChannel &source, QRegion region);

private:
    friend class TQORAreas;
    TQORArea(TQORAreas *owner, Id id);
    void changed();
    QSize pictureSize() const;

    TQORAreas *m_owner;
    Id m_id;
    // The place in the collection, kept by the collection.
    qsizetype m_index = -1;
    QString m_channelName;
    QString m_comments;
    std::int32_t m_sphereID = -1;
    QString m_qor;
    QString m_originalMaterialName;
    bool m_selected = false;
    bool m_visible = true;
    bool m_locked = false;
    TRectCollection FRectangles;

    mutable std::optional<QRegion> m_region; // empty when stale
    mutable bool m_regionWhole = false; // m_region holds every rectangle, none cut off
    std::optional<QRegion> m_shape; // every rectangle, when m_region is cut and it is known
    mutable std::shared_ptr<const TPreparedArea> m_prepared;

    QRegion m_displayRegion;
    int m_displayX = -1;
    int m_displayY = -1;
    double m_displayZoom = -1.0;
};
