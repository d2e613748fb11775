#include "JpegPicture.h"

void TJpegPicture::loadFromBytes(const QByteArray &jpeg, qint64 pixelLimit)
{
    m_pixelLimit = pixelLimit;
    if (jpeg.isEmpty()) {
        clear();
        return;
    }
    const tw::document::TJpegInfo info = tw::document::readJpegInfo(jpeg, pixelLimit);
    m_bytes = jpeg;
    m_bitmap = QImage();
    m_bytesMatchBitmap = true;
    m_bytesFromFile = true;
    m_bytesQuality = -1;
    m_width = info.width;
    m_height = info.height;
}

void TJpegPicture::setBitmap(const QImage &bitmap)
{
    if (bitmap.isNull()) {
        clear();
        return;
    }
    m_bitmap = bitmap.format() == QImage::Format_RGB32 ? bitmap : bitmap.convertToFormat(QImage::Format_RGB32);
    m_bytes.clear();
    m_bytesMatchBitmap = false;
    m_bytesFromFile = false;
    m_bytesQuality = -1;
    m_width = m_bitmap.width();
    m_height = m_bitmap.height();
}

void TJpegPicture::clear()
{
    m_bytes.clear();
    m_bitmap = QImage();
    m_bytesMatchBitmap = false;
    m_bytesFromFile = false;
    m_bytesQuality = -1;
    m_width = 0;
    m_height = 0;
}

QImage TJpegPicture::bitmap() const
{
    if (m_bitmap.isNull() && !m_bytes.isEmpty()) {
        m_bitmap = tw::document::decodeJpeg(m_bytes, m_pixelLimit);
        m_bytesMatchBitmap = true;
    }
    return m_bitmap;
}

QImage TJpegPicture::thumbnail(QSize atLeast) const
{
    if (!m_bytes.isEmpty())
        return tw::document::decodeJpegScaled(m_bytes, atLeast, m_pixelLimit);
    return m_bitmap;
}

QByteArray TJpegPicture::compressed(int quality) const
{
    if (m_bitmap.isNull() || (m_bytesMatchBitmap && (m_bytesFromFile || m_bytesQuality == quality)))
        return m_bytes;
    m_bytes = tw::document::encodeJpeg(m_bitmap, quality);
    m_bytesMatchBitmap = true;
    m_bytesQuality = quality;
    return m_bytes;
}
