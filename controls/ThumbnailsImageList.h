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
// reaches the list only while the list still shows the folder it was made for.
class TThumbnailsImageList : public QObject
{
    Q_OBJECT

public:
    // Makes one thumbnail; runs on worker threads.
    using TMaker = std::function<QImage(const QString &path)>;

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
    // After the thumbnails arrived together were placed: one repaint for them all.
    void ThumbnailsArrived();

private:
    void Deliver();

    QString FPathName;
    QStringList FFileNames;
    QHash<QString, int> FIndexOf;
    std::vector<QImage> FImages;
    int FPending = 0;
    TMaker FMaker;
    std::shared_ptr<TThumbnailsShared> FShared;
    QThreadPool FPool;
};
