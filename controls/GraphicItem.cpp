/*
 * Each setter stores its value and then reports to the owning collection. A caption change also
 * resets the measured width to -1 and flags the collection to measure again. Changed calls the
 * collection's Update, which refreshes the view unless a BeginUpdate is still open.
 */
#include "GraphicItem.h"

#include "ConvertError.h"
#include "GraphicItems.h"

#include <QMetaObject>
#include <QObject>

TGraphicItem::TGraphicItem(TGraphicItems *collection)
    : m_collection(collection)
{
}

void TGraphicItem::SetCaption(const QString &caption)
{
    m_caption = caption;
    m_captionWidth = -1;
    if (m_collection)
        m_collection->CaptionChanged();
    Changed();
}

void TGraphicItem::SetBitmap(const QImage &bitmap)
{
    // Stored as RGB32 so that every picture has one format; a null image stays null.
    m_bitmap = bitmap.isNull() ? QImage() : bitmap.convertToFormat(QImage::Format_RGB32);
    Changed();
}

void TGraphicItem::SetTag(int tag)
{
    // An equal tag causes no refresh.
    if (tag == m_tag)
        return;
    m_tag = tag;
    Changed();
}

void TGraphicItem::Assign(const TGraphicItem &source)
{
    if (&source == this)
        return;
    m_caption = source.m_caption;
    m_captionWidth = -1;
    m_bitmap = source.m_bitmap;
    if (m_collection)
        m_collection->CaptionChanged();
    Changed();
}

void TGraphicItem::Assign(const QObject *source)
{
    // Names the source's class, or "nil" for none. It always throws.
    const QString from = source ? QString::fromLatin1(source->metaObject()->className()) : QStringLiteral("nil");
    throw EConvertError(QStringLiteral("Cannot assign %1 to %2.").arg(from, QStringLiteral("TGraphicItem")));
}

qsizetype TGraphicItem::Index() const
{
    // -1 for an item with no collection.
    return m_collection ? m_collection->IndexOf(this) : -1;
}

void TGraphicItem::Changed()
{
    if (m_collection)
        m_collection->Update();
}
