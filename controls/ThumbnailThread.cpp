#include "ThumbnailThread.h"

#include "Exception.h"
#include "PictureLoader.h"
#include "StopScope.h"
#include "ThumbnailBudget.h"

#include <QFileInfo>
#include <QPainter>

#include <algorithm>
#include <cerrno>

#include <sys/resource.h>
#include <unistd.h>

namespace tw::thumbnails {

QRect ThumbnailRect(QSize picture)
{
    const QRect area = kInnerArea;
    const qint64 pw = std::max(1, picture.width());
    const qint64 ph = std::max(1, picture.height());
    const qint64 aw = area.width();
    const qint64 ah = area.height();
    qint64 nw = pw;
    qint64 nh = ph;
    if (pw > aw || ph > ah) {
        // The larger of the two ratios pw/aw and ph/ah, compared and applied in integers:
        // the float evaluation loses a pixel on common sizes (640 x 480 came out 115 wide).
        if (pw * ah >= ph * aw) {
            nw = aw;
            nh = ph * aw / pw;
        } else {
            nh = ah;
            nw = pw * ah / ph;
        }
        nw = std::max<qint64>(1, nw);
        nh = std::max<qint64>(1, nh);
    }
    return QRect(int(area.left() + (aw - nw) / 2), int(area.top() + (ah - nh) / 2), int(nw), int(nh));
}

QImage BlankThumbnail()
{
    // Painted once; every caller shares it until it draws into its copy.
    static const QImage blank = [] {
        QImage thumbnail(kThumbnailSize, kThumbnailSize, QImage::Format_RGB32);
        thumbnail.fill(Qt::black);
        QPainter painter(&thumbnail);
        painter.fillRect(QRect(1, 1, kThumbnailSize - 2, kThumbnailSize - 2), QColor(0x80, 0x80, 0x80));
        painter.fillRect(kInnerArea, Qt::white);
        return thumbnail;
    }();
    return blank;
}

QImage MakeThumbnail(const QString &path)
{
    QImage thumbnail = BlankThumbnail();
    try {
        // Folders and the like are not opened at all (readPictureFile would refuse them too).
        if (!QFileInfo(path).isFile())
            return thumbnail;
        const tw::document::TScaledPicture picture = tw::document::loadPictureScaled(path, kInnerArea.size());
        const QRect target = ThumbnailRect(picture.fullSize);
        const QImage drawn = picture.image.size() == target.size()
                                 ? picture.image
                                 : picture.image.scaled(target.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        QPainter painter(&thumbnail);
        painter.drawImage(target.topLeft(), drawn);
    } catch (const std::exception &) {
        // Unreadable: the framed blank.
    }
    return thumbnail;
}

qint64 ThumbnailCost(const QString &path)
{
    return tw::document::scaledLoadCost(path, kInnerArea.size());
}

} // namespace tw::thumbnails

void TThumbnailsShared::push(TResult result)
{
    bool first = false;
    {
        QMutexLocker lock(&m_mutex);
        first = m_results.empty();
        m_results.push_back(std::move(result));
    }
    if (first)
        m_notify();
}

std::vector<TThumbnailsShared::TResult> TThumbnailsShared::take()
{
    QMutexLocker lock(&m_mutex);
    return std::exchange(m_results, {});
}

TThumbnailThread::TThumbnailThread(std::shared_ptr<TThumbnailsShared> shared, TMaker maker, QString fileName,
                                   int imageIndex, quint64 generation)
    : m_shared(std::move(shared))
    , m_maker(std::move(maker))
    , m_fileName(std::move(fileName))
    , m_imageIndex(imageIndex)
    , m_generation(generation)
{
}

namespace {

// Qt's thread priorities change nothing under Linux's normal scheduler; a nice value
// of the worker's own thread does, so the window's thread gets a core whenever it has
// work while every worker decodes.
void lowerThisThread()
{
    constexpr int kNiceStep = 5;
    thread_local bool lowered = false;
    if (lowered)
        return;
    lowered = true;
    const pid_t thread = gettid();
    errno = 0;
    const int nice = getpriority(PRIO_PROCESS, id_t(thread));
    if (errno == 0)
        setpriority(PRIO_PROCESS, id_t(thread), std::min(19, nice + kNiceStep));
}

} // namespace

void TThumbnailThread::run()
{
    const auto stale = [this] { return m_shared->generation() != m_generation; };
    if (stale())
        return;
    lowerThisThread();
    // A list that moved on (another folder, or gone: the program ends) stops the
    // reading and decoding at their next step.
    const tw::TStopScope whileCurrent(stale);
    QImage image;
    {
        // The picture is made only when the program's thumbnail work has room for it.
        const TThumbnailBudget::TTicket room =
            TThumbnailBudget::Instance().Acquire(tw::thumbnails::ThumbnailCost(m_fileName), stale);
        if (!room)
            return;
        try {
            image = m_maker(m_fileName);
        } catch (...) {
            image = tw::thumbnails::BlankThumbnail();
        }
    }
    if (stale())
        return;
    m_shared->push({m_imageIndex, m_generation, std::move(image)});
}
