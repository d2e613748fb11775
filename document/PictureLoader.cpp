#include "PictureLoader.h"

#include "DocumentError.h"
#include "PictureFile.h"
#include "StopScope.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <future>
#include <system_error>
#include <thread>

namespace tw::document {

namespace {

enum class TPictureKind { Document, Jpeg, Other };

QString lowerSuffix(const QString &path)
{
    const QString name = QFileInfo(path).fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : name.mid(dot + 1).toLower();
}

TPictureKind kindOf(const QString &suffix)
{
    if (suffix == QLatin1String("qor"))
        return TPictureKind::Document;
    if (jpegPictureSuffixes().contains(suffix))
        return TPictureKind::Jpeg;
    return TPictureKind::Other;
}

[[noreturn]] void throwUnreadable()
{
    throw EPictureUnreadableError(QStringLiteral("The picture cannot be read."));
}

QImage toRgb32(QImage image)
{
    if (image.isNull())
        throwUnreadable();
    // In place where the formats allow (32-bit ones do): a second picture-sized buffer
    // would cost a fault per page of fresh memory and another pass.
    image.convertTo(QImage::Format_RGB32);
    return image;
}

// A JPEG's own errors say which marker failed; the caller only needs to know that the
// picture is unreadable. Size refusals keep their own message.
template<typename Decode>
auto decodeJpegChecked(Decode decode) -> decltype(decode())
{
    try {
        return decode();
    } catch (const EPictureTooLargeError &) {
        throw;
    } catch (const EPictureUnreadableError &) {
        throw;
    } catch (const EAbort &) {
        throw;
    } catch (const Exception &) {
        throwUnreadable();
    }
}

// The bytes for Qt's readers, which take them a part at a time as they decode (rows,
// strips, chunks): a read fails once the thread's stop scope asks, so the reader gives
// up there.
class TStoppableBuffer : public QBuffer
{
public:
    using QBuffer::QBuffer;

    bool stopped() const noexcept { return m_stopped; }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        if (m_stopped || tw::stopRequested()) {
            m_stopped = true;
            return -1;
        }
        return QBuffer::readData(data, maxSize);
    }

private:
    bool m_stopped = false;
};

// Qt's reader over the bytes, the format from the extension and then the content; the
// header's size is checked before anything is decoded.
class TCheckedReader
{
public:
    TCheckedReader(const TSharedBytes &bytes, const QString &suffix, qint64 pixelLimit)
        : m_bytes(QByteArray::fromRawData(bytes.data(), bytes.size())), m_buffer(&m_bytes)
    {
        m_buffer.open(QIODevice::ReadOnly);
        m_reader.setDevice(&m_buffer);
        m_reader.setFormat(suffix.toLatin1());
        m_reader.setDecideFormatFromContent(true);
        m_size = m_reader.size();
        if (m_size.isValid() && qint64(m_size.width()) * m_size.height() > pixelLimit)
            throwPictureTooLarge(m_size.width(), m_size.height());
    }

    QSize size() const { return m_size; }
    QByteArray format() const { return m_reader.format(); }
    void setScaledSize(QSize size) { m_reader.setScaledSize(size); }

    QImage read()
    {
        QImage image;
        const bool read = m_reader.read(&image);
        if (m_buffer.stopped())
            throw EAbort();
        if (!read)
            throwUnreadable();
        return image;
    }

private:
    QByteArray m_bytes; // the caller's bytes, not copied: they outlive the reader
    TStoppableBuffer m_buffer;
    QImageReader m_reader;
    QSize m_size;
};

// The most threads, besides the loader's own, that build a document's area regions.
constexpr std::size_t kMaxRegionHelpers = 3;

// Formats whose reader draws the picture at a smaller size instead of decoding it whole
// and shrinking it.
bool drawsSmall(const QByteArray &format)
{
    return format == "svg" || format == "svgz";
}

// The smallest size of the picture's proportions that still covers `atLeast`.
QSize coveringSize(QSize picture, QSize atLeast)
{
    const double f = std::max(double(atLeast.width()) / picture.width(), double(atLeast.height()) / picture.height());
    return QSize(std::max(1, int(std::ceil(picture.width() * f))), std::max(1, int(std::ceil(picture.height() * f))));
}

// The regions of the channels inside the picture, in their order, built on a few
// threads: a document may hold thousands of areas and tens of millions of rectangles.
// Areas are taken one at a time, so a thread with a large one leaves the rest to the
// others.
std::vector<QRegion> channelRegions(const TAlphaChannels &channels, QSize picture)
{
    const std::size_t count = std::size_t(channels.Count());
    std::vector<QRegion> all(count);
    std::atomic<std::size_t> next{0};
    const auto work = [&] {
        for (std::size_t i = next++; i < count; i = next++)
            all[i] = channels.GetItem(qsizetype(i)).GetRectangles().regionInside(picture);
    };
    // Beside the thread that decodes the picture; a small document needs no more than one.
    const unsigned cores = std::max(2u, std::thread::hardware_concurrency());
    std::size_t helpers = std::min<std::size_t>({cores / 2 - 1, kMaxRegionHelpers, count / 2});
    std::vector<std::future<void>> running;
    running.reserve(helpers);
    try {
        for (std::size_t h = 0; h < helpers; ++h)
            running.push_back(std::async(std::launch::async, work));
    } catch (const std::system_error &) {
        // No thread to be had: the ones running, and this one, do the work.
    }
    work();
    for (std::future<void> &helper : running)
        helper.get();
    return all;
}

} // namespace

const QStringList &jpegPictureSuffixes()
{
    static const QStringList suffixes{QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("jpe"),
                                      QStringLiteral("jfif")};
    return suffixes;
}

TLoadedPicture loadPicture(const QString &path, qint64 pixelLimit, TAreaRegions regions)
{
    TLoadedPicture loaded;
    const QString suffix = lowerSuffix(path);
    TSharedBytes bytes = readPictureFile(path);
    switch (kindOf(suffix)) {
    case TPictureKind::Document:
        loaded.document = std::make_unique<TQORImage>();
        loaded.document->SetPixelLimit(pixelLimit);
        // The file's bytes go once the document holds what it read (a large picture
        // block is copied out of them): the areas' regions take as much memory again
        // and are built without them.
        readNamingFile(path, [&] { loaded.document->LoadFromBytes(std::move(bytes)); });
        if (regions == TAreaRegions::Build && loaded.document->GetAlphaChannels().Count() > 0) {
            // The decoding takes one core: the regions are built on others meanwhile.
            std::future<std::vector<QRegion>> built = std::async(std::launch::async, [&] {
                return channelRegions(loaded.document->GetAlphaChannels(),
                                      QSize(loaded.document->GetWidth(), loaded.document->GetHeight()));
            });
            loaded.document->AssignTo(loaded.bitmap);
            loaded.areaRegions = built.get();
        } else {
            loaded.document->AssignTo(loaded.bitmap);
        }
        break;
    case TPictureKind::Jpeg:
        loaded.bitmap = decodeJpegChecked([&] { return decodeJpeg(bytes.view(), pixelLimit); });
        break;
    case TPictureKind::Other: {
        TCheckedReader reader(bytes, suffix, pixelLimit);
        loaded.bitmap = reader.read();
        break;
    }
    }
    loaded.bitmap = toRgb32(std::move(loaded.bitmap));
    return loaded;
}

TScaledPicture loadPictureScaled(const QString &path, QSize atLeast, qint64 pixelLimit)
{
    TScaledPicture scaled;
    const QString suffix = lowerSuffix(path);
    const TPictureKind kind = kindOf(suffix);
    if (kind == TPictureKind::Document) {
        // The areas are not drawn: only the header and the picture block are read.
        TQORImage document;
        document.SetPixelLimit(pixelLimit);
        document.LoadPictureFromFile(path);
        scaled.fullSize = QSize(document.GetWidth(), document.GetHeight());
        scaled.image = toRgb32(decodeJpegChecked([&] { return document.data().GetImage().thumbnail(atLeast); }));
        return scaled;
    }
    const TSharedBytes bytes = readPictureFile(path);
    switch (kind) {
    case TPictureKind::Document:
        break;
    case TPictureKind::Jpeg: {
        const TJpegInfo info = decodeJpegChecked([&] { return readJpegInfo(bytes.view(), pixelLimit); });
        scaled.fullSize = QSize(info.width, info.height);
        scaled.image = decodeJpegChecked([&] { return decodeJpegScaled(bytes.view(), atLeast, info); });
        break;
    }
    case TPictureKind::Other: {
        TCheckedReader reader(bytes, suffix, pixelLimit);
        scaled.fullSize = reader.size();
        const bool larger = reader.size().isValid() && reader.size().width() > atLeast.width()
                            && reader.size().height() > atLeast.height();
        if (larger && drawsSmall(reader.format())) {
            reader.setScaledSize(coveringSize(reader.size(), atLeast));
            scaled.image = reader.read();
        } else {
            // Qt's other readers decode whole and shrink what they decoded, losing the
            // palette of a 1-bit picture: shrunk here from RGB32 instead, at the same cost.
            scaled.image = toRgb32(reader.read());
            if (larger)
                scaled.image =
                    scaled.image.scaled(coveringSize(reader.size(), atLeast), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        }
        if (!scaled.fullSize.isValid())
            scaled.fullSize = scaled.image.size();
        break;
    }
    }
    scaled.image = toRgb32(std::move(scaled.image));
    return scaled;
}

namespace {

// Enough of a JPEG to reach its first scan behind the usual metadata; a longer head is
// read when that is not enough.
constexpr qint64 kJpegHead = qint64(256) << 10;
constexpr qint64 kLongJpegHead = qint64(8) << 20;

// The decoding cost of the JPEG stream starting `at` in the file, `length` bytes long.
qint64 jpegDecodeCost(const QString &path, qint64 at, qint64 length, QSize atLeast)
{
    for (const qint64 head : {kJpegHead, kLongJpegHead}) {
        const TSharedBytes start = readPictureFileStart(path, at + std::min(head, length));
        if (start.size() <= at)
            return 0;
        const qint64 cost = jpegScaledDecodeBytes(start.view().sliced(at), atLeast);
        if (cost >= 0)
            return cost;
        if (head >= length)
            return 0; // no frame at all: refused without decoding
    }
    // The frame lies past every head read: counted as the largest picture.
    return kDefaultPixelLimit * 4;
}

} // namespace

qint64 scaledLoadCost(const QString &path, QSize atLeast)
{
    const QFileInfo info(path);
    if (!info.isFile())
        return 0;
    const qint64 fileBytes = std::min(info.size(), kMaxPictureFileBytes);
    try {
        switch (kindOf(lowerSuffix(path))) {
        case TPictureKind::Document: {
            const TSharedBytes header = readPictureFileStart(path, TQORImage::kHeaderSize);
            if (header.size() < TQORImage::kHeaderSize)
                return header.size();
            TQORImage document;
            document.ReadHeader(header.toByteArray());
            const qint64 jpeg = std::clamp<qint64>(document.ImageSize, 0, fileBytes - TQORImage::kHeaderSize);
            return TQORImage::kHeaderSize + jpeg + jpegDecodeCost(path, TQORImage::kHeaderSize, jpeg, atLeast);
        }
        case TPictureKind::Jpeg:
            return fileBytes + jpegDecodeCost(path, 0, fileBytes, atLeast);
        case TPictureKind::Other: {
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly))
                return 0;
            QImageReader reader(&file, lowerSuffix(path).toLatin1());
            reader.setDecideFormatFromContent(true);
            const QSize size = reader.size();
            if (!size.isValid())
                return fileBytes + kDefaultPixelLimit * 4; // nothing known before decoding
            const qint64 pixels = qint64(size.width()) * size.height();
            if (pixels > kDefaultPixelLimit)
                return 0;
            if (drawsSmall(reader.format()) && size.width() > atLeast.width() && size.height() > atLeast.height()) {
                const QSize covering = coveringSize(size, atLeast);
                return fileBytes + qint64(covering.width()) * covering.height() * 4;
            }
            // Decoded whole in the reader's format, then made RGB32 to be scaled down.
            const QImage::Format format = reader.imageFormat();
            const int depth = format == QImage::Format_Invalid ? 32 : QImage::toPixelFormat(format).bitsPerPixel();
            const bool converted = format != QImage::Format_RGB32 && format != QImage::Format_ARGB32_Premultiplied;
            return fileBytes + pixels * std::max(depth, 1) / 8 + (converted ? pixels * 4 : 0);
        }
        }
    } catch (const Exception &) {
        // Refused when it is read: the refusal costs next to nothing.
    }
    return 0;
}

} // namespace tw::document
