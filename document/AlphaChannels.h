#pragma once

#include "AlphaChannel.h"

#include <QString>

#include <memory>
#include <vector>

// The channels of a document in file order. Version 1 or 2 selects the record size of
// every channel when reading and writing.
class TAlphaChannels
{
public:
    TAlphaChannels() = default;
    TAlphaChannels(const TAlphaChannels &other);
    TAlphaChannels &operator=(const TAlphaChannels &other);
    TAlphaChannels(TAlphaChannels &&) = delete;
    TAlphaChannels &operator=(TAlphaChannels &&) = delete;
    ~TAlphaChannels();

    // The most channels a document may hold: each becomes an area with its row in the
    // areas window. Real documents hold a handful to a few hundred.
    static constexpr qsizetype MaxCount = 5000;

    int Version = 2;

    TAlphaChannel &Add();
    TAlphaChannel &GetItem(qsizetype i) { return *m_items.at(std::size_t(i)); }
    const TAlphaChannel &GetItem(qsizetype i) const { return *m_items.at(std::size_t(i)); }
    // Copies the channel's values into item i.
    void SetItem(qsizetype i, const TAlphaChannel &channel);
    qsizetype Count() const noexcept { return qsizetype(m_items.size()); }
    void Clear() noexcept { m_items.clear(); }

    // First channel whose name equals `name` by the user's locale (case-sensitive), -1 when none.
    qsizetype IndexOf(const QString &name) const noexcept;
    TAlphaChannel *Find(const QString &name) noexcept;

    // A count, then that many channels appended; the count is checked against MaxCount
    // and against the bytes that remain before anything is allocated.
    void LoadFromStream(tw::document::TByteReader &stream);
    // Refuses more than MaxCount channels: the file could not be opened again.
    void SaveToStream(tw::document::TByteWriter &stream) const;

private:
    std::vector<std::unique_ptr<TAlphaChannel>> m_items;
};
