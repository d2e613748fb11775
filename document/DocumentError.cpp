/*
 * Builds the texts of document and picture errors and throws the matching exception types. The
 * throw helpers never return, so a reader can call one as the last step of a failed check.
 */
#include "DocumentError.h"

#include <QDir>

namespace tw::document {

void throwInvalidFormat()
{
    throw EQORImageError(QString::fromLatin1(kInvalidQORFormat));
}

void throwReadError()
{
    throw EDocumentIncompleteError(QString::fromLatin1(kIncompleteDocument));
}

QString incompleteDocumentText(const QString &path)
{
    // The path is shown with the platform's native separators, such as backslashes on Windows.
    return QStringLiteral("The document \"%1\" is incomplete: the file ends before the end of the document.")
        .arg(QDir::toNativeSeparators(path));
}

void throwPictureTooLarge(qint64 width, qint64 height)
{
    throw EPictureTooLargeError(
        QStringLiteral("The picture is too large to open: %1 x %2 pixels.").arg(width).arg(height));
}

QString tooManyAreasText(qint64 count, qint64 most)
{
    return QStringLiteral("The document holds %1 areas, more than the %2 a document may hold; it is not opened.")
        .arg(count)
        .arg(most);
}

QString noRoomForAreaText(qint64 most)
{
    return QStringLiteral("The picture holds %1 areas, the most a document may hold; no area is added.").arg(most);
}

} // namespace tw::document
