#pragma once

#include "QORData.h"
#include "SharedBytes.h"

#include <QByteArray>
#include <QDate>
#include <QString>

#include <cstdint>
#include <functional>

class QIODevice;
class QPainter;
class QRect;

// An image document (".qor"): a 332-byte header, the photograph as one JPEG stream and
// the channel block. Loading is all or nothing: a failed load keeps nothing of the file.
class TQORImage
{
public:
    static constexpr qsizetype kHeaderSize = 332;

    TQORImage();

    QString Author;
    QString Comments;
    QDate CreationDate;
    // Byte length of the JPEG block as last read from or written to a header.
    std::int32_t ImageSize = 0;

    static QString GetImageType();
    QString GetVersion() const;
    void SetVersion(const QString &version);

    TQORData &data() noexcept { return m_data; }
    const TQORData &data() const noexcept { return m_data; }
    TAlphaChannels &GetAlphaChannels() noexcept { return m_data.GetAlphaChannels(); }
    const TAlphaChannels &GetAlphaChannels() const noexcept { return m_data.GetAlphaChannels(); }

    // JPEG quality (1..100) used when a changed picture is encoded; 100 by default.
    void SetOriginalCompression(int quality) noexcept { m_data.SetQuality(quality); }
    int GetOriginalCompression() const noexcept { return m_data.GetQuality(); }

    // Pictures over this many pixels are refused when loading, before any decoding.
    void SetPixelLimit(qint64 pixels) noexcept { m_pixelLimit = pixels; }
    qint64 GetPixelLimit() const noexcept { return m_pixelLimit; }

    bool GetEmpty() const noexcept { return m_data.GetImage().isEmpty(); }
    int GetWidth() const noexcept { return m_data.GetImage().width(); }
    int GetHeight() const noexcept { return m_data.GetImage().height(); }

    // The photograph only: channels, version and header texts stay.
    void Assign(const TQORImage &source);
    void Assign(const QImage &bitmap);
    void AssignTo(TQORImage &dest) const { dest.Assign(*this); }
    // The decoded photograph (null when empty).
    void AssignTo(QImage &dest) const { dest = m_data.GetImage().bitmap(); }

    // Stretches the photograph into `rect`; nothing when there is none.
    void Draw(QPainter &painter, const QRect &rect) const;

    // Reads the stream whole (at most kMaxPictureFileBytes) from its start.
    void LoadFromStream(QIODevice &stream);
    // A document's bytes; the picture keeps its part of them without a copy. With
    // TChannelBlock::Skip the channels are not read (the bytes may end after the picture).
    enum class TChannelBlock { Read, Skip };
    void LoadFromBytes(tw::document::TSharedBytes bytes, TChannelBlock channels = TChannelBlock::Read);
    void SaveToStream(QIODevice &stream);
    // Only a regular file is read (see readPictureFile).
    void LoadFromFile(const QString &path);
    // The header and the photograph only: the file is read no further than the picture
    // block, so a document's thumbnail costs its picture whatever its areas hold.
    void LoadPictureFromFile(const QString &path);
    // Written beside the target and renamed over it only when complete.
    void SaveToFile(const QString &path);

    // The header as the file holds it; ReadHeader also takes the JPEG length.
    QByteArray WriteHeader(std::int32_t imageSize) const;
    void ReadHeader(const QByteArray &header);

private:
    TQORData m_data;
    qint64 m_pixelLimit = tw::document::kDefaultPixelLimit;
};

namespace tw::document {

// "ddmmyyyy" to a date; day and month default to 1 and the year to 1900 when not a
// number; an impossible date reads as 1 January 1900.
QDate parseHeaderDate(const QString &text);

// The document path a save really writes: the extension replaced by ".qor".
QString documentPathFor(const QString &path);

// Asked when the backup copy cannot be made (the backup's path and the system's
// reason): true saves the document without it.
using TSaveWithoutBackup = std::function<bool(const QString &backup, const QString &reason)>;

// Saves `image` at documentPathFor(path) and answers that path. With
// `createBackupFile`, an existing document of that path is first copied to the same
// name with ".bak", replacing an older backup only by a complete copy. When that copy
// cannot be made, nothing is written unless `saveWithoutBackup` answers true; the
// answer is then an empty text.
QString saveDocument(TQORImage &image, const QString &path, bool createBackupFile,
                     const TSaveWithoutBackup &saveWithoutBackup = {});

} // namespace tw::document
