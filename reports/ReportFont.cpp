#include "ReportFont.h"

QString ReportFontFamily(const QString &layoutFamily)
{
    if (layoutFamily == QLatin1String("Times New Roman"))
        return QStringLiteral("Liberation Serif");
    if (layoutFamily == QLatin1String("Arial"))
        return QStringLiteral("Liberation Sans");
    if (layoutFamily == QLatin1String("Verdana"))
        return QStringLiteral("DejaVu Sans");
    return layoutFamily;
}

QFont ReportFont(const QString &layoutFamily, int pixels, bool bold)
{
    QFont font(ReportFontFamily(layoutFamily));
    font.setPixelSize(pixels);
    font.setBold(bold);
    font.setStyleStrategy(QFont::PreferOutline);
    return font;
}
