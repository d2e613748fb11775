/*
 * Reads and writes an image document laid out as a fixed 332-byte header, a JPEG block whose byte
 * length the header holds at offset 328, and a trailing channel block. Every load path (stream,
 * file, picture only) ends in LoadFromBytes, which fills a fresh TQORImage and copies its results
 * into this one only after all checks and decoding have passed. Saving encodes the picture and
 * serialises the channels into memory before touching the output, then truncates it and writes
 * header, JPEG and channels in that order. The namespace functions parse header dates, derive the
 * .qor path a save writes, and make an optional .bak copy before saving.
 */
#include "QORImage.h"

#include "ByteStream.h"
#include "DocumentError.h"
#include "PictureFile.h"
#include "SafeFileWriter.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainter>

#include <algorithm>
#include <cstring>
#include <limits>

namespace {

constexpr char kMagic[] = "QOR Systems Image"; // 17 characters and its NUL
// Each text field starts right after the one before: 18 + 11 = 29, 29 + 9 = 38, 38 + 31 = 69, and
// the comments end at 69 + 256 = 325.
constexpr qsizetype kVersionAt = 18;
constexpr qsizetype kVersionField = 11;
constexpr qsizetype kDateAt = 29;
constexpr qsizetype kDateField = 9;
constexpr qsizetype kAuthorAt = 38;
constexpr qsizetype kAuthorField = 31;
constexpr qsizetype kCommentsAt = 69;
constexpr qsizetype kCommentsField = 256;
// The JPEG length is a 32-bit integer at bytes 328 to 331, the last four of the 332-byte header.
constexpr qsizetype kLengthAt = 328;

QString fieldText(const QByteArray &header, qsizetype at, qsizetype size)
{
    // Only the field's own bytes are given to the reader, so a text can never run into the next
    // field.
    tw::document::TByteReader reader(QByteArrayView(header).sliced(at, size));
    return reader.readText(size);
}

void writeAll(QIODevice &stream, QByteArrayView bytes)
{
    if (stream.write(bytes.data(), bytes.size()) != bytes.size())
        throw EQORImageError(QString::fromLatin1(tw::document::kStreamWriteError));
}

} // namespace

TQORImage::TQORImage() : CreationDate(QDate::currentDate()) {}

QString TQORImage::GetImageType()
{
    return QString::fromLatin1(kMagic);
}

QString TQORImage::GetVersion() const
{
    // Any stored version other than 1 reads as "2.0".
    return GetAlphaChannels().Version == 1 ? QStringLiteral("1.0") : QStringLiteral("2.0");
}

void TQORImage::SetVersion(const QString &version)
{
    // Any text other than exactly "1.0", including an empty or unknown one, stores version 2.
    GetAlphaChannels().Version = version == QLatin1String("1.0") ? 1 : 2;
}

void TQORImage::Assign(const TQORImage &source)
{
    // Assigning an image to itself is skipped.
    if (&source != this)
        m_data.SetImage(source.m_data.GetImage());
}

void TQORImage::Assign(const QImage &bitmap)
{
    m_data.SetBitmap(bitmap);
}

void TQORImage::Draw(QPainter &painter, const QRect &rect) const
{
    if (GetEmpty())
        return;
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(rect, m_data.GetImage().bitmap());
    painter.restore();
}

QByteArray TQORImage::WriteHeader(std::int32_t imageSize) const
{
    // Zero-filled, so every field shorter than its slot ends in NUL bytes, and byte 17 after the
    // 17 magic characters is the NUL that ReadHeader compares.
    QByteArray header(kHeaderSize, '\0');
    std::memcpy(header.data(), kMagic, 17);
    // At most 10 characters into the 11-byte field, leaving its last byte zero.
    const QByteArray version = GetVersion().toLatin1().left(10);
    std::memcpy(header.data() + kVersionAt, version.constData(), std::size_t(version.size()));
    // An invalid date is written as 01011900, the same value parseHeaderDate gives for a date it
    // cannot read.
    const QDate date = CreationDate.isValid() ? CreationDate : QDate(1900, 1, 1);
    const QByteArray dateText = QString::asprintf("%02d%02d%04d", date.day(), date.month(), date.year()).toLatin1().left(8);
    std::memcpy(header.data() + kDateAt, dateText.constData(), std::size_t(dateText.size()));
    QByteArray texts;
    tw::document::TByteWriter writer(texts);
    writer.writeText(Author, kAuthorField, 30);
    writer.writeText(Comments, kCommentsField, 255);
    // The author field ends at offset 69 where the comments field begins, so both are copied into
    // place with one block.
    std::memcpy(header.data() + kAuthorAt, texts.constData(), std::size_t(texts.size()));
    tw::document::putInt32(header.data() + kLengthAt, imageSize);
    return header;
}

void TQORImage::ReadHeader(const QByteArray &header)
{
    // sizeof kMagic counts the terminating NUL, so 18 bytes are compared, not 17.
    if (header.size() < kHeaderSize || std::memcmp(header.constData(), kMagic, sizeof kMagic) != 0)
        tw::document::throwInvalidFormat();
    SetVersion(fieldText(header, kVersionAt, kVersionField));
    CreationDate = tw::document::parseHeaderDate(fieldText(header, kDateAt, kDateField));
    Author = fieldText(header, kAuthorAt, kAuthorField);
    Comments = fieldText(header, kCommentsAt, kCommentsField);
    // Negative or oversized lengths are not rejected here; LoadFromBytes checks them against the
    // bytes it has.
    ImageSize = tw::document::int32At(header.constData() + kLengthAt);
}

void TQORImage::LoadFromStream(QIODevice &stream)
{
    // A sequential device cannot seek and is read from wherever it stands.
    if (!stream.isSequential())
        stream.seek(0);
    // Read whole, but never past the limit, whatever the device claims.
    const qint64 limit = tw::document::kMaxPictureFileBytes;
    QByteArray all;
    for (;;) {
        const QByteArray chunk = stream.read(1 << 20);
        if (chunk.isEmpty())
            break;
        all += chunk;
        // The check comes after each 1 MiB chunk, so at most one chunk past the limit is held
        // before the throw.
        if (all.size() > limit)
            throw EQORImageError(QStringLiteral("The document is larger than %1 MiB.").arg(limit >> 20));
    }
    LoadFromBytes(std::move(all));
}

void TQORImage::LoadFromBytes(tw::document::TSharedBytes all, TChannelBlock channels)
{
    // Everything goes into a fresh document first, so a failure keeps nothing.
    TQORImage loaded;
    // The fresh document uses this one's pixel limit and JPEG quality, so settings made before the
    // load still apply.
    loaded.m_pixelLimit = m_pixelLimit;
    loaded.m_data.SetQuality(m_data.GetQuality());
    if (all.size() < kHeaderSize)
        tw::document::throwInvalidFormat();
    loaded.ReadHeader(all.view().first(kHeaderSize).toByteArray());
    // A negative length is a malformed header; a length beyond the bytes present means the data
    // was cut short, reported as a read error instead.
    if (loaded.ImageSize < 0)
        tw::document::throwInvalidFormat();
    if (loaded.ImageSize > all.size() - kHeaderSize)
        tw::document::throwReadError();
    const qsizetype restAt = kHeaderSize + loaded.ImageSize;
    // The JPEG block is kept where it lies: a large picture is not copied. Only when
    // the channel block is large beside it is the picture copied out, not to keep the
    // block's room with it.
    tw::document::TSharedBytes jpeg = all.sliced(kHeaderSize, loaded.ImageSize);
    const qsizetype restSize = all.size() - restAt;
    // Example: a 4 MiB picture followed by 2 MiB of channels gives 2 MiB > 1 MiB and 2 MiB > 1
    // MiB, so the picture is copied out; with 512 KiB of channels it stays a slice of the whole
    // buffer.
    if (restSize > (1 << 20) && restSize > loaded.ImageSize / 4)
        jpeg = jpeg.detached();
    loaded.m_data.ReadImage(jpeg, m_pixelLimit);
    if (channels == TChannelBlock::Read) {
        tw::document::TByteReader reader(all.view().sliced(restAt));
        loaded.GetAlphaChannels().LoadFromStream(reader);
    }

    // Reached only when nothing above threw, so a failure leaves this document unchanged.
    Author = std::move(loaded.Author);
    Comments = std::move(loaded.Comments);
    CreationDate = loaded.CreationDate;
    ImageSize = loaded.ImageSize;
    m_data.SetImage(loaded.m_data.GetImage());
    // The version lives in the channels, so it comes across here; with TChannelBlock::Skip these
    // are the fresh document's channels holding only the header's version.
    m_data.SetAlphaChannels(loaded.GetAlphaChannels());
}

void TQORImage::SaveToStream(QIODevice &stream)
{
    // Encode (at most once) before writing anything, so an encoding failure leaves
    // the stream as it was.
    const tw::document::TSharedBytes jpeg = m_data.GetImageData();
    // Keeps header plus JPEG within the 32-bit range, so the length stored in the header cannot
    // wrap.
    if (jpeg.size() > std::numeric_limits<std::int32_t>::max() - kHeaderSize)
        throw EQORImageError(QStringLiteral("The picture is too large to save."));
    QByteArray channels;
    tw::document::TByteWriter writer(channels);
    GetAlphaChannels().SaveToStream(writer);

    if (!stream.isSequential())
        stream.seek(0);
    // Truncating drops the tail of a longer earlier content that would otherwise follow the new
    // bytes.
    if (auto *file = qobject_cast<QFile *>(&stream))
        file->resize(0);
    else if (auto *buffer = qobject_cast<QBuffer *>(&stream))
        buffer->buffer().clear();
    // Set before the header is built, so the member matches what the file now says.
    ImageSize = std::int32_t(jpeg.size());
    writeAll(stream, WriteHeader(ImageSize));
    writeAll(stream, jpeg.view());
    writeAll(stream, channels);
}

void TQORImage::LoadFromFile(const QString &path)
{
    // The whole file is read into memory first, then parsed as bytes.
    tw::document::readNamingFile(path, [&] { LoadFromBytes(tw::document::readPictureFile(path)); });
}

void TQORImage::LoadPictureFromFile(const QString &path)
{
    const tw::document::TSharedBytes header = tw::document::readPictureFileStart(path, kHeaderSize);
    if (header.size() < kHeaderSize)
        tw::document::throwInvalidFormat();
    // Only the length is taken here; the header's magic and fields are checked when LoadFromBytes
    // reads it again.
    const std::int32_t imageSize = tw::document::int32At(header.data() + kLengthAt);
    // The header is read again with the picture and checked there as a whole.
    tw::document::readNamingFile(path, [&] {
        // A negative length is clamped to zero for the read so that LoadFromBytes, not the reader,
        // rejects it as an invalid format.
        LoadFromBytes(tw::document::readPictureFileStart(path, kHeaderSize + std::max<qint64>(imageSize, 0)),
                      TChannelBlock::Skip);
    });
}

void TQORImage::SaveToFile(const QString &path)
{
    try {
        tw::TSafeFileWriter file(path);
        try {
            SaveToStream(file.device());
        } catch (const EQORImageError &) {
            // When the writer itself failed, this throws its EFileWriteError, which the outer
            // handler reports with the disk's reason; otherwise the stream error goes on
            // unchanged.
            file.throwIfFailed(); // the disk's reason rather than the stream's
            throw;
        }
        // Without commit the target is never replaced.
        file.commit();
    } catch (const tw::EFileWriteError &e) {
        // The writer replaces a file only when the new one is complete.
        const QString name = QDir::toNativeSeparators(path);
        // The message tells whether an earlier file at that path still exists untouched.
        throw EQORImageError(
            QFileInfo::exists(path)
                ? QStringLiteral("The document \"%1\" could not be saved: %2. The file there is left as it was.")
                      .arg(name, e.reason())
                : QStringLiteral("The document \"%1\" could not be saved: %2.").arg(name, e.reason()));
    }
}

namespace tw::document {

QDate parseHeaderDate(const QString &text)
{
    const auto part = [&](qsizetype from, qsizetype length, int fallback) {
        bool ok = false;
        const int value = text.mid(from, length).toInt(&ok);
        return ok ? value : fallback;
    };
    // Example: "31021999" gives day 31, month 2, year 1999, an invalid date, so the result is 1
    // January 1900; "ab" gives all three fallbacks.
    const int day = part(0, 2, 1);
    const int month = part(2, 2, 1);
    const int year = part(4, 4, 1900);
    const QDate date(year, month, day);
    // Years 1..9999 are those a date of the original platform can hold.
    if (!date.isValid() || year < 1 || year > 9999)
        return QDate(1900, 1, 1);
    return date;
}

QString documentPathFor(const QString &path)
{
    const QFileInfo info(path);
    const QString name = info.fileName();
    // The last dot counts: "a.b.jpg" becomes "a.b.qor", a name without a dot gets ".qor" appended,
    // and ".x" becomes ".qor".
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString base = dot < 0 ? name : name.left(dot);
    // The folder part is kept exactly as given, separators included.
    const QString folder = path.left(path.size() - name.size());
    return folder + base + QStringLiteral(".qor");
}

namespace {

// An older backup is replaced only by a complete copy. Answers why the copy could not
// be made, or an empty text when it was.
QString copyToBackup(const QString &source, const QString &backup)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return in.errorString();
    try {
        tw::TSafeFileWriter copy(backup);
        while (!in.atEnd()) {
            const QByteArray chunk = in.read(1 << 20);
            if (chunk.isEmpty())
                break;
            copy.write(chunk);
        }
        // A read error or a stop before the end returns without commit, so an existing backup
        // stays as it was.
        if (in.error() != QFileDevice::NoError || !in.atEnd())
            return in.errorString();
        copy.commit();
    } catch (const tw::EFileWriteError &e) {
        return e.reason();
    }
    // An empty text means the copy succeeded.
    return {};
}

} // namespace

QString saveDocument(TQORImage &image, const QString &path, bool createBackupFile,
                     const TSaveWithoutBackup &saveWithoutBackup)
{
    const QString target = documentPathFor(path);
    if (createBackupFile && QFileInfo(target).isFile()) {
        // The target always ends in ".qor", so dropping four characters and adding ".bak" turns
        // "photo.qor" into "photo.bak".
        const QString backup = target.left(target.size() - 4) + QStringLiteral(".bak");
        const QString reason = copyToBackup(target, backup);
        // An empty callback counts as a refusal: nothing is saved and an empty path is returned.
        if (!reason.isEmpty() && !(saveWithoutBackup && saveWithoutBackup(backup, reason)))
            return {};
    }
    image.SaveToFile(target);
    return target;
}

} // namespace tw::document
