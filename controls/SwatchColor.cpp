/*
 * Helpers the colour lists share: a warning glyph drawn once and a "%s" filler.
 */
#include "SwatchColor.h"

#include <QPainter>
#include <QPainterPath>

const QImage &OutOfGamutGlyph()
{
    // A function-local static paints the glyph on the first call; later calls return the same
    // image.
    static const QImage glyph = [] {
        QImage image(16, 16, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath triangle;
        triangle.moveTo(8, 1);
        triangle.lineTo(15, 14);
        triangle.lineTo(1, 14);
        triangle.closeSubpath();
        p.setPen(QPen(Qt::black, 1));
        p.setBrush(QColor(255, 208, 0));
        p.drawPath(triangle);
        p.setPen(QPen(Qt::black, 1.6));
        p.drawLine(QPointF(8, 5), QPointF(8, 10));
        p.drawPoint(QPointF(8, 12));
        return image;
    }();
    return glyph;
}

// Each arg fills the next "%s" from the left. Spare args are dropped and spare "%s" stay, so "%s
// of %s" with "3" gives "3 of %s". Text is cut only from format, so a "%s" inside an arg stays as
// it is.
QString FormatStr(const QString &format, const QStringList &args)
{
    QString result;
    qsizetype from = 0;
    for (const QString &arg : args) {
        const qsizetype at = format.indexOf(QLatin1String("%s"), from);
        if (at < 0)
            break;
        result += QStringView(format).mid(from, at - from);
        result += arg;
        from = at + 2;
    }
    result += QStringView(format).mid(from);
    return result;
}
