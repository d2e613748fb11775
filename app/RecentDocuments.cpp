#include "RecentDocuments.h"

#include "SafeFileWriter.h"

#include <QDateTime>
#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QUrl>
#include <QXmlStreamReader>

#include <limits>
#include <optional>
#include <utility>

namespace {

const QString kBookmarkNamespace = QStringLiteral("http://www.freedesktop.org/standards/desktop-bookmarks");
const QString kMimeNamespace = QStringLiteral("http://www.freedesktop.org/standards/shared-mime-info");
const QString kMetadataOwner = QStringLiteral("http://freedesktop.org");
const QString kApplicationName = QStringLiteral("qorhuevant");
// Stored shell-quoted, as the desktop's own toolkits store their exec lines.
const QString kApplicationExec = QStringLiteral("'qorhuevant %f'");
// The list of a long-used desktop is some hundred kilobytes; far more is not one.
constexpr qint64 kMaxListBytes = qint64(64) << 20;

QString mimeTypeOf(const QString &path)
{
    if (QFileInfo(path).suffix().compare(QLatin1String("qor"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("application/x-qor-image");
    return QMimeDatabase().mimeTypeForFile(path, QMimeDatabase::MatchExtension).name();
}

QString xmlEscaped(const QString &text)
{
    return text.toHtmlEscaped().replace(QLatin1Char('\''), QLatin1String("&apos;"));
}

QString newBookmark(const QString &href, const QString &mimeType, const QString &now)
{
    return QStringLiteral("  <bookmark href=\"%1\" added=\"%2\" modified=\"%2\" visited=\"%2\">\n"
                          "    <info>\n"
                          "      <metadata owner=\"%3\">\n"
                          "        <mime:mime-type type=\"%4\"/>\n"
                          "        <bookmark:applications>\n"
                          "          <bookmark:application name=\"%5\" exec=\"%6\" modified=\"%2\" count=\"1\"/>\n"
                          "        </bookmark:applications>\n"
                          "      </metadata>\n"
                          "    </info>\n"
                          "  </bookmark>\n")
        .arg(xmlEscaped(href), now, kMetadataOwner, xmlEscaped(mimeType), kApplicationName,
             xmlEscaped(kApplicationExec));
}

QDomElement childElement(const QDomElement &parent, const QString &name, const QString &attribute = QString(),
                         const QString &value = QString())
{
    for (QDomElement e = parent.firstChildElement(name); !e.isNull(); e = e.nextSiblingElement(name)) {
        if (attribute.isEmpty() || e.attribute(attribute) == value)
            return e;
    }
    return {};
}

QDomElement ensureChild(QDomDocument &document, QDomElement parent, const QString &name,
                        const QString &attribute = QString(), const QString &value = QString())
{
    QDomElement e = childElement(parent, name, attribute, value);
    if (e.isNull()) {
        e = document.createElement(name);
        if (!attribute.isEmpty())
            e.setAttribute(attribute, value);
        parent.appendChild(e);
    }
    return e;
}

// This file's bookmark as it was, brought up to date; nothing when it does not parse.
std::optional<QString> updatedBookmark(const QString &element, const QString &mimeType, const QString &now)
{
    QDomDocument document;
    if (!document.setContent(element, false))
        return std::nullopt;
    QDomElement bookmark = document.documentElement();
    if (!bookmark.hasAttribute(QStringLiteral("added")))
        bookmark.setAttribute(QStringLiteral("added"), now);
    bookmark.setAttribute(QStringLiteral("modified"), now);
    bookmark.setAttribute(QStringLiteral("visited"), now);
    QDomElement info = ensureChild(document, bookmark, QStringLiteral("info"));
    QDomElement metadata =
        ensureChild(document, info, QStringLiteral("metadata"), QStringLiteral("owner"), kMetadataOwner);
    ensureChild(document, metadata, QStringLiteral("mime:mime-type"))
        .setAttribute(QStringLiteral("type"), mimeType);
    QDomElement applications = ensureChild(document, metadata, QStringLiteral("bookmark:applications"));
    QDomElement application = childElement(applications, QStringLiteral("bookmark:application"),
                                           QStringLiteral("name"), kApplicationName);
    if (application.isNull()) {
        application = ensureChild(document, applications, QStringLiteral("bookmark:application"),
                                  QStringLiteral("name"), kApplicationName);
        application.setAttribute(QStringLiteral("exec"), kApplicationExec);
        application.setAttribute(QStringLiteral("count"), 1);
    } else {
        bool ok = false;
        const int count = application.attribute(QStringLiteral("count")).toInt(&ok);
        application.setAttribute(QStringLiteral("count"),
                                 ok && count > 0 && count < std::numeric_limits<int>::max() ? count + 1 : 1);
        // Older writers kept a time stamp in seconds instead.
        if (application.hasAttribute(QStringLiteral("timestamp")))
            application.setAttribute(QStringLiteral("timestamp"), QDateTime::currentSecsSinceEpoch());
    }
    application.setAttribute(QStringLiteral("modified"), now);
    return document.toString(-1);
}

std::optional<QString> readList(const QString &listFile)
{
    QFile file(listFile);
    if (!file.exists())
        return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                              "<xbel version=\"1.0\"\n"
                              "      xmlns:bookmark=\"%1\"\n"
                              "      xmlns:mime=\"%2\"\n"
                              ">\n"
                              "</xbel>\n")
            .arg(kBookmarkNamespace, kMimeNamespace);
    // Not a FIFO or a device: reading one would block or never end.
    if (!QFileInfo(listFile).isFile() || file.size() > kMaxListBytes || !file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.read(kMaxListBytes + 1);
    if (bytes.size() > kMaxListBytes || file.error() != QFileDevice::NoError)
        return std::nullopt;
    QStringDecoder decoder(QStringDecoder::Utf8);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

bool writeList(const QString &listFile, const QString &text)
{
    if (!QDir().mkpath(QFileInfo(listFile).absolutePath()))
        return false;
    try {
        tw::writeFileAtomically(listFile, text.toUtf8());
        return true;
    } catch (const tw::EFileWriteError &) {
        return false;
    }
}

} // namespace

QString RecentDocumentsFile()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
        + QStringLiteral("/recently-used.xbel");
}

bool AddToRecentDocuments(const QString &path, const QString &listFile)
{
    const QString absolute = QFileInfo(path).absoluteFilePath();
    const QString href = QString::fromLatin1(QUrl::fromLocalFile(absolute).toEncoded());
    const QString mimeType = mimeTypeOf(absolute);
    const QString now = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);

    const std::optional<QString> read = readList(listFile);
    if (!read)
        return false;
    QString text = *read;

    // One pass over the whole list: it must be well-formed, and it gives where the
    // root's start tag and end tag and this file's bookmark lie in the text.
    QXmlStreamReader reader(text);
    reader.setNamespaceProcessing(false);
    qsizetype rootTagEnd = -1, rootEnd = -1, bookmarkStart = -1, bookmarkEnd = -1;
    bool rootEmpty = false, hasBookmarkNamespace = false, hasMimeNamespace = false;
    int depth = 0;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement:
            ++depth;
            if (depth == 1) {
                if (reader.qualifiedName() != QLatin1String("xbel"))
                    return false;
                const QXmlStreamAttributes attributes = reader.attributes();
                for (const auto &[name, uri] : {std::pair{QStringLiteral("xmlns:bookmark"), kBookmarkNamespace},
                                                std::pair{QStringLiteral("xmlns:mime"), kMimeNamespace}}) {
                    if (attributes.hasAttribute(name) && attributes.value(name) != uri)
                        return false;
                }
                hasBookmarkNamespace = attributes.hasAttribute(QStringLiteral("xmlns:bookmark"));
                hasMimeNamespace = attributes.hasAttribute(QStringLiteral("xmlns:mime"));
                rootTagEnd = reader.characterOffset();
            } else if (depth == 2 && bookmarkStart < 0 && reader.qualifiedName() == QLatin1String("bookmark")) {
                const QUrl url = QUrl::fromEncoded(reader.attributes().value(QStringLiteral("href")).toUtf8());
                if (url.isLocalFile() && QDir::cleanPath(url.toLocalFile()) == QDir::cleanPath(absolute))
                    bookmarkStart = text.lastIndexOf(QLatin1Char('<'), reader.characterOffset() - 1);
            }
            break;
        case QXmlStreamReader::EndElement:
            if (depth == 1) {
                rootEnd = reader.characterOffset();
                rootEmpty = rootEnd == rootTagEnd;
            } else if (depth == 2 && bookmarkStart >= 0 && bookmarkEnd < 0) {
                bookmarkEnd = reader.characterOffset();
            }
            --depth;
            break;
        default:
            break;
        }
    }
    if (reader.hasError() || rootTagEnd < 0 || rootEnd < 0)
        return false;

    // Where the root's start tag closes ("/>" of an empty root); nothing before it changes.
    const qsizetype tagClose = rootEmpty ? text.lastIndexOf(QLatin1Char('/'), rootTagEnd - 1) : rootTagEnd - 1;
    if (bookmarkStart >= 0) {
        const std::optional<QString> updated =
            updatedBookmark(text.mid(bookmarkStart, bookmarkEnd - bookmarkStart), mimeType, now);
        if (!updated)
            return false;
        text.replace(bookmarkStart, bookmarkEnd - bookmarkStart, *updated);
    } else if (rootEmpty) {
        // "<xbel .../>": opened, given the bookmark and closed.
        text.replace(tagClose, rootTagEnd - tagClose,
                     QStringLiteral(">\n") + newBookmark(href, mimeType, now) + QStringLiteral("</xbel>"));
    } else {
        const qsizetype closing = text.lastIndexOf(QLatin1String("</"), rootEnd - 1);
        text.insert(closing, newBookmark(href, mimeType, now));
    }
    // The entry's prefixes must be declared on the root: added last, so that the offsets
    // above held while they were used.
    QString declarations;
    if (!hasBookmarkNamespace)
        declarations += QStringLiteral(" xmlns:bookmark=\"%1\"").arg(kBookmarkNamespace);
    if (!hasMimeNamespace)
        declarations += QStringLiteral(" xmlns:mime=\"%1\"").arg(kMimeNamespace);
    text.insert(tagClose, declarations);
    return writeList(listFile, text);
}
