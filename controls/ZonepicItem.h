#pragma once

#include "Color.h"
#include "QORArea.h"

#include <QPointer>
#include <QRect>
#include <QString>

class TQORAreas;
class TZonepicItems;

// One row of the area list. It names its area by id: an area deleted meanwhile simply
// leaves an item without an area, which draws nothing and is ignored everywhere.
class TZonepicItem
{
public:
    TZonepicItem(const TZonepicItem &) = delete;
    TZonepicItem &operator=(const TZonepicItem &) = delete;

    // The area, or none when the item has none or its area is gone.
    TQORArea *GetQORArea() const;
    TQORArea::Id areaId() const noexcept { return m_areaId; }
    // Binds the item to `area` (none unbinds).
    void SetQORArea(TQORArea *area);

    // Forwarded to the area; false, empty and clNone without one.
    bool GetLocked() const;
    void SetLocked(bool locked);
    QString GetQOR() const;
    void SetQOR(const QString &code);
    TColor GetColor() const;
    void SetColor(TColor color);

    // The row in the list's paint buffer (inclusive QRect); empty for an item that has
    // no row.
    const QRect &RowRect() const noexcept { return m_rowRect; }
    void SetRowRect(const QRect &rect) noexcept { m_rowRect = rect; }

    qsizetype Index() const;
    TZonepicItems *Collection() const noexcept { return m_collection; }

private:
    friend class TZonepicItems;
    explicit TZonepicItem(TZonepicItems *collection);
    void Changed();

    TZonepicItems *m_collection;
    // The place in the collection, kept by the collection.
    qsizetype m_index = -1;
    QPointer<TQORAreas> m_areas;
    TQORArea::Id m_areaId = 0;
    QRect m_rowRect;
};
