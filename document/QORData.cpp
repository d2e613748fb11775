/*
 * Setting a picture or bitmap calls ImageChanged, which drops the channels once the picture is
 * empty.
 */
#include "QORData.h"

void TQORData::SetImage(const TJpegPicture &picture)
{
    m_picture = picture;
    ImageChanged();
}

void TQORData::SetBitmap(const QImage &bitmap)
{
    m_picture.setBitmap(bitmap);
    ImageChanged();
}

void TQORData::ImageChanged()
{
    if (m_picture.isEmpty())
        m_channels.Clear();
}

void TQORData::ReadImage(const tw::document::TSharedBytes &jpeg, qint64 pixelLimit)
{
    // No ImageChanged here, so the channels are kept whatever this read leaves.
    m_picture.loadFromBytes(jpeg, pixelLimit);
}
