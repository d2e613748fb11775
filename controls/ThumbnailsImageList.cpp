#include "ThumbnailsImageList.h"

#include "ThumbnailThread.h"

#include <QThread>

TThumbnailsImageList::TThumbnailsImageList(QObject *parent)
    : QObject(parent)
{
    FShared = std::make_shared<TThumbnailsShared>(
        [this] { QMetaObject::invokeMethod(this, &TThumbnailsImageList::Deliver, Qt::QueuedConnection); });
    FPool.setMaxThreadCount(QThread::idealThreadCount());
    FPool.setThreadPriority(QThread::LowPriority);
    FMaker = &tw::thumbnails::MakeThumbnail;
}

TThumbnailsImageList::~TThumbnailsImageList()
{
    FShared->advance();
    FPool.clear();
    FPool.waitForDone();
}

void TThumbnailsImageList::SetPathName(const QString &path)
{
    QString folder;
    if (!path.isEmpty()) {
        const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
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
    FPending = 0;
    // Results already made for the old generation are dropped when they are taken.
}

int TThumbnailsImageList::AddThumbnailImage(const QString &fileName)
{
    if (const auto found = FIndexOf.constFind(fileName); found != FIndexOf.constEnd())
        return found.value();
    const int index = int(FImages.size());
    // A null image stands for the shared blank until the thumbnail arrives: a folder of
    // hundreds of files paints no blanks.
    FImages.emplace_back();
    FFileNames << fileName;
    FIndexOf.insert(fileName, index);
    ++FPending;
    FPool.start(new TThumbnailThread(FShared, FMaker, fileName, index, FShared->generation()));
    return index;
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
    for (TThumbnailsShared::TResult &result : FShared->take()) {
        if (result.generation != current || result.index < 0 || result.index >= Count())
            continue;
        FImages[size_t(result.index)] = std::move(result.image);
        --FPending;
        placed = true;
        emit ThumbnailArrived(result.index);
    }
    if (placed)
        emit ThumbnailsArrived();
}
