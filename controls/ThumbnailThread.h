#pragma once

#include <QImage>
#include <QMutex>
#include <QRect>
#include <QRunnable>
#include <QSize>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

// Thumbnails of 120 x 120 pixels: a one-pixel black border, a grey ring and the
// picture centred in the white inner area (2, 2)-(118, 118).
namespace tw::thumbnails {

inline constexpr int kThumbnailSize = 120;
inline constexpr QRect kInnerArea{2, 2, 116, 116};

// Where a picture of `picture` size goes inside the inner area: unscaled and centred
// when it fits, else shrunk to fit with its proportions (truncated, at least one pixel
// a side) and centred.
QRect ThumbnailRect(QSize picture);

// The framed blank square every thumbnail starts from.
QImage BlankThumbnail();

// The thumbnail of a picture file. Any failure (not a picture, damaged, too large, a
// folder, a FIFO) gives the framed blank; nothing is reported.
QImage MakeThumbnail(const QString &path);

// The memory making the file's thumbnail holds at most, from its header alone.
qint64 ThumbnailCost(const QString &path);

} // namespace tw::thumbnails

// What the workers of one image list share with it: the generation the list is at,
// and the thumbnails made but not yet placed.
class TThumbnailsShared
{
public:
    struct TResult
    {
        int index;
        quint64 generation;
        QImage image;
    };

    explicit TThumbnailsShared(std::function<void()> notify)
        : m_notify(std::move(notify))
    {
    }

    quint64 generation() const noexcept { return m_generation.load(std::memory_order_acquire); }
    // Another folder: every job and result of the earlier one is stale.
    quint64 advance() noexcept { return m_generation.fetch_add(1, std::memory_order_acq_rel) + 1; }

    // Called by workers; the list is told once per batch.
    void push(TResult result);
    std::vector<TResult> take();

private:
    std::atomic<quint64> m_generation{0};
    std::function<void()> m_notify;
    QMutex m_mutex;
    std::vector<TResult> m_results;
};

// The work of one thumbnail, run by the image list's pool: it makes the thumbnail
// unless its list has moved on to another generation meanwhile, and hands it over. The
// picture is made once the program's thumbnail budget (TThumbnailBudget) has room for
// its cost.
class TThumbnailThread : public QRunnable
{
public:
    using TMaker = std::function<QImage(const QString &path)>;

    TThumbnailThread(std::shared_ptr<TThumbnailsShared> shared, TMaker maker, QString fileName, int imageIndex,
                     quint64 generation);
    void run() override;

private:
    std::shared_ptr<TThumbnailsShared> m_shared;
    TMaker m_maker;
    QString m_fileName;
    int m_imageIndex;
    quint64 m_generation;
};
