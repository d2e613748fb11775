/*
 * Each item names its area by id plus a guarded pointer to the area's collection, and looks the
 * area up again on every access, so a deleted area or collection simply yields none. Getters and
 * setters forward to that area. A setter does nothing when there is no area or the value is
 * unchanged; otherwise it calls Changed, which asks the owning collection to refresh its list.
 */
#include "ZonepicItem.h"

#include "QORAreas.h"
#include "ZonepicItems.h"

TZonepicItem::TZonepicItem(TZonepicItems *collection)
    : m_collection(collection)
{
}

TQORArea *TZonepicItem::GetQORArea() const
{
    // Id 0 means unbound, and the QPointer turns null once the areas collection is destroyed.
    return m_areas && m_areaId != 0 ? m_areas->FindById(m_areaId) : nullptr;
}

void TZonepicItem::SetQORArea(TQORArea *area)
{
    const TQORArea::Id id = area ? area->id() : 0;
    TQORAreas *areas = area ? area->collection() : nullptr;
    if (id == m_areaId && areas == m_areas)
        return;
    // rebind runs before the fields are overwritten because its forget step finds the old map
    // entry through the item's still-stored m_areaId.
    if (m_collection)
        m_collection->rebind(*this, m_areaId, id, areas);
    m_areaId = id;
    m_areas = areas;
    Changed();
}

bool TZonepicItem::GetLocked() const
{
    const TQORArea *area = GetQORArea();
    return area && area->GetLocked();
}

void TZonepicItem::SetLocked(bool locked)
{
    TQORArea *area = GetQORArea();
    if (!area || area->GetLocked() == locked)
        return;
    area->SetLocked(locked);
    Changed();
}

QString TZonepicItem::GetQOR() const
{
    const TQORArea *area = GetQORArea();
    return area ? area->GetQOR() : QString();
}

void TZonepicItem::SetQOR(const QString &code)
{
    TQORArea *area = GetQORArea();
    if (!area || area->GetQOR() == code)
        return;
    area->SetQOR(code);
    Changed();
}

TColor TZonepicItem::GetColor() const
{
    const TQORArea *area = GetQORArea();
    return area ? area->GetColor() : clNone;
}

void TZonepicItem::SetColor(TColor color)
{
    TQORArea *area = GetQORArea();
    if (!area || area->GetColor() == color)
        return;
    area->SetColor(color);
    Changed();
}

qsizetype TZonepicItem::Index() const
{
    // An item outside any collection reports -1.
    return m_collection ? m_index : -1;
}

void TZonepicItem::Changed()
{
    if (m_collection)
        m_collection->Update();
}
