#pragma once

#include <QHash>
#include <QImage>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QThreadPool>

#include <functional>
#include <memory>
#include <vector>

class TThumbnailsShared;

// The thumbnails of one folder's files, made in the background: each new file gets a
// framed blank at once and its picture when a worker has made it. A worker's result
// reaches the list only while the list still shows the folder it was made for. The
// first files of a folder are made at once, the others when they are asked for (the
// view asks for the ones it shows); at most kKept thumbnails are kept, those asked for
// longest ago going first, so a folder of any size costs a bounded memory.
class TThumbnailsImageList : public QObject
{
    Q_OBJECT

public:
    // Makes one thumbnail; runs on worker threads.
    using TMaker = std::function<QImage(const QString &path)>;

    // Files of a folder whose thumbnails are made without being asked for.
    static constexpr int kMadeAtOnce = 256;
    // Thumbnails kept at most (about 57 KB each).
    static constexpr int kKept = 1024;

    explicit TThumbnailsImageList(QObject *parent = nullptr);
    // Waits for the thumbnails being made; those not started are dropped.
    ~TThumbnailsImageList() override;

    // The folder (with a trailing slash) whose files' thumbnails the list holds.
    QString PathName() const { return FPathName; }
    // Takes the folder part of `path`; another folder clears the list.
    void SetPathName(const QString &path);
    // The index of the file's thumbnail; a file not listed yet gets a blank now and its
    // thumbnail later. Names are compared exactly ("Photo.jpg" and "photo.jpg" are two).
    int AddThumbnailImage(const QString &fileName);
    // Asks for the thumbnail at `index`: made when it has not been, or has been let go.
    void Request(int index);
    // Drops every thumbnail, made or on its way.
    void Clear();

    int Count() const noexcept { return int(FImages.size()); }
    // The thumbnail, or the framed blank while it is on its way.
    QImage Image(int index) const;
    // Whether the thumbnail has arrived.
    bool Made(int index) const;
    QString FileName(int index) const;
    // Thumbnails still on their way.
    int Pending() const noexcept { return FPending; }

    // Replaces the worker's thumbnail maker (tests hold workers with it).
    void SetMaker(TMaker maker);
    QThreadPool &Pool() noexcept { return FPool; }

signals:
    // A thumbnail replaced its blank.
    void ThumbnailArrived(int index);
    // A thumbnail was let go to keep within kKept; its blank shows until it is asked
    // for again.
    void ThumbnailDropped(int index);
    // After the thumbnails arrived together were placed: one repaint for them all.
    void ThumbnailsArrived();

private:
    void Deliver();
    void keepWithinBound();

    QString FPathName;
    QStringList FFileNames;
    QHash<QString, int> FIndexOf;
    std::vector<QImage> FImages;
    // Per index: on its way to be made; the turn it was last asked for.
    std::vector<bool> FQueued;
    std::vector<quint64> FLastAsked;
    quint64 FTurn = 0;
    int FMade = 0;
    int FPending = 0;
    TMaker FMaker;
    std::shared_ptr<TThumbnailsShared> FShared;
    QThreadPool FPool;
};
