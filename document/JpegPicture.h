#pragma once

#include "JpegCodec.h"
#include "SharedBytes.h"

#include <QImage>

// The photograph of a document: the JPEG bytes as read and the decoded picture, each
// made from the other when first asked for. While the picture is unchanged since it
// was read, saving writes back the bytes that were read, so re-saving loses nothing.
class TJpegPicture
{
public:
    bool isEmpty() const noexcept { return m_bytes.isEmpty() && m_bitmap.isNull(); }
    int width() const noexcept { return m_info.width; }
    int height() const noexcept { return m_info.height; }

    // Takes a complete JPEG stream, sharing its bytes; only its header is read now (and
    // checked against `pixelLimit`). No bytes empty the picture.
    void loadFromBytes(const tw::document::TSharedBytes &jpeg, qint64 pixelLimit = tw::document::kDefaultPixelLimit);
    // Replaces the picture; it is encoded when next written.
    void setBitmap(const QImage &bitmap);
    void clear();

    // The decoded picture (Format_RGB32), null when empty. Throws for a damaged JPEG.
    QImage bitmap() const;
    // The picture decoded at a reduced DCT scale, still covering `atLeast`.
    QImage thumbnail(QSize atLeast) const;

    // The JPEG stream saving writes: the bytes as read while unchanged, otherwise one
    // encoding at `quality`, kept until the picture changes again.
    tw::document::TSharedBytes compressed(int quality) const;
    bool isUnchangedSinceRead() const noexcept { return m_bitmap.isNull() || m_bytesMatchBitmap; }

    qint64 pixelLimit() const noexcept { return m_pixelLimit; }

private:
    mutable tw::document::TSharedBytes m_bytes;
    mutable QImage m_bitmap;
    mutable bool m_bytesMatchBitmap = false;
    mutable int m_bytesQuality = -1; // quality of m_bytes when this object encoded them
    bool m_bytesFromFile = false;
    // The size, and for bytes read what checking them found.
    tw::document::TJpegInfo m_info;
    qint64 m_pixelLimit = tw::document::kDefaultPixelLimit;
};
