/*
 * The channels are owned through unique_ptr, so references from Add and GetItem stay valid while
 * the vector grows. Copying builds a deep copy of each channel and points it at the new
 * collection. Loading checks the count, then appends channels after any existing ones. Saving
 * refuses more than MaxCount channels.
 */
#include "AlphaChannels.h"

#include "ByteStream.h"
#include "DocumentError.h"

namespace {

// Record sizes of the two versions, plus the rectangle count after each record.
constexpr qsizetype kRecordV1 = 287;
constexpr qsizetype kRecordV2 = 296;

} // namespace

TAlphaChannels::TAlphaChannels(const TAlphaChannels &other)
{
    *this = other;
}

TAlphaChannels &TAlphaChannels::operator=(const TAlphaChannels &other)
{
    // Without this guard, clear would destroy the source before it is copied.
    if (this == &other)
        return *this;
    Version = other.Version;
    m_items.clear();
    m_items.reserve(other.m_items.size());
    for (const auto &channel : other.m_items) {
        auto copy = std::make_unique<TAlphaChannel>(*channel);
        copy->setCollection(this);
        m_items.push_back(std::move(copy));
    }
    return *this;
}

TAlphaChannels::~TAlphaChannels() = default;

TAlphaChannel &TAlphaChannels::Add()
{
    m_items.push_back(std::make_unique<TAlphaChannel>(this));
    return *m_items.back();
}

void TAlphaChannels::SetItem(qsizetype i, const TAlphaChannel &channel)
{
    *m_items.at(std::size_t(i)) = channel;
}

qsizetype TAlphaChannels::IndexOf(const QString &name) const noexcept
{
    for (std::size_t i = 0; i < m_items.size(); ++i)
        if (QString::localeAwareCompare(m_items[i]->GetAlphaName(), name) == 0)
            return qsizetype(i);
    return -1;
}

TAlphaChannel *TAlphaChannels::Find(const QString &name) noexcept
{
    const qsizetype i = IndexOf(name);
    return i < 0 ? nullptr : m_items[std::size_t(i)].get();
}

void TAlphaChannels::LoadFromStream(tw::document::TByteReader &stream)
{
    // Adds 4 bytes for the rectangle count, giving a minimum of 291 bytes per channel in version 1
    // and 300 in version 2.
    const qsizetype record = (Version == 1 ? kRecordV1 : kRecordV2) + 4;
    const qsizetype count = stream.readCount(record);
    // Checked before reserving, so an oversized count allocates nothing.
    if (count > MaxCount)
        throw EQORImageError(tw::document::tooManyAreasText(count, MaxCount));
    // Channels are appended to any already present; nothing is cleared.
    m_items.reserve(m_items.size() + std::size_t(count));
    for (qsizetype i = 0; i < count; ++i)
        Add().LoadFromStream(stream);
}

void TAlphaChannels::SaveToStream(tw::document::TByteWriter &stream) const
{
    if (Count() > MaxCount)
        throw EQORImageError(tw::document::tooManyAreasText(Count(), MaxCount));
    // The count is written as int32; at most 5000 here.
    stream.writeInt32(std::int32_t(m_items.size()));
    for (const auto &channel : m_items)
        channel->SaveToStream(stream);
}
