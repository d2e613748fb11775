#include "RecentDocuments.h"

#include "FileReading.h"
#include "SafeFileWriter.h"
#include "UnreadFiles.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QThreadPool>
#include <QUrl>
#include <QXmlStreamReader>

#include <algorithm>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

namespace {

const QString kBookmarkNamespace = QStringLiteral("http://www.freedesktop.org/standards/desktop-bookmarks");
const QString kMimeNamespace = QStringLiteral("http://www.freedesktop.org/standards/shared-mime-info");
const QString kMetadataOwner = QStringLiteral("http://freedesktop.org");
const QString kApplicationName = QStringLiteral("qorhuevant");
// Stored shell-quoted, as the desktop's own toolkits store their exec lines.
const QString kApplicationExec = QStringLiteral("'qorhuevant %f'");
// The list of a long-used desktop is some hundred kilobytes. A larger one is left alone:
// it is read on every open of a picture, and a huge one would hold the window up.
constexpr qint64 kMaxListBytes = qint64(4) << 20;
const QByteArray kByteOrderMark("\xEF\xBB\xBF");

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

QString newApplication(const QString &now)
{
    return QStringLiteral("<bookmark:application name=\"%1\" exec=\"%2\" modified=\"%3\" count=\"1\"/>")
        .arg(kApplicationName, xmlEscaped(kApplicationExec), now);
}

QString newMimeType(const QString &mimeType)
{
    return QStringLiteral("<mime:mime-type type=\"%1\"/>").arg(xmlEscaped(mimeType));
}

QString newApplications(const QString &now)
{
    return QStringLiteral("<bookmark:applications>%1</bookmark:applications>").arg(newApplication(now));
}

QString newMetadata(const QString &mimeType, const QString &now)
{
    return QStringLiteral("<metadata owner=\"%1\">%2%3</metadata>")
        .arg(kMetadataOwner, newMimeType(mimeType), newApplications(now));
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

// A change of the list's text: `length` characters at `at` become `text`.
struct TEdit
{
    qsizetype at;
    qsizetype length;
    QString text;
};

// The list with its edits made, in one pass over the text.
QString applied(const QString &text, std::vector<TEdit> edits)
{
    // Of two edits at one place, an insertion goes before a replacement.
    std::stable_sort(edits.begin(), edits.end(),
                     [](const TEdit &a, const TEdit &b) { return a.at != b.at ? a.at < b.at : a.length < b.length; });
    qsizetype size = text.size();
    for (const TEdit &edit : edits)
        size += edit.text.size() - edit.length;
    QString out;
    out.reserve(size);
    qsizetype from = 0;
    for (const TEdit &edit : edits) {
        out += QStringView(text).sliced(from, edit.at - from);
        out += edit.text;
        from = edit.at + edit.length;
    }
    out += QStringView(text).sliced(from);
    return out;
}

// Edits that give the start tag text[from, to) these attribute values: a value already
// there is replaced where it stands, a missing one is added at the tag's end. The
// reader has checked the tag, so that a simple scan finds its attributes.
void setAttributes(const QString &text, qsizetype from, qsizetype to,
                   const std::vector<std::pair<QString, QString>> &values, std::vector<TEdit> &edits)
{
    const auto isSpace = [&](qsizetype i) { return i < to && text.at(i).isSpace(); };
    qsizetype i = from + 1;
    while (i < to && !text.at(i).isSpace() && text.at(i) != QLatin1Char('/') && text.at(i) != QLatin1Char('>'))
        ++i;
    std::vector<std::pair<QStringView, std::pair<qsizetype, qsizetype>>> found; // name -> value span
    for (;;) {
        while (isSpace(i))
            ++i;
        if (i >= to || text.at(i) == QLatin1Char('/') || text.at(i) == QLatin1Char('>'))
            break;
        const qsizetype nameStart = i;
        while (i < to && text.at(i) != QLatin1Char('=') && !text.at(i).isSpace())
            ++i;
        const QStringView name = QStringView(text).sliced(nameStart, i - nameStart);
        while (i < to && text.at(i) != QLatin1Char('\'') && text.at(i) != QLatin1Char('"'))
            ++i;
        if (i >= to)
            break;
        const QChar quote = text.at(i);
        const qsizetype valueStart = i + 1;
        const qsizetype valueEnd = text.indexOf(quote, valueStart);
        if (valueEnd < 0 || valueEnd >= to)
            break;
        found.push_back({name, {valueStart, valueEnd}});
        i = valueEnd + 1;
    }
    QString added;
    for (const auto &[name, value] : values) {
        const auto there = std::find_if(found.cbegin(), found.cend(), [&](const auto &f) { return f.first == name; });
        if (there != found.cend())
            edits.push_back({there->second.first, there->second.second - there->second.first, xmlEscaped(value)});
        else
            added += QStringLiteral(" %1=\"%2\"").arg(name, xmlEscaped(value));
    }
    if (!added.isEmpty())
        edits.push_back({i, 0, added});
}

// An element of our bookmark that may need a child added at its end.
struct TOpenElement
{
    bool found = false;
    bool open = false;
    qsizetype tagEnd = 0; // just after its start tag
    bool selfClosing = false;

    void start(const QString &text, qsizetype offset)
    {
        found = open = true;
        tagEnd = offset;
        selfClosing = text.at(offset - 2) == QLatin1Char('/');
    }

    // Adds `child` as its last child; `endOffset` is just after its end tag.
    void append(const QString &text, const QString &qualifiedName, qsizetype endOffset, const QString &child,
                std::vector<TEdit> &edits) const
    {
        if (selfClosing)
            edits.push_back({tagEnd - 2, 2, QStringLiteral(">%1</%2>").arg(child, qualifiedName)});
        else
            edits.push_back({text.lastIndexOf(QLatin1Char('<'), endOffset - 1), 0, child});
    }
};

struct TListText
{
    QString text;
    bool byteOrderMark = false;
};

// Says once in a run that the list is left as it is, and why.
bool leftAsItIs(const QString &listFile, const QString &reason)
{
    tw::noticeOnce(QStringLiteral("recent-list:") + QFileInfo(listFile).absoluteFilePath(),
                   QStringLiteral("The desktop's list of recent files \"%1\" could not be read: %2. It is left as it "
                                  "is, and documents opened now are not added to it.")
                       .arg(QDir::toNativeSeparators(listFile), reason));
    return false;
}

std::optional<TListText> readList(const QString &listFile)
{
    // Missing only when the system says so: a stat failing on a failing disk is no
    // reason to start a new list over the old one. Not a FIFO or a device either:
    // reading one would block or never end.
    const tw::TWholeFile file = tw::readWholeFile(listFile, kMaxListBytes);
    if (file.outcome == tw::TWholeFile::Outcome::Missing)
        return TListText{QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                        "<xbel version=\"1.0\"\n"
                                        "      xmlns:bookmark=\"%1\"\n"
                                        "      xmlns:mime=\"%2\"\n"
                                        ">\n"
                                        "</xbel>\n")
                             .arg(kBookmarkNamespace, kMimeNamespace)};
    if (file.unreadable()) {
        leftAsItIs(listFile, file.reason);
        return std::nullopt;
    }
    const QByteArray &bytes = file.bytes;
    // The decoder drops a byte order mark; it is written back as it was.
    QStringDecoder decoder(QStringDecoder::Utf8);
    TListText list{decoder.decode(bytes), bytes.startsWith(kByteOrderMark)};
    // A second mark, kept by the decoder as text, makes the list not well-formed.
    if (decoder.hasError() || list.text.startsWith(QChar(0xFEFF))) {
        leftAsItIs(listFile, QStringLiteral("it is not a bookmark file in UTF-8"));
        return std::nullopt;
    }
    return list;
}

// Whether no element of the list has more attributes than the bound and the list
// declares no document type of its own, found in one pass over the text. The XML reader
// checks each attribute against every earlier one of its element, and applies attribute
// defaults declared inline to every element: both cost time quadratic in what a list
// made to be slow holds. Anything the scan does not understand is left to the reader.
bool withinAttributeBound(QStringView text)
{
    const qsizetype size = text.size();
    const auto skipPast = [&](qsizetype from, QLatin1StringView end) {
        const qsizetype at = text.indexOf(end, from);
        return at < 0 ? size : at + end.size();
    };
    for (qsizetype i = text.indexOf(QLatin1Char('<')); i >= 0 && i < size; i = text.indexOf(QLatin1Char('<'), i)) {
        const QStringView rest = text.sliced(i);
        if (rest.startsWith(QLatin1StringView("<!--"))) {
            i = skipPast(i + 4, QLatin1StringView("-->"));
        } else if (rest.startsWith(QLatin1StringView("<![CDATA["))) {
            i = skipPast(i + 9, QLatin1StringView("]]>"));
        } else if (rest.startsWith(QLatin1StringView("<?"))) {
            i = skipPast(i + 2, QLatin1StringView("?>"));
        } else {
            // A tag: its quoted values, up to the '>' that closes it.
            const bool declaration = rest.startsWith(QLatin1StringView("<!"));
            int values = 0;
            for (++i; i < size && text.at(i) != QLatin1Char('>'); ++i) {
                const QChar c = text.at(i);
                if (declaration && c == QLatin1Char('['))
                    return false;
                if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
                    const qsizetype close = text.indexOf(c, i + 1);
                    if (close < 0)
                        return true;
                    if (++values > MaxRecentListAttributes)
                        return false;
                    i = close;
                }
            }
        }
    }
    return true;
}

bool writeList(const QString &listFile, const TListText &list)
{
    if (!QDir().mkpath(QFileInfo(listFile).absolutePath()))
        return false;
    try {
        tw::writeFileAtomically(listFile, (list.byteOrderMark ? kByteOrderMark : QByteArray()) + list.text.toUtf8());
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

    std::optional<TListText> list = readList(listFile);
    if (!list)
        return false;
    const QString &text = list->text;
    if (!withinAttributeBound(text))
        return leftAsItIs(listFile, QStringLiteral("an element of it has more than %1 attributes, or it declares a "
                                                   "document type of its own")
                                        .arg(MaxRecentListAttributes));

    // One pass over the whole list: it must be well-formed, and it gives where the
    // root's start tag and end tag lie in the text. This file's bookmark is brought up to
    // date on the way by edits of its text, so that everything in it that this program
    // does not change stays as it was (and outside data never becomes a tree in memory).
    QXmlStreamReader reader(text);
    reader.setNamespaceProcessing(false);
    std::vector<TEdit> edits;
    qsizetype rootTagEnd = -1, rootEnd = -1;
    bool rootEmpty = false, hasBookmarkNamespace = false, hasMimeNamespace = false;
    TOpenElement bookmark, info, metadata, applications;
    bool hasMimeType = false, hasApplication = false;
    int depth = 0;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartDocument: {
            // The text was read as UTF-8; a list that says it is something else is not ours to rewrite.
            const QStringView encoding = reader.documentEncoding();
            if (!encoding.isEmpty() && encoding.compare(QLatin1String("UTF-8"), Qt::CaseInsensitive) != 0)
                return false;
            break;
        }
        case QXmlStreamReader::StartElement: {
            ++depth;
            const qsizetype offset = reader.characterOffset();
            const QStringView name = reader.qualifiedName();
            const bool inBookmark = bookmark.open;
            if (depth == 1) {
                if (name != QLatin1String("xbel"))
                    return false;
                const QXmlStreamAttributes attributes = reader.attributes();
                for (const auto &[declaration, uri] :
                     {std::pair{QStringLiteral("xmlns:bookmark"), kBookmarkNamespace},
                      std::pair{QStringLiteral("xmlns:mime"), kMimeNamespace}}) {
                    if (attributes.hasAttribute(declaration) && attributes.value(declaration) != uri)
                        return false;
                }
                hasBookmarkNamespace = attributes.hasAttribute(QStringLiteral("xmlns:bookmark"));
                hasMimeNamespace = attributes.hasAttribute(QStringLiteral("xmlns:mime"));
                rootTagEnd = offset;
            } else if (depth == 2 && !bookmark.found && name == QLatin1String("bookmark")) {
                const QXmlStreamAttributes attributes = reader.attributes();
                const QUrl url = QUrl::fromEncoded(attributes.value(QStringLiteral("href")).toUtf8());
                if (url.isLocalFile() && QDir::cleanPath(url.toLocalFile()) == QDir::cleanPath(absolute)) {
                    bookmark.start(text, offset);
                    std::vector<std::pair<QString, QString>> values;
                    if (!attributes.hasAttribute(QStringLiteral("added")))
                        values.push_back({QStringLiteral("added"), now});
                    values.push_back({QStringLiteral("modified"), now});
                    values.push_back({QStringLiteral("visited"), now});
                    setAttributes(text, text.lastIndexOf(QLatin1Char('<'), offset - 1), offset, values, edits);
                }
            } else if (inBookmark && depth == 3 && !info.found && name == QLatin1String("info")) {
                info.start(text, offset);
            } else if (info.open && depth == 4 && !metadata.found && name == QLatin1String("metadata")
                       && reader.attributes().value(QStringLiteral("owner")) == kMetadataOwner) {
                metadata.start(text, offset);
            } else if (metadata.open && depth == 5 && !hasMimeType && name == QLatin1String("mime:mime-type")) {
                hasMimeType = true;
                setAttributes(text, text.lastIndexOf(QLatin1Char('<'), offset - 1), offset,
                              {{QStringLiteral("type"), mimeType}}, edits);
            } else if (metadata.open && depth == 5 && !applications.found
                       && name == QLatin1String("bookmark:applications")) {
                applications.start(text, offset);
            } else if (applications.open && depth == 6 && !hasApplication
                       && name == QLatin1String("bookmark:application")
                       && reader.attributes().value(QStringLiteral("name")) == kApplicationName) {
                hasApplication = true;
                const QXmlStreamAttributes attributes = reader.attributes();
                bool ok = false;
                const int count = attributes.value(QStringLiteral("count")).toInt(&ok);
                std::vector<std::pair<QString, QString>> values{
                    {QStringLiteral("count"), QString::number(ok && count > 0 && count < std::numeric_limits<int>::max()
                                                                  ? count + 1
                                                                  : 1)},
                    {QStringLiteral("modified"), now}};
                // Older writers kept a time stamp in seconds instead.
                if (attributes.hasAttribute(QStringLiteral("timestamp")))
                    values.push_back({QStringLiteral("timestamp"), QString::number(QDateTime::currentSecsSinceEpoch())});
                setAttributes(text, text.lastIndexOf(QLatin1Char('<'), offset - 1), offset, values, edits);
            }
            break;
        }
        case QXmlStreamReader::EndElement: {
            const qsizetype offset = reader.characterOffset();
            if (depth == 1) {
                rootEnd = offset;
                rootEmpty = rootEnd == rootTagEnd;
            } else if (depth == 2 && bookmark.open) {
                if (!info.found)
                    bookmark.append(text, QStringLiteral("bookmark"), offset,
                                    QStringLiteral("<info>%1</info>").arg(newMetadata(mimeType, now)), edits);
                bookmark.open = false;
            } else if (depth == 3 && info.open) {
                if (!metadata.found)
                    info.append(text, QStringLiteral("info"), offset, newMetadata(mimeType, now), edits);
                info.open = false;
            } else if (depth == 4 && metadata.open) {
                QString missing;
                if (!hasMimeType)
                    missing += newMimeType(mimeType);
                if (!applications.found)
                    missing += newApplications(now);
                if (!missing.isEmpty())
                    metadata.append(text, QStringLiteral("metadata"), offset, missing, edits);
                metadata.open = false;
            } else if (depth == 5 && applications.open) {
                if (!hasApplication)
                    applications.append(text, QStringLiteral("bookmark:applications"), offset, newApplication(now),
                                        edits);
                applications.open = false;
            }
            --depth;
            break;
        }
        default:
            break;
        }
    }
    if (reader.hasError() || rootTagEnd < 0 || rootEnd < 0)
        return leftAsItIs(listFile, reader.hasError() ? reader.errorString() : QStringLiteral("it has no bookmark list"));

    // Where the root's start tag closes ("/>" of an empty root); nothing before it changes.
    const qsizetype tagClose = rootEmpty ? text.lastIndexOf(QLatin1Char('/'), rootTagEnd - 1) : rootTagEnd - 1;
    if (!bookmark.found) {
        if (rootEmpty) {
            // "<xbel .../>": opened, given the bookmark and closed.
            edits.push_back({tagClose, rootTagEnd - tagClose,
                             QStringLiteral(">\n") + newBookmark(href, mimeType, now) + QStringLiteral("</xbel>")});
        } else {
            edits.push_back({text.lastIndexOf(QLatin1String("</"), rootEnd - 1), 0, newBookmark(href, mimeType, now)});
        }
    }
    // The entry's prefixes must be declared on the root.
    QString declarations;
    if (!hasBookmarkNamespace)
        declarations += QStringLiteral(" xmlns:bookmark=\"%1\"").arg(kBookmarkNamespace);
    if (!hasMimeNamespace)
        declarations += QStringLiteral(" xmlns:mime=\"%1\"").arg(kMimeNamespace);
    if (!declarations.isEmpty())
        edits.push_back({tagClose, 0, declarations});
    list->text = applied(text, std::move(edits));
    return writeList(listFile, *list);
}

namespace {

QThreadPool &recentListUpdates()
{
    // Never destroyed: a pool's destructor waits for the update under way, which the
    // end of the process does not when it hangs.
    static QThreadPool *const pool = [] {
        auto *made = new QThreadPool;
        made->setMaxThreadCount(1);
        return made;
    }();
    return *pool;
}

} // namespace

void AddToRecentDocumentsLater(const QString &path, const QString &listFile)
{
    recentListUpdates().start([path, listFile] { AddToRecentDocuments(path, listFile); });
}

bool WaitForRecentDocuments(int msecs, int underWayMs)
{
    QThreadPool &pool = recentListUpdates();
    if (pool.waitForDone(msecs))
        return true;
    // The ones not begun are given up; the one under way is let finish, since a thread
    // still in it when the process ends normally would outlive what it uses.
    pool.clear();
    pool.waitForDone(underWayMs);
    return false;
}

bool RecentDocumentsUnderWay()
{
    return recentListUpdates().activeThreadCount() > 0;
}
