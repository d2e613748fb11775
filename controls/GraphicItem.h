#pragma once

#include <QImage>
#include <QRect>
#include <QString>

class QObject;
class TGraphicItems;

// One entry of a graphic view: a caption and a picture (the item's own copy).
class TGraphicItem
{
public:
    TGraphicItem(const TGraphicItem &) = delete;
    TGraphicItem &operator=(const TGraphicItem &) = delete;

    const QString &Caption() const noexcept { return m_caption; }
    void SetCaption(const QString &caption);
    const QImage &Bitmap() const noexcept { return m_bitmap; }
    void SetBitmap(const QImage &bitmap);
    // Changing the selection does not notify the view.
    bool Selected() const noexcept { return m_selected; }
    void SetSelected(bool selected) noexcept { m_selected = selected; }
    int Tag() const noexcept { return m_tag; }
    void SetTag(int tag);

    // The caption's width as the view last measured it; -1 until measured again.
    int CaptionWidth() const noexcept { return m_captionWidth; }
    void SetCaptionWidth(int width) const noexcept { m_captionWidth = width; }

    // Where the view lays the item out, in content coordinates (inclusive QRect).
    const QRect &Rect() const noexcept { return m_rect; }
    void SetRect(const QRect &rect) noexcept { m_rect = rect; }

    // Takes caption and picture from another item.
    void Assign(const TGraphicItem &source);
    // Any other source raises EConvertError "Cannot assign %s to %s." with both class names.
    void Assign(const QObject *source);

    qsizetype Index() const;
    TGraphicItems *Collection() const noexcept { return m_collection; }

private:
    friend class TGraphicItems;
    explicit TGraphicItem(TGraphicItems *collection);
    void Changed();

    TGraphicItems *m_collection;
    QString m_caption;
    QImage m_bitmap;
    bool m_selected = false;
    int m_tag = 0;
    mutable int m_captionWidth = -1;
    QRect m_rect;
};
