/*
 * Keeps the colour history in a deque, newest first, matching entries by screen colour so a system
 * colour and the RGB it resolves to share one entry. AddColor reports what it moved or dropped so
 * a view can mirror the list.
 */
#include "ColorHistoryList.h"

#include "ColorManager.h"

#include <algorithm>

TColor TColorHistoryList::ScreenColor(TColor color)
{
    // A non-system colour is rebuilt from its red, green and blue alone.
    if (!color.isSystemColor())
        return TColor::fromRgb(color.red(), color.green(), color.blue());
    int r = 0, g = 0, b = 0;
    TColorManager::TColortoRGB(color, r, g, b);
    return TColor::fromRgb(r, g, b);
}

QString TColorHistoryList::CaptionFor(TColor color)
{
    const TColor screen = ScreenColor(color);
    QString code;
    TColorManager::RGBtoQOR(screen.red(), screen.green(), screen.blue(), code, true);
    return code;
}

qsizetype TColorHistoryList::IndexOf(TColor color) const
{
    const TColor screen = ScreenColor(color);
    const auto it = std::find_if(m_entries.begin(), m_entries.end(),
                                 [screen](const Entry &entry) { return entry.color == screen; });
    return it == m_entries.end() ? -1 : qsizetype(it - m_entries.begin());
}

TColorHistoryList::Change TColorHistoryList::AddColor(TColor color, int maxColors)
{
    Change change;
    const qsizetype i = IndexOf(color);
    if (i >= 0) {
        change.movedFrom = i;
        // An entry already at the top is reported with movedFrom 0 and left in place.
        if (i > 0) {
            Entry entry = std::move(m_entries[std::size_t(i)]);
            m_entries.erase(m_entries.begin() + i);
            m_entries.push_front(std::move(entry));
        }
        return change;
    }
    // At least the new entry stays, whatever the option says.
    const qsizetype keep = std::max<qsizetype>(qsizetype(maxColors) - 1, 0);
    if (Count() >= maxColors && Count() > keep) {
        change.dropped = Count() - keep;
        m_entries.erase(m_entries.begin() + keep, m_entries.end());
    }
    const TColor screen = ScreenColor(color);
    m_entries.push_front({screen, CaptionFor(screen)});
    return change;
}

void TColorHistoryList::SetNewestCaption(const QString &caption)
{
    if (!m_entries.empty())
        m_entries.front().caption = caption;
}
