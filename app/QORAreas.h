#pragma once

#include "AlphaChannels.h"
#include "AreaPreparer.h"
#include "QORArea.h"

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QSize>
#include <QTimer>

#include <memory>
#include <unordered_map>
#include <vector>

// The areas of the open document, in list order. Ids are handed out in increasing
// order and never reused, also after a deletion. An area is found by its id, and the
// selected ones are known, without a walk over the list: windows ask per area and per
// paint, and a document may hold thousands.
class TQORAreas : public QObject
{
    Q_OBJECT

public:
    // The most areas a picture may hold, as many as a document may store: real documents
    // hold a handful to a few hundred.
    static constexpr qsizetype MaxCount = TAlphaChannels::MaxCount;

    explicit TQORAreas(QObject *parent = nullptr);
    ~TQORAreas() override;

    TQORArea &Add();
    TQORArea &Insert(qsizetype index);
    TQORArea &GetItem(qsizetype i) { return *m_items.at(std::size_t(i)); }
    const TQORArea &GetItem(qsizetype i) const { return *m_items.at(std::size_t(i)); }
    // Assigns `area` into item i.
    void SetItem(qsizetype i, const TQORArea &area) { GetItem(i).Assign(area); }
    qsizetype Count() const noexcept { return qsizetype(m_items.size()); }
    void Delete(qsizetype i);
    // Moves the area at `from` to `to`, the ones between shifting by one.
    void Move(qsizetype from, qsizetype to);
    void Clear();

    // The size of the picture the areas lie on. Regions are built from the part of each
    // rectangle inside it: a document may store rectangles far outside its picture,
    // whose union could otherwise grow far beyond anything the picture can show. An
    // empty size (no picture) clips nothing.
    void SetPictureSize(const QSize &size);
    QSize PictureSize() const noexcept { return m_pictureSize; }
    // A new picture came: what the areas kept for recolouring the old one goes.
    void DropPrepared() noexcept;
    // The picture the areas are recoloured from. A moment after it is set, and after
    // each change of an area's rectangles, the areas not ready for it are made ready
    // away from the GUI thread (the selected ones first), so that a first colour finds
    // them built. A null picture stops that.
    void SetOriginal(const QImage &original);
    // While one lives, no area is made ready ahead: work on the areas' shapes away from
    // the GUI thread (a wand click) has the cores. What is being made stops (what is
    // made is kept), and it all starts over a moment after the last one ends.
    class TAheadPause
    {
    public:
        explicit TAheadPause(TQORAreas *areas);
        ~TAheadPause();
        TAheadPause(const TAheadPause &) = delete;
        TAheadPause &operator=(const TAheadPause &) = delete;

    private:
        QPointer<TQORAreas> m_areas;
    };

    // Whether areas are being made ready ahead, or are about to be.
    bool isPreparingAhead() const { return m_aheadTimer.isActive() || m_ahead.isBusy(); }
    // What the areas keep made ready for recolouring, and what was made ready ahead for
    // them, in bytes.
    std::size_t PreparedBytes() const;

    TQORArea *FindById(TQORArea::Id id) const noexcept;
    // The first selected area in list order, or none.
    TQORArea *FirstSelected() const noexcept;
    // The selected areas, in no particular order.
    const std::vector<TQORArea *> &SelectedAreas() const noexcept { return m_selected; }
    // Throws the program's message when the picture already holds MaxCount areas.
    void CheckRoomForArea() const;

    // "Area n" (string 1012 and n) for a new area, with the smallest n at or above
    // `number` that no other area's name uses: a name counted from the collection's
    // size could repeat one that is left after a deletion.
    QString UniqueAreaName(qsizetype number) const;
    qsizetype IndexOfId(TQORArea::Id id) const noexcept;
    // Whether the areas are being made ready ahead, or will be once their moment comes.
    bool IsPreparingAhead() const;

signals:
    // A property of the area changed through its setters.
    void areaChanged(TQORArea::Id id);

private:
    friend class TQORArea;

    // The area tells when its selection changes.
    void selectionChanged(TQORArea &area);
    // Renumbers the places from `from` to the end.
    void renumber(qsizetype from, qsizetype to) noexcept;
    // An area's rectangles changed: the ahead preparation starts over a moment later.
    void shapeChanged();
    void prepareAhead();
    // What the ahead preparation made of `area` for `region` on `original`, if anything.
    std::shared_ptr<const TPreparedArea> takeAhead(const TQORArea &area, const QRegion &region, const QImage &original);

    std::vector<std::unique_ptr<TQORArea>> m_items;
    std::unordered_map<TQORArea::Id, TQORArea *> m_byId;
    // Usually one or none.
    std::vector<TQORArea *> m_selected;
    TQORArea::Id m_nextId = 1;
    QSize m_pictureSize;
    QImage m_original;
    TAreaPreparer m_ahead;
    QTimer m_aheadTimer;
    int m_aheadPauses = 0;
};
