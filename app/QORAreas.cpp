#include "QORAreas.h"

#include "StringTable.h"

#include <algorithm>
#include <stdexcept>

TQORAreas::TQORAreas(QObject *parent)
    : QObject(parent)
{
}

TQORAreas::~TQORAreas() = default;

TQORArea &TQORAreas::Add()
{
    return Insert(Count());
}

TQORArea &TQORAreas::Insert(qsizetype index)
{
    if (index < 0 || index > Count())
        throw std::out_of_range("TQORAreas::Insert");
    std::unique_ptr<TQORArea> area(new TQORArea(this, m_nextId++));
    TQORArea &ref = *area;
    m_items.insert(m_items.begin() + index, std::move(area));
    return ref;
}

void TQORAreas::Delete(qsizetype i)
{
    if (i < 0 || i >= Count())
        throw std::out_of_range("TQORAreas::Delete");
    m_items.erase(m_items.begin() + i);
}

void TQORAreas::Move(qsizetype from, qsizetype to)
{
    if (from < 0 || from >= Count() || to < 0 || to >= Count())
        throw std::out_of_range("TQORAreas::Move");
    if (from == to)
        return;
    auto area = std::move(m_items[std::size_t(from)]);
    m_items.erase(m_items.begin() + from);
    m_items.insert(m_items.begin() + to, std::move(area));
}

void TQORAreas::Clear()
{
    m_items.clear();
}

void TQORAreas::SetPictureSize(const QSize &size)
{
    if (size == m_pictureSize)
        return;
    m_pictureSize = size;
    for (const auto &area : m_items) {
        area->m_region.reset();
        area->m_prepared.reset();
        area->InvalidateArea();
    }
}

void TQORAreas::DropPrepared() noexcept
{
    for (const auto &area : m_items)
        area->DropPrepared();
}

TQORArea *TQORAreas::FindById(TQORArea::Id id) noexcept
{
    const qsizetype i = IndexOfId(id);
    return i < 0 ? nullptr : m_items[std::size_t(i)].get();
}

qsizetype TQORAreas::IndexOfId(TQORArea::Id id) const noexcept
{
    const auto it = std::find_if(m_items.begin(), m_items.end(), [id](const auto &a) { return a->id() == id; });
    return it == m_items.end() ? -1 : qsizetype(it - m_items.begin());
}

QString TQORAreas::UniqueAreaName(qsizetype number) const
{
    const QString prefix = LoadStr(1012);
    for (qsizetype n = std::max<qsizetype>(number, 1);; ++n) {
        const QString name = prefix + QString::number(n);
        if (std::none_of(m_items.begin(), m_items.end(), [&](const auto &a) { return a->GetChannelName() == name; }))
            return name;
    }
}
