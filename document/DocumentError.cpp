#include "DocumentError.h"

namespace tw::document {

void throwInvalidFormat()
{
    throw EQORImageError(QString::fromLatin1(kInvalidQORFormat));
}

void throwReadError()
{
    throw EQORImageError(QString::fromLatin1(kStreamReadError));
}

void throwPictureTooLarge(qint64 width, qint64 height)
{
    throw EPictureTooLargeError(
        QStringLiteral("The picture is too large to open: %1 x %2 pixels.").arg(width).arg(height));
}

} // namespace tw::document
