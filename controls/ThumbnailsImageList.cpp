/*
 * Keeps one folder's thumbnails: the pictures are made on a low-priority pool, and they are placed
 * on the thread the list lives in. AddThumbnailImage gives each new name an empty slot and queues
 * the first files at once. Request queues a TThumbnailThread that carries the current generation
 * of the shared object. Workers push their results there, and the notify callback queues Deliver,
 * which drops results from another generation, places the rest and then trims the made thumbnails
 * to kKept. Clear, SetPathName and the destructor advance the generation, so jobs already under
 * way become stale.
 */
#include "ThumbnailsImageList.h"

#include "ThumbnailThread.h"

#include <QThread>

#include <algorithm>
#include <utility>

TThumbnailsImageList::TThumbnailsImageList(QObject *parent)
    : QObject(parent)
{
    // The callback runs on a worker thread; the queued invocation moves Deliver onto the list's
    // own thread, where FImages and the counters are changed.
    FShared = std::make_shared<TThumbnailsShared>(
        [this] { QMetaObject::invokeMethod(this, &TThumbnailsImageList::Deliver, Qt::QueuedConnection); });
    FPool.setMaxThreadCount(QThread::idealThreadCount());
    FPool.setThreadPriority(QThread::LowPriority);
    FMaker = &tw::thumbnails::MakeThumbnail;
}

TThumbnailsImageList::~TThumbnailsImageList()
{
    // Advancing first makes running jobs see a stale generation; clear() drops the jobs not yet
    // started, and waitForDone() waits for the rest before the pool goes.
    FShared->advance();
    FPool.clear();
    FPool.waitForDone();
}

void TThumbnailsImageList::SetPathName(const QString &path)
{
    QString folder;
    if (!path.isEmpty()) {
        const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
        // For example, "/a/b/c.jpg" gives "/a/b/", while "c.jpg", which has no slash, gives an
        // empty folder.
        folder = slash < 0 ? QString() : path.left(slash + 1);
    }
    if (folder == FPathName)
        return;
    FPathName = folder;
    Clear();
}

void TThumbnailsImageList::Clear()
{
    FShared->advance();
    FPool.clear();
    FFileNames.clear();
    FIndexOf.clear();
    FImages.clear();
    FQueued.clear();
    FLastAsked.clear();
    FMade = 0;
    FPending = 0;
    // Results already made for the old generation are dropped when they are taken.
}

int TThumbnailsImageList::AddThumbnailImage(const QString &fileName)
{
    // A name already listed keeps its index and is not queued again.
    if (const auto found = FIndexOf.constFind(fileName); found != FIndexOf.constEnd())
        return found.value();
    const int index = int(FImages.size());
    // A null image stands for the shared blank until the thumbnail arrives: a folder of
    // hundreds of files paints no blanks.
    FImages.emplace_back();
    FQueued.push_back(false);
    FLastAsked.push_back(0);
    FFileNames << fileName;
    FIndexOf.insert(fileName, index);
    // Only the first kMadeAtOnce indexes (0 to 255) are queued here; index 300 waits until Request
    // is called for it.
    if (index < kMadeAtOnce)
        Request(index);
    return index;
}

void TThumbnailsImageList::Request(int index)
{
    if (index < 0 || index >= Count())
        return;
    // The turn is stamped even when the thumbnail is already made or queued, so keepWithinBound
    // sees the recent use.
    FLastAsked[size_t(index)] = ++FTurn;
    if (FQueued[size_t(index)] || !FImages[size_t(index)].isNull())
        return;
    FQueued[size_t(index)] = true;
    ++FPending;
    // The generation is captured now; Deliver discards the result if the list has moved on by
    // then.
    FPool.start(new TThumbnailThread(FShared, FMaker, FFileNames.at(index), index, FShared->generation()));
}

void TThumbnailsImageList::keepWithinBound()
{
    if (FMade <= kKept)
        return;
    // Those asked for longest ago go, down to nine tenths of the bound, so that a run
    // of arrivals does not scan the list each time.
    std::vector<std::pair<quint64, int>> made;
    made.reserve(size_t(FMade));
    for (int i = 0; i < Count(); ++i) {
        if (!FImages[size_t(i)].isNull())
            made.emplace_back(FLastAsked[size_t(i)], i);
    }
    // With kKept at 1024 and 1025 made, 1024 * 9 / 10 = 921 are kept and 104 are dropped;
    // nth_element puts the 104 smallest turns first.
    const size_t drop = made.size() - size_t(kKept) * 9 / 10;
    std::nth_element(made.begin(), made.begin() + std::ptrdiff_t(drop), made.end());
    for (size_t k = 0; k < drop; ++k) {
        const int index = made[k].second;
        FImages[size_t(index)] = QImage();
        --FMade;
        emit ThumbnailDropped(index);
    }
}

QImage TThumbnailsImageList::Image(int index) const
{
    if (index < 0 || index >= Count())
        return QImage();
    return Made(index) ? FImages[size_t(index)] : tw::thumbnails::BlankThumbnail();
}

bool TThumbnailsImageList::Made(int index) const
{
    return index >= 0 && index < Count() && !FImages[size_t(index)].isNull();
}

QString TThumbnailsImageList::FileName(int index) const
{
    return FFileNames.value(index);
}

void TThumbnailsImageList::SetMaker(TMaker maker)
{
    FMaker = std::move(maker);
}

void TThumbnailsImageList::Deliver()
{
    const quint64 current = FShared->generation();
    bool placed = false;
    // A result of another generation, or one whose index lies outside the current list, is
    // skipped.
    for (TThumbnailsShared::TResult &result : FShared->take()) {
        if (result.generation != current || result.index < 0 || result.index >= Count())
            continue;
        FImages[size_t(result.index)] = std::move(result.image);
        FQueued[size_t(result.index)] = false;
        // A null image from a replaced maker is not counted, and its slot stays unmade and
        // unqueued, so a later Request asks for it again.
        if (!FImages[size_t(result.index)].isNull())
            ++FMade;
        --FPending;
        placed = true;
        emit ThumbnailArrived(result.index);
    }
    if (placed) {
        keepWithinBound();
        emit ThumbnailsArrived();
    }
}
