#pragma once

#include <QString>
#include <QUrl>

// The address a company's web link opens: the text trimmed; "http://" or "https://"
// (in any case) kept, another scheme refused, anything else taken as a host behind
// "http://". Empty when the result is not a valid URL with a host, so nothing opens.
QUrl CompanyLinkUrl(const QString &text);
