#include "QORAreas.h"

#include "DocumentError.h"
#include "Exception.h"
#include "PreparedArea.h"
#include "StringTable.h"

#include <algorithm>
#include <stdexcept>

namespace {

// How long the areas stay unchanged before they are made ready ahead: long enough to
// keep out of the way of a run of edits, short against the second a user takes to
// choose a colour.
constexpr int kAheadDelayMs = 300;

// Areas are made ready ahead until what they cost comes to this many times the
// picture's pixels (the selected ones first): a document of thousands of areas does not
// keep the machine busy, nor its memory full, for areas that may get no colour.
constexpr double kAheadPictures = 2.0;
// What an area costs: the pixels of its box, which the masks are built over, or where
// more, this many for each of its rectangles, for the runs and weights it keeps (a
// speckled area keeps some for every one of its pixels, far more than its box says).
constexpr double kAheadRectCost = 16.0;

} // namespace

TQORAreas::TQORAreas(QObject *parent)
    : QObject(parent)
{
    m_aheadTimer.setSingleShot(true);
    m_aheadTimer.setInterval(kAheadDelayMs);
    connect(&m_aheadTimer, &QTimer::timeout, this, &TQORAreas::prepareAhead);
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
    m_byId.emplace(ref.id(), &ref);
    m_items.insert(m_items.begin() + index, std::move(area));
    renumber(index, Count());
    return ref;
}

void TQORAreas::Delete(qsizetype i)
{
    if (i < 0 || i >= Count())
        throw std::out_of_range("TQORAreas::Delete");
    TQORArea *area = m_items[std::size_t(i)].get();
    m_byId.erase(area->id());
    std::erase(m_selected, area);
    m_items.erase(m_items.begin() + i);
    renumber(i, Count());
}

void TQORAreas::renumber(qsizetype from, qsizetype to) noexcept
{
    for (qsizetype i = from; i < to; ++i)
        m_items[std::size_t(i)]->m_index = i;
}

void TQORAreas::selectionChanged(TQORArea &area)
{
    if (area.GetSelected()) {
        m_selected.push_back(&area);
        // The next colour likely goes to it: made ready first, if it is not.
        if (!m_original.isNull() && m_original.format() == QImage::Format_RGB32)
            m_aheadTimer.start();
    } else {
        std::erase(m_selected, &area);
    }
}

TQORArea *TQORAreas::FirstSelected() const noexcept
{
    TQORArea *first = nullptr;
    for (TQORArea *area : m_selected) {
        if (!first || area->index() < first->index())
            first = area;
    }
    return first;
}

void TQORAreas::CheckRoomForArea() const
{
    if (Count() >= MaxCount)
        throw Exception(tw::document::noRoomForAreaText(MaxCount));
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
    renumber(std::min(from, to), std::max(from, to) + 1);
}

void TQORAreas::Clear()
{
    m_ahead.cancel();
    m_byId.clear();
    m_selected.clear();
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

void TQORAreas::SetOriginal(const QImage &original)
{
    m_ahead.cancel();
    m_original = original;
    if (m_original.isNull() || m_original.format() != QImage::Format_RGB32)
        m_aheadTimer.stop();
    else
        m_aheadTimer.start();
}

void TQORAreas::shapeChanged()
{
    if (m_original.isNull() || m_original.format() != QImage::Format_RGB32)
        return;
    // What is being built may be for the old shape; all of it starts over once the
    // edits pause. What is built for the other areas is still taken then.
    m_ahead.stop();
    m_aheadTimer.start();
}

TQORAreas::TAheadPause::TAheadPause(TQORAreas *areas)
    : m_areas(areas)
{
    if (!areas)
        return;
    ++areas->m_aheadPauses;
    areas->m_aheadTimer.stop();
    areas->m_ahead.stop();
}

TQORAreas::TAheadPause::~TAheadPause()
{
    if (!m_areas || --m_areas->m_aheadPauses > 0)
        return;
    if (!m_areas->m_original.isNull() && m_areas->m_original.format() == QImage::Format_RGB32)
        m_areas->m_aheadTimer.start();
}

void TQORAreas::prepareAhead()
{
    if (m_aheadPauses > 0)
        return;
    std::vector<std::pair<TAreaPreparer::Key, QRegion>> wanted;
    const double budget = kAheadPictures * double(m_original.width()) * double(m_original.height());
    double boxes = 0;
    const auto want = [&](const TQORArea &area) {
        if (area.GetRectangles().Count() == 0)
            return;
        const QRegion &region = area.region();
        const QRect box = region.boundingRect();
        const double pixels =
            std::max(double(box.width()) * double(box.height()), kAheadRectCost * region.rectCount());
        const TPreparedArea *kept = area.KeptPrepared();
        if (kept && kept->isFor(region, m_original)) {
            boxes += pixels;
            return;
        }
        // What the last round made is kept by the area before the next round starts.
        if (std::shared_ptr<const TPreparedArea> built = m_ahead.takeBuilt(area.id(), region, m_original)) {
            area.m_prepared = std::move(built);
            boxes += pixels;
            return;
        }
        if (boxes > budget)
            return;
        boxes += pixels;
        wanted.emplace_back(area.id(), region);
    };
    // The selected areas are the likeliest to get the next colour.
    for (const TQORArea *area : m_selected)
        want(*area);
    for (const auto &area : m_items) {
        if (!area->GetSelected())
            want(*area);
    }
    m_ahead.start(m_original, std::move(wanted));
}

std::shared_ptr<const TPreparedArea> TQORAreas::takeAhead(const TQORArea &area, const QRegion &region, const QImage &original)
{
    return m_ahead.take(area.id(), region, original);
}

std::size_t TQORAreas::PreparedBytes() const
{
    std::size_t bytes = m_ahead.builtBytes();
    for (const auto &area : m_items) {
        if (const TPreparedArea *kept = area->KeptPrepared())
            bytes += kept->memoryBytes();
    }
    return bytes;
}

bool TQORAreas::IsPreparingAhead() const
{
    return m_aheadTimer.isActive() || m_ahead.isBusy();
}

TQORArea *TQORAreas::FindById(TQORArea::Id id) const noexcept
{
    const auto it = m_byId.find(id);
    return it == m_byId.end() ? nullptr : it->second;
}

qsizetype TQORAreas::IndexOfId(TQORArea::Id id) const noexcept
{
    const TQORArea *area = FindById(id);
    return area ? area->index() : -1;
}

QString TQORAreas::UniqueAreaName(qsizetype number) const
{
    const QString prefix = LoadStr(1012);
    // The numbers taken at or above `number`: one pass over the names, not one per try.
    const qsizetype first = std::max<qsizetype>(number, 1);
    std::vector<bool> taken(m_items.size() + 1, false);
    for (const auto &area : m_items) {
        const QString &name = area->GetChannelName();
        if (!name.startsWith(prefix))
            continue;
        const QStringView digits = QStringView(name).mid(prefix.size());
        bool ok = false;
        const qlonglong n = digits.toLongLong(&ok);
        // "Area 07" is not the name "Area 7" would get.
        if (ok && n >= first && n - first < qsizetype(taken.size()) && QString::number(n) == digits)
            taken[std::size_t(n - first)] = true;
    }
    qsizetype n = first;
    while (taken[std::size_t(n - first)])
        ++n;
    return prefix + QString::number(n);
}
