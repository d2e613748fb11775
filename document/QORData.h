#pragma once

#include "AlphaChannels.h"
#include "JpegPicture.h"

#include <QByteArray>

// What a document holds besides its header: the photograph and the channels.
class TQORData
{
public:
    TAlphaChannels &GetAlphaChannels() noexcept { return m_channels; }
    const TAlphaChannels &GetAlphaChannels() const noexcept { return m_channels; }
    void SetAlphaChannels(const TAlphaChannels &channels) { m_channels = channels; }
    qsizetype GetChannelsCount() const noexcept { return m_channels.Count(); }

    const TJpegPicture &GetImage() const noexcept { return m_picture; }
    void SetImage(const TJpegPicture &picture);
    void SetBitmap(const QImage &bitmap);

    // The JPEG stream as it would be written, encoded at most once per change.
    tw::document::TSharedBytes GetImageData() const { return m_picture.compressed(m_quality); }
    // The same as an array of its own (a copy of bytes read from a file).
    QByteArray GetImageBytes() const { return GetImageData().toByteArray(); }
    qsizetype GetImageSize() const { return GetImageData().size(); }

    int GetQuality() const noexcept { return m_quality; }
    void SetQuality(int quality) noexcept { m_quality = quality; }

    // An emptied picture takes the channels with it.
    void ImageChanged();

    // ReadImage: the stored JPEG length of bytes becomes the picture (its header checked
    // against `pixelLimit`); then the channel block.
    void ReadImage(const tw::document::TSharedBytes &jpeg, qint64 pixelLimit);

private:
    TAlphaChannels m_channels;
    TJpegPicture m_picture;
    int m_quality = 100;
};
