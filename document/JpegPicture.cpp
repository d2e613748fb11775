/*
 * Keeps a document's JPEG bytes and its decoded picture in step: loadFromBytes checks and stores
 * bytes, setBitmap stores pixels and drops bytes, bitmap() decodes on demand, and compressed()
 * hands back the stored bytes or encodes once and caches the result.
 */
#include "JpegPicture.h"

void TJpegPicture::loadFromBytes(const tw::document::TSharedBytes &jpeg, qint64 pixelLimit)
{
    m_pixelLimit = pixelLimit;
    if (jpeg.isEmpty()) {
        clear();
        return;
    }
    // Checked before any member changes, so a refused stream throws and leaves the previous
    // picture as it was.
    const tw::document::TJpegInfo info = tw::document::readJpegInfo(jpeg.view(), pixelLimit);
    m_bytes = jpeg;
    m_bitmap = QImage();
    m_bytesMatchBitmap = true;
    m_bytesFromFile = true;
    m_bytesQuality = -1;
    m_info = info;
}

void TJpegPicture::setBitmap(const QImage &bitmap)
{
    if (bitmap.isNull()) {
        clear();
        return;
    }
    // Held as RGB32, the form decodeJpeg also yields.
    m_bitmap = bitmap.format() == QImage::Format_RGB32 ? bitmap : bitmap.convertToFormat(QImage::Format_RGB32);
    m_bytes = {};
    m_bytesMatchBitmap = false;
    m_bytesFromFile = false;
    m_bytesQuality = -1;
    m_info = {};
    m_info.width = m_bitmap.width();
    m_info.height = m_bitmap.height();
}

void TJpegPicture::clear()
{
    m_bytes = {};
    m_bitmap = QImage();
    m_bytesMatchBitmap = false;
    m_bytesFromFile = false;
    m_bytesQuality = -1;
    m_info = {};
}

QImage TJpegPicture::bitmap() const
{
    if (m_bitmap.isNull() && !m_bytes.isEmpty()) {
        // Checked when the bytes came: their markers are not walked again.
        m_bitmap = tw::document::decodeJpeg(m_bytes.view(), m_info);
        m_bytesMatchBitmap = true;
    }
    return m_bitmap;
}

QImage TJpegPicture::thumbnail(QSize atLeast) const
{
    if (!m_bytes.isEmpty())
        return tw::document::decodeJpegScaled(m_bytes.view(), atLeast, m_info);
    return m_bitmap;
}

tw::document::TSharedBytes TJpegPicture::compressed(int quality) const
{
    // Bytes read from a file serve any quality; bytes this object encoded are reused only at their
    // own quality, so bytes encoded at 90 are encoded again when 80 is asked for.
    if (m_bitmap.isNull() || (m_bytesMatchBitmap && (m_bytesFromFile || m_bytesQuality == quality)))
        return m_bytes;
    m_bytes = tw::document::encodeJpeg(m_bitmap, quality);
    m_bytesMatchBitmap = true;
    m_bytesQuality = quality;
    return m_bytes;
}
