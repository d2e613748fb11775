/*
 * Builds the open dialog's filter and the extension list from one list, readablePictureSuffixes,
 * so that what the dialog offers and what opening accepts are the same suffixes. The filter groups
 * those suffixes under the MIME types QImageReader reports, and puts each suffix under the first
 * type that claims it.
 */
#include "PictureFilters.h"

#include "JpegCodec.h"
#include "PictureLoader.h"

#include <QImageReader>
#include <QMimeDatabase>
#include <QSet>

namespace {

const QString kQor = QStringLiteral("qor");

QString patterns(const QStringList &suffixes, const QString &separator)
{
    QStringList out;
    out.reserve(suffixes.size());
    for (const QString &s : suffixes)
        out << QStringLiteral("*.") + s;
    return out.join(separator);
}

} // namespace

QStringList readablePictureSuffixes()
{
    // "qor" and the JPEG suffixes come first; a reader format already in the list is skipped, so
    // each suffix appears once.
    QStringList suffixes{kQor};
    suffixes << tw::document::jpegPictureSuffixes();
    for (const QByteArray &format : QImageReader::supportedImageFormats()) {
        const QString s = QString::fromLatin1(format).toLower();
        if (!suffixes.contains(s))
            suffixes << s;
    }
    return suffixes;
}

QString GetOpenPictureFilter()
{
    const QString documents = QStringLiteral("QOR Files (*.qor)");
    const QStringList all = readablePictureSuffixes();
    // A list of one holds nothing but "qor", so the filter is the documents entry alone.
    if (all.size() == 1)
        return documents;

    QStringList entries{QStringLiteral("All Pictures (%1)").arg(patterns(all, QStringLiteral(" "))),
                        documents};
    // `listed` holds the suffixes already put under an earlier MIME type, so a suffix shared by
    // two types is named only under the first.
    const QSet<QString> readable(all.cbegin(), all.cend());
    QSet<QString> listed;
    const QMimeDatabase mimes;
    for (const QByteArray &name : QImageReader::supportedMimeTypes()) {
        const QMimeType type = mimes.mimeTypeForName(QString::fromLatin1(name));
        if (!type.isValid())
            continue;
        QStringList suffixes;
        for (const QString &s : type.suffixes()) {
            const QString lower = s.toLower();
            if (readable.contains(lower) && !listed.contains(lower) && !suffixes.contains(lower))
                suffixes << lower;
        }
        if (suffixes.isEmpty())
            continue;
        for (const QString &s : suffixes)
            listed.insert(s);
        entries << QStringLiteral("%1 (%2)").arg(type.comment(), patterns(suffixes, QStringLiteral(" ")));
    }
    return entries.join(QStringLiteral(";;"));
}

QString GetKnownImageExtensions()
{
    return patterns(readablePictureSuffixes(), QStringLiteral(";"));
}

void SetPictureReaderAllocationLimit()
{
    // The pixel limit times 4 bytes per RGB32 pixel, shifted right by 20 into megabytes, the unit
    // setAllocationLimit takes: 268,435,456 pixels give 1,073,741,824 bytes, that is 1024.
    QImageReader::setAllocationLimit(int((tw::document::kDefaultPixelLimit * 4) >> 20));
}
