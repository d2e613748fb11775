/*
 * Keeps a picture and paints it repeated from the control's top left across its whole area,
 * painting nothing while it is null.
 */
#include "TiledImage.h"

#include <QPainter>
#include <QPixmap>

TTiledImage::TTiledImage(QWidget *parent)
    : QWidget(parent)
{
}

void TTiledImage::SetPicture(const QImage &picture)
{
    m_picture = picture;
    update();
}

void TTiledImage::paintEvent(QPaintEvent *)
{
    if (m_picture.isNull())
        return;
    QPainter painter(this);
    painter.drawTiledPixmap(rect(), QPixmap::fromImage(m_picture));
}
