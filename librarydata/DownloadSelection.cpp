/*
 * Prices a harmony download for a modem, formats id lists for the service and keeps a wizard's
 * checked tree paths, whose per-level distinct ids feed the estimate.
 */
#include "DownloadSelection.h"

#include "StringTable.h"

#include <QSet>
#include <QStringList>

#include <algorithm>

namespace {

// Bytes each level adds to a download.
constexpr qint64 kIndustryBytes = 54;
constexpr qint64 kCompanyBytes = 564;
constexpr qint64 kHarmonyBytes = 914;
// KB a 56K modem moves in a second.
constexpr float kModemKBPerSecond = 7.0f;

// Fills every "%d" of the string-table text with the count, so the string table decides the
// wording.
QString countText(int id, long long count)
{
    return LoadStr(id).replace(QLatin1String("%d"), QString::number(count));
}

// Level is a pointer to a TProductID member function, so one template reads any level; the list
// keeps one id per path, duplicates included.
template <class Level>
QList<qint32> levelIds(const std::vector<TProductID> &paths, Level level)
{
    QList<qint32> ids;
    ids.reserve(qsizetype(paths.size()));
    for (const TProductID &p : paths)
        ids << (p.*level)();
    return ids;
}

int distinctCount(const QList<qint32> &ids)
{
    return int(QSet<qint32>(ids.begin(), ids.end()).size());
}

} // namespace

TDownloadEstimate EstimateDownload(int industries, int companies, int harmonies, const QLocale &locale)
{
    // With 0, 0 and 1000: 914000 bytes, 892.578 KB, size "892.6KB" in an English locale, 127.5
    // seconds, so no hours part, 2 minutes, then 7 seconds.
    const qint64 bytes = industries * kIndustryBytes + companies * kCompanyBytes + harmonies * kHarmonyBytes;
    const double kb = double(bytes) / 1024.0;
    TDownloadEstimate estimate;
    estimate.size = locale.toString(kb, 'f', 1) + QLatin1String("KB");

    // Each part is truncated, not rounded; the seconds part always appears, even as 0, while hours
    // and minutes appear only when positive.
    float seconds = float(kb) / kModemKBPerSecond;
    QString text;
    const long long hours = static_cast<long long>(seconds / 3600.0f);
    if (hours > 0) {
        seconds -= float(hours) * 3600.0f;
        text = countText(1097, hours);
    }
    const long long minutes = static_cast<long long>(seconds / 60.0f);
    if (minutes > 0) {
        seconds -= float(minutes) * 60.0f;
        if (!text.isEmpty())
            text += QLatin1String(", ");
        text += countText(1098, minutes);
    }
    if (!text.isEmpty())
        text += QLatin1String(", ");
    text += countText(1099, static_cast<long long>(seconds));
    estimate.time = text;
    return estimate;
}

QString IdListText(const QList<qint32> &ids)
{
    QStringList texts;
    texts.reserve(ids.size());
    for (const qint32 id : ids)
        texts << QString::number(id);
    texts.sort();
    texts.removeDuplicates();
    return texts.join(QLatin1Char(','));
}

bool IsLaterDay(const QDateTime &remote, const QDateTime &local)
{
    if (!remote.isValid())
        return false;
    if (!local.isValid())
        return true;
    // Times of day are ignored: 10:00 remote against 09:00 local on the same date gives false.
    return remote.date() > local.date();
}

void TDownloadSelection::Add(const TProductID &path)
{
    if (!Contains(path))
        m_paths.push_back(path);
}

void TDownloadSelection::Remove(const TProductID &path)
{
    // Removes every equal path; since Add keeps paths unique, that is at most one.
    std::erase(m_paths, path);
}

bool TDownloadSelection::Contains(const TProductID &path) const
{
    return std::find(m_paths.begin(), m_paths.end(), path) != m_paths.end();
}

QString TDownloadSelection::GrandparentIDs() const
{
    return IdListText(levelIds(m_paths, &TProductID::GrandparentID));
}

QString TDownloadSelection::ParentIDs() const
{
    return IdListText(levelIds(m_paths, &TProductID::ParentID));
}

QString TDownloadSelection::LeafIDs() const
{
    return IdListText(levelIds(m_paths, &TProductID::LeafID));
}

TDownloadEstimate TDownloadSelection::Estimate(const QLocale &locale) const
{
    // Paths (1,5,7) and (1,6,7) count 1 industry, 2 companies and 1 harmony.
    return EstimateDownload(distinctCount(levelIds(m_paths, &TProductID::GrandparentID)),
                            distinctCount(levelIds(m_paths, &TProductID::ParentID)),
                            distinctCount(levelIds(m_paths, &TProductID::LeafID)), locale);
}
