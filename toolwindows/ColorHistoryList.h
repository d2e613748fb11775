#pragma once

#include "Color.h"

#include <QString>

#include <deque>

// The history's entries, newest first: a colour and its caption (a code). An entry is
// identified by its screen colour, so two codes of one screen colour share an entry.
class TColorHistoryList
{
public:
    struct Entry
    {
        TColor color;
        QString caption;
    };

    // What AddColor did, for a view that mirrors the list.
    struct Change
    {
        // Index the entry came from; -1 when a new entry was inserted at the top.
        qsizetype movedFrom = -1;
        // Entries dropped from the end before the insert.
        qsizetype dropped = 0;
    };

    // Puts `color` at the top: an entry of that colour moves up with its caption kept;
    // otherwise, with `maxColors` entries or more held, the oldest are dropped so that
    // maxColors - 1 remain and a new entry captioned with the colour's code is inserted.
    Change AddColor(TColor color, int maxColors);
    // The newest entry's caption; nothing when the list is empty.
    void SetNewestCaption(const QString &caption);

    qsizetype Count() const noexcept { return qsizetype(m_entries.size()); }
    const Entry &At(qsizetype index) const { return m_entries.at(std::size_t(index)); }
    qsizetype IndexOf(TColor color) const;

    // The code a new entry of that colour is captioned with.
    static QString CaptionFor(TColor color);
    // The screen colour an entry holds: system colours resolved, bytes only.
    static TColor ScreenColor(TColor color);

private:
    std::deque<Entry> m_entries;
};
