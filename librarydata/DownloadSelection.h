#pragma once

#include "ProductID.h"

#include <QDateTime>
#include <QList>
#include <QLocale>
#include <QString>

#include <vector>

// What a download of harmonies would cost over a 56K modem: the size ("1.5KB") and the
// time ("1 minutes, 0 seconds").
struct TDownloadEstimate
{
    QString size;
    QString time;
};

// The estimate for i industries, c companies and h harmonies; the size in `locale`'s
// number format with one decimal.
TDownloadEstimate EstimateDownload(int industries, int companies, int harmonies, const QLocale &locale = QLocale());

// Ids as the service takes them: decimal texts sorted as text, duplicates dropped,
// joined with commas ({10, 9, 9} gives "10,9").
QString IdListText(const QList<qint32> &ids);

// Whether a remote row changed on a later day than the local one. A remote row
// without a date is never newer; a local row without one is always older.
bool IsLaterDay(const QDateTime &remote, const QDateTime &local);

// The leaves checked in a download wizard, each by its whole path: the same leaf
// checked under two parents stays selected until it is unchecked under both.
class TDownloadSelection
{
public:
    // Adds the path unless it is already selected.
    void Add(const TProductID &path);
    void Remove(const TProductID &path);
    bool Contains(const TProductID &path) const;
    bool isEmpty() const noexcept { return m_paths.empty(); }
    int size() const noexcept { return int(m_paths.size()); }
    void clear() noexcept { m_paths.clear(); }

    QString GrandparentIDs() const;
    QString ParentIDs() const;
    QString LeafIDs() const;
    // Counted by distinct ids of each level.
    TDownloadEstimate Estimate(const QLocale &locale = QLocale()) const;

private:
    std::vector<TProductID> m_paths;
};
