/*
 * Turns a typed company link into the URL to open, or an empty URL when nothing should open.
 */
#include "CompanyLink.h"

QUrl CompanyLinkUrl(const QString &text)
{
    QString address = text.trimmed();
    if (address.isEmpty())
        return {};
    if (!address.startsWith(QLatin1String("http://"), Qt::CaseInsensitive)
        && !address.startsWith(QLatin1String("https://"), Qt::CaseInsensitive)) {
        if (address.contains(QLatin1String("://")))
            return {};
        address.prepend(QLatin1String("http://"));
    }
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return {};
    return url;
}
