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

    // A count, then that many channels appended; the count is checked against the
    // bytes that remain before anything is allocated.
    void LoadFromStream(tw::document::TByteReader &stream);
    void SaveToStream(tw::document::TByteWriter &stream) const;

private:
    std::vector<std::unique_ptr<TAlphaChannel>> m_items;
};
