/*
 * Tests that adding a document to the desktop's shared recently-used bookmark list creates or
 * updates only this program's bookmark and keeps every other byte. Each list is a file under the
 * fixture's temporary paths; readBookmarks parses a list back with a streaming XML reader into
 * per-href summaries, while contents returns the raw bytes so untouched parts can be compared
 * exactly. Cases cover foreign bookmarks, damaged or hostile lists that must be left alone, deep
 * nesting, an address-space cap checked in a death-test child, and queued updates that
 * WaitForRecentDocuments either finishes or drops.
 */
#include "Options.h"
#include "RecentDocuments.h"
#include "TempHomeTest.h"
#include "TestFiles.h"
#include "UnreadFiles.h"
#include "UserInterfaceRecorder.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTest>
#include <QUrl>
#include <QXmlStreamReader>

#include <cstdlib>
#include <map>
#include <tuple>

#include <sys/resource.h>

namespace {

// Two bookmarks of other programs as the desktop's toolkits write them, with elements
// this program knows nothing about.
const char kForeignList[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<xbel version="1.0"
      xmlns:bookmark="http://www.freedesktop.org/standards/desktop-bookmarks"
      xmlns:mime="http://www.freedesktop.org/standards/shared-mime-info"
>
  <bookmark href="file:///home/ann/notes%20on%20paint.txt" added="2026-01-02T10:00:00.000001Z" modified="2026-01-02T10:00:00.000001Z" visited="2026-01-02T10:00:00.000001Z">
    <title>Notes</title>
    <info>
      <metadata owner="http://freedesktop.org">
        <mime:mime-type type="text/plain"/>
        <bookmark:groups>
          <bookmark:group>Editors</bookmark:group>
        </bookmark:groups>
        <bookmark:applications>
          <bookmark:application name="gedit" exec="&apos;gedit %u&apos;" modified="2026-01-02T10:00:00.000001Z" count="3"/>
        </bookmark:applications>
      </metadata>
      <metadata owner="http://example.org/other"><x:y xmlns:x="urn:x">kept</x:y></metadata>
    </info>
  </bookmark>
  <bookmark href="file:///home/ann/wall.png" added="2026-01-03T09:00:00Z" modified="2026-01-03T09:00:00Z" visited="2026-01-03T09:00:00Z">
    <info>
      <metadata owner="http://freedesktop.org">
        <mime:mime-type type="image/png"/>
        <bookmark:applications>
          <bookmark:application name="gimp" exec="&apos;gimp %f&apos;" timestamp="1767430800" count="1"/>
        </bookmark:applications>
      </metadata>
    </info>
  </bookmark>
</xbel>
)";

// What one bookmark says, as an XML reader sees it.
struct Bookmark
{
    // Keyed by qualified name, so prefixed and plain attributes stay apart, and a std::map
    // compares equal regardless of the order the attributes had in the file.
    std::map<QString, QString> attributes;
    // The type attribute of the last mime-type element met inside the bookmark; empty when there
    // is none.
    QString mimeType;
    // Per application: name -> (exec, count, modified).
    std::map<QString, std::tuple<QString, QString, QString>> applications;
    // Each inner start tag is recorded as "<qualified name>" without its attributes, followed by
    // any non-whitespace text, so two bookmarks compare equal only when their elements and text
    // come in the same order.
    QString text; // the bookmark's whole inner text, in reading order
};

// Reads the whole file once: a bookmark start tag opens an entry keyed by its href, and everything
// up to its end tag is folded into that entry. A repeated href fails the test, which catches a
// writer that adds a second bookmark for a file instead of updating the first. A parse error is
// reported as a failure, and whatever was read up to that point is still returned.
std::map<QString, Bookmark> readBookmarks(const QString &file)
{
    QFile f(file);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    QXmlStreamReader reader(&f);
    std::map<QString, Bookmark> out;
    Bookmark *current = nullptr;
    while (!reader.atEnd()) {
        reader.readNext();
        // Matched on the local name, so prefixed elements such as bookmark:applications or
        // bookmark:group never open an entry of their own.
        if (reader.isStartElement() && reader.name() == QLatin1String("bookmark")) {
            const QString href = reader.attributes().value(QStringLiteral("href")).toString();
            EXPECT_EQ(out.count(href), 0u) << href.toStdString();
            // operator[] creates the entry; the pointer stays valid while later entries are
            // inserted, because std::map never moves its nodes.
            current = &out[href];
            for (const QXmlStreamAttribute &a : reader.attributes())
                current->attributes[a.qualifiedName().toString()] = a.value().toString();
        } else if (current && reader.isStartElement()) {
            // Only the tag name goes into the text; attributes of inner elements are compared only
            // through the mime type and the application entries below.
            current->text += QLatin1Char('<') + reader.qualifiedName().toString() + QLatin1Char('>');
            if (reader.name() == QLatin1String("mime-type"))
                current->mimeType = reader.attributes().value(QStringLiteral("type")).toString();
            // Entries are keyed by the name attribute, so a second entry with the same name
            // overwrites the first; the tuple order is exec, count, modified, and std::get<1>
            // later reads the count.
            if (reader.name() == QLatin1String("application")) {
                const QXmlStreamAttributes a = reader.attributes();
                current->applications[a.value(QStringLiteral("name")).toString()] = {
                    a.value(QStringLiteral("exec")).toString(), a.value(QStringLiteral("count")).toString(),
                    a.value(QStringLiteral("modified")).toString()};
            }
        } else if (current && reader.isCharacters() && !reader.isWhitespace()) {
            // Whitespace-only text was skipped, so a change of indentation between elements does
            // not change the recorded text.
            current->text += reader.text();
        } else if (current && reader.isEndElement() && reader.name() == QLatin1String("bookmark")) {
            // Clearing current means text between bookmarks is attributed to no entry.
            current = nullptr;
        }
    }
    EXPECT_FALSE(reader.hasError()) << reader.errorString().toStdString();
    return out;
}

// Raw bytes of a file, or an empty array when it cannot be opened, so a missing file and an empty
// one compare equal.
QByteArray contents(const QString &file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The recorder collects what would be shown to the user; tests expect it to stay empty, so a list
// that cannot be updated never reaches the user interface.
class RecentDocumentsTest : public tw::test::TempHomeTest
{
protected:
    tw::test::ScopedUserInterfaceRecorder ui;
};

TEST_F(RecentDocumentsTest, TheListLiesInTheUsersDataFolder)
{
    // The default list is the fixed name recently-used.xbel directly inside the folder named by
    // XDG_DATA_HOME.
    EXPECT_EQ(RecentDocumentsFile(), qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/recently-used.xbel"));
}

TEST_F(RecentDocumentsTest, AddsOurBookmarkAndKeepsEveryOtherOne)
{
    // Each test passes its own list path explicitly, so only a file under the temporary paths is
    // written.
    const QString list = tempPath(QStringLiteral("recently-used.xbel"));
    tw::test::writeFile(list, kForeignList);
    const auto before = readBookmarks(list);
    ASSERT_EQ(before.size(), 2u);
    // A space and a '#' in the name check the percent-encoding of the href: space becomes %20 and
    // '#' becomes %23.
    const QString photo = tempPath(QStringLiteral("my room #1.jpg"));

    ASSERT_TRUE(AddToRecentDocuments(photo, list));
    const QByteArray once = contents(list);
    auto after = readBookmarks(list);
    ASSERT_EQ(after.size(), 3u);
    for (const auto &[href, bookmark] : before) {
        SCOPED_TRACE(href.toStdString());
        EXPECT_EQ(after[href].attributes, bookmark.attributes);
        EXPECT_EQ(after[href].text, bookmark.text);
        EXPECT_EQ(after[href].applications, bookmark.applications);
    }
    // Everything before the new bookmark is the same bytes as before.
    EXPECT_TRUE(once.startsWith(QByteArray(kForeignList).left(QByteArray(kForeignList).indexOf("</xbel>"))));

    const QString href = QUrl::fromLocalFile(photo).toString(QUrl::FullyEncoded);
    // Traced: "my" (2) + "%20" (5) + "room" (9) + "%20" (12) + "%23" (15) + "1" (16) + ".jpg"
    // (20), which is why exactly the last 20 characters are compared.
    EXPECT_EQ(href.right(20), QStringLiteral("my%20room%20%231.jpg"));
    ASSERT_EQ(after.count(href), 1u);
    const Bookmark &ours = after[href];
    // The photo is never written to disk, so image/jpeg can come only from its name.
    EXPECT_EQ(ours.mimeType, QStringLiteral("image/jpeg"));
    const QString added = ours.attributes.at(QStringLiteral("added"));
    // A new bookmark takes one UTC timestamp with milliseconds for added, modified and visited
    // alike, and the same value for its application entry.
    EXPECT_TRUE(added.endsWith(QLatin1Char('Z')));
    EXPECT_TRUE(QDateTime::fromString(added, Qt::ISODateWithMs).isValid());
    EXPECT_EQ(ours.attributes.at(QStringLiteral("modified")), added);
    EXPECT_EQ(ours.attributes.at(QStringLiteral("visited")), added);
    ASSERT_EQ(ours.applications.size(), 1u);
    const auto &[exec, count, modified] = ours.applications.at(QStringLiteral("qorhuevant"));
    EXPECT_EQ(exec, QStringLiteral("'qorhuevant %f'"));
    EXPECT_EQ(count, QStringLiteral("1"));
    EXPECT_EQ(modified, added);

    // A second use updates the same bookmark.
    QTest::qSleep(5);
    ASSERT_TRUE(AddToRecentDocuments(photo, list));
    after = readBookmarks(list);
    ASSERT_EQ(after.size(), 3u);
    const Bookmark &again = after[href];
    // The second use raises the count from 1 to 2 and moves modified and visited forward while
    // added keeps its first value.
    EXPECT_EQ(std::get<1>(again.applications.at(QStringLiteral("qorhuevant"))), QStringLiteral("2"));
    EXPECT_EQ(again.attributes.at(QStringLiteral("added")), added);
    EXPECT_GT(again.attributes.at(QStringLiteral("modified")), added);
    EXPECT_EQ(again.attributes.at(QStringLiteral("visited")), again.attributes.at(QStringLiteral("modified")));
    for (const auto &[foreignHref, bookmark] : before)
        EXPECT_EQ(after[foreignHref].applications, bookmark.applications);

    // Another program's file used by this program too: its entry gets ours beside its own.
    ASSERT_TRUE(AddToRecentDocuments(QStringLiteral("/home/ann/wall.png"), list));
    after = readBookmarks(list);
    ASSERT_EQ(after.size(), 3u);
    const Bookmark &shared = after[QStringLiteral("file:///home/ann/wall.png")];
    EXPECT_EQ(shared.applications.size(), 2u);
    EXPECT_EQ(shared.applications.at(QStringLiteral("gimp")),
              before.at(QStringLiteral("file:///home/ann/wall.png")).applications.at(QStringLiteral("gimp")));
    EXPECT_EQ(std::get<1>(shared.applications.at(QStringLiteral("qorhuevant"))), QStringLiteral("1"));
    EXPECT_TRUE(ui->messages.empty());
}

TEST_F(RecentDocumentsTest, AMissingListIsCreatedAndADamagedOneIsLeftAlone)
{
    // None of the folders on this path exist yet; the update creates them along with a list
    // holding just the one bookmark.
    const QString list = tempPath(QStringLiteral("new/folder/recently-used.xbel"));
    ASSERT_TRUE(AddToRecentDocuments(tempPath(QStringLiteral("room.qor")), list));
    auto bookmarks = readBookmarks(list);
    ASSERT_EQ(bookmarks.size(), 1u);
    // The .qor extension maps to application/x-qor-image.
    EXPECT_EQ(bookmarks.begin()->second.mimeType, QStringLiteral("application/x-qor-image"));

    struct Case
    {
        const char *what;
        QByteArray bytes;
    };
    QStringList notices;
    // Notices are captured for the refusals below and the previous handler is put back afterwards.
    const tw::TNoticeHandler previous = tw::setNoticeHandler([&](const QString &text) { notices.append(text); });
    const QByteArray full(kForeignList);
    // Each case must make the update return false and leave the file byte for byte; the oversized
    // case puts 4 << 20 = 4,194,304 bytes in one title, and the empty case is a zero-length file.
    const Case cases[] = {
        {"cut short", full.left(full.size() / 2)},
        {"not a bookmark list", "<?xml version=\"1.0\"?>\n<html><body/></html>\n"},
        {"prefix bound elsewhere", "<xbel version=\"1.0\" xmlns:bookmark=\"urn:other\">\n</xbel>\n"},
        {"not UTF-8", QByteArray("<xbel version=\"1.0\"><title>\xff\xfe</title></xbel>")},
        {"an encoding not known", "<?xml version=\"1.0\" encoding=\"UTV-8\"?>\n<xbel version=\"1.0\">\n</xbel>\n"},
        {"another encoding", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<xbel version=\"1.0\">\n</xbel>\n"},
        {"larger than a list of the desktop", "<?xml version=\"1.0\"?>\n<xbel version=\"1.0\"><title>"
                                                 + QByteArray(4 << 20, 'x') + "</title></xbel>\n"},
        {"empty", QByteArray()},
    };
    for (const Case &c : cases) {
        tw::test::writeFile(list, c.bytes);
        EXPECT_FALSE(AddToRecentDocuments(tempPath(QStringLiteral("room.qor")), list)) << c.what;
        EXPECT_EQ(contents(list), c.bytes) << c.what;
        // Refusing leaves nothing else in the folder, such as a temporary or backup copy beside
        // the list.
        EXPECT_EQ(QDir(QFileInfo(list).absolutePath()).entryList(QDir::Files), QStringList{QStringLiteral("recently-used.xbel")})
            << c.what;
    }
    EXPECT_TRUE(ui->messages.empty());
    // Said once in the run, naming the list.
    ASSERT_EQ(notices.size(), 1) << notices.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(notices.front().contains(QDir::toNativeSeparators(list))) << notices.front().toStdString();
    tw::setNoticeHandler(previous);

    // A list with an empty root and no prefixes declared is completed.
    tw::test::writeFile(list, "<?xml version=\"1.0\"?><xbel version=\"1.0\"/>");
    ASSERT_TRUE(AddToRecentDocuments(tempPath(QStringLiteral("room.qor")), list));
    EXPECT_EQ(readBookmarks(list).size(), 1u);
}

// Our bookmark is brought up to date without building a tree of it: however deeply
// other programs nested elements in it, or in their own bookmarks, it is updated and
// everything else in it stays byte for byte.
TEST_F(RecentDocumentsTest, DeeplyNestedBookmarksAreUpdatedAndKeptAsTheyWere)
{
    const QString list = tempPath(QStringLiteral("recently-used.xbel"));
    const QString photo = tempPath(QStringLiteral("room.jpg"));
    const QByteArray href = QUrl::fromLocalFile(photo).toEncoded();
    for (const int levels : {4000, 5000, 100000}) {
        SCOPED_TRACE(levels);
        // Each level costs 7 bytes ("<a>" plus "</a>"), so the 100000-level case adds 700,000
        // bytes of nesting to each of the two bookmarks.
        const QByteArray nested = QByteArray("<a>").repeated(levels) + QByteArray("</a>").repeated(levels);
        const QByteArray foreign = "  <bookmark href=\"file:///home/ann/deep.txt\">" + nested + "</bookmark>\n";
        // Our bookmark carries a single-quoted visited value and a count of 4; after the update
        // the attributes before visited must be unchanged, the single quote kept, and the count
        // read back as 5.
        const QByteArray ours = "  <bookmark href=\"" + href + "\" added=\"2026-01-02T10:00:00Z\" visited='old'>\n"
            "    <info><metadata owner=\"http://freedesktop.org\"><mime:mime-type type=\"image/jpeg\"/>"
            "<bookmark:applications><bookmark:application name=\"qorhuevant\" exec=\"&apos;qorhuevant %f&apos;\" "
            "modified=\"2026-01-02T10:00:00Z\" count=\"4\"/></bookmark:applications>" + nested
            + "</metadata></info>\n  </bookmark>\n";
        // The two-argument constructor takes the foreign list up to, but not including, its
        // closing root tag.
        const QByteArray head(kForeignList, QByteArray(kForeignList).indexOf("</xbel>"));
        const QByteArray before = head + foreign + ours + "</xbel>\n";
        tw::test::writeFile(list, before);

        ASSERT_TRUE(AddToRecentDocuments(photo, list));
        const QByteArray after = contents(list);
        EXPECT_TRUE(after.startsWith(head + foreign + "  <bookmark href=\"" + href + "\" added=\"2026-01-02T10:00:00Z\" visited='"));
        // The nested elements after our application entry, and the closing tags that follow them,
        // are carried through unchanged.
        EXPECT_TRUE(after.contains(nested + "</metadata></info>\n  </bookmark>\n</xbel>\n"));
        const auto bookmarks = readBookmarks(list);
        const Bookmark &updated = bookmarks.at(QString::fromLatin1(href));
        EXPECT_EQ(updated.attributes.at(QStringLiteral("added")), QStringLiteral("2026-01-02T10:00:00Z"));
        EXPECT_EQ(updated.attributes.at(QStringLiteral("visited")), updated.attributes.at(QStringLiteral("modified")));
        EXPECT_EQ(std::get<1>(updated.applications.at(QStringLiteral("qorhuevant"))), QStringLiteral("5"));
        EXPECT_EQ(updated.mimeType, QStringLiteral("image/jpeg"));
    }
}

// Parts of our bookmark that are missing, also as empty elements, are added.
TEST_F(RecentDocumentsTest, OurBookmarkIsCompletedWhereItLacksParts)
{
    const QString list = tempPath(QStringLiteral("recently-used.xbel"));
    const QString photo = tempPath(QStringLiteral("room.jpg"));
    const QByteArray href = QUrl::fromLocalFile(photo).toEncoded();
    // Our bookmark self-closed, with an empty info, with metadata of another owner only, with
    // empty freedesktop metadata, with empty applications, and with another program's entry plus a
    // foreign mime type that must read back as image/jpeg.
    const QByteArray bodies[] = {
        "/>",
        "><info/></bookmark>",
        "><info><metadata owner=\"http://example.org/other\"/></info></bookmark>",
        "><info><metadata owner=\"http://freedesktop.org\"/></info></bookmark>",
        "><info><metadata owner=\"http://freedesktop.org\"><bookmark:applications/></metadata></info></bookmark>",
        "><info><metadata owner=\"http://freedesktop.org\"><bookmark:applications><bookmark:application "
        "name=\"gimp\" exec=\"gimp\" count=\"2\"/></bookmark:applications><mime:mime-type type=\"x/y\"/>"
        "</metadata></info></bookmark>",
    };
    for (const QByteArray &body : bodies) {
        SCOPED_TRACE(body.toStdString());
        // The root declares only the bookmark prefix, not mime, so the result parses without error
        // only if the update declares the mime prefix it writes.
        tw::test::writeFile(list, "<xbel version=\"1.0\" xmlns:bookmark=\"http://www.freedesktop.org/standards/"
                                  "desktop-bookmarks\"><bookmark href=\"" + href + "\"" + body + "</xbel>");
        ASSERT_TRUE(AddToRecentDocuments(photo, list));
        const auto bookmarks = readBookmarks(list);
        ASSERT_EQ(bookmarks.size(), 1u);
        const Bookmark &updated = bookmarks.begin()->second;
        EXPECT_EQ(updated.mimeType, QStringLiteral("image/jpeg"));
        EXPECT_EQ(std::get<1>(updated.applications.at(QStringLiteral("qorhuevant"))), QStringLiteral("1"));
        // None of these bodies has an added attribute; the update gives added and modified the
        // same moment.
        EXPECT_EQ(updated.attributes.at(QStringLiteral("added")), updated.attributes.at(QStringLiteral("modified")));
        if (body.contains("gimp")) {
            EXPECT_EQ(std::get<1>(updated.applications.at(QStringLiteral("gimp"))), QStringLiteral("2"));
        }
    }
}

// Every byte outside our bookmark is kept, a byte order mark too.
TEST_F(RecentDocumentsTest, AByteOrderMarkIsKept)
{
    const QString list = tempPath(QStringLiteral("recently-used.xbel"));
    // The UTF-8 byte order mark; it must stay in front of the unchanged head of the list.
    const QByteArray bom("\xEF\xBB\xBF");
    tw::test::writeFile(list, bom + kForeignList);
    ASSERT_TRUE(AddToRecentDocuments(tempPath(QStringLiteral("room.jpg")), list));
    const QByteArray full(kForeignList);
    EXPECT_TRUE(contents(list).startsWith(bom + full.left(full.indexOf("</xbel>"))));
    EXPECT_EQ(readBookmarks(list).size(), 3u);
}

// `count` attributes a0="0" a1="1" ... as another program could write them.
QByteArray manyAttributes(int count)
{
    // Every attribute starts with a space, so the text can be spliced in right after an element
    // name; for 2 it is ` a0="0" a1="1"`.
    QByteArray text;
    for (int i = 0; i < count; ++i)
        text += " a" + QByteArray::number(i) + "=\"" + QByteArray::number(i) + '"';
    return text;
}

// Lists that the XML reader would take time quadratic in their size to read, or that are
// not well-formed, are left as they are; one attribute fewer than the bound is updated.
TEST_F(RecentDocumentsTest, AListMadeToBeSlowOrNotWellFormedIsLeftAlone)
{
    const QString photo = tempPath(QStringLiteral("room.jpg"));
    const QByteArray ours = QUrl::fromLocalFile(photo).toEncoded();
    const QByteArray full(kForeignList);
    // 9 is the length of "<bookmark", so splicing here puts the new attributes right after the
    // name of the first bookmark; likewise 5 for "<xbel" on the root.
    const qsizetype firstBookmark = full.indexOf("<bookmark ") + 9;
    const qsizetype root = full.indexOf("<xbel") + 5;
    const QByteArray bom("\xEF\xBB\xBF");
    struct Case
    {
        const char *what;
        QByteArray text;
        bool updated;
    };
    // The second case puts the href after the 100,000 attributes and skips the rest of the
    // original start tag up to its '>', so this bookmark names our photo.
    const Case cases[] = {
        {"another program's bookmark with 100,000 attributes",
         full.left(firstBookmark) + manyAttributes(100000) + full.mid(firstBookmark), false},
        {"our own bookmark with 100,000 attributes",
         full.left(firstBookmark) + manyAttributes(100000) + " href=\"" + ours + "\" x=\"1\""
             + full.mid(full.indexOf('>', firstBookmark)), false},
        {"an element with one attribute more than the bound",
         full.left(firstBookmark) + manyAttributes(MaxRecentListAttributes - 3) + full.mid(firstBookmark), false},
        {"the root with one attribute more than the bound",
         full.left(root) + manyAttributes(MaxRecentListAttributes - 2) + full.mid(root), false},
        {"attribute defaults declared inline",
         "<?xml version=\"1.0\"?>\n<!DOCTYPE xbel [<!ATTLIST bookmark" + QByteArray(" b CDATA \"0\"") + ">]>\n"
             + full.mid(full.indexOf("<xbel")), false},
        {"two byte order marks", bom + bom + full, false},
        {"an element at the bound", full.left(firstBookmark) + manyAttributes(MaxRecentListAttributes - 4)
             + full.mid(firstBookmark), true},
        {"a document type without declarations of its own",
         "<?xml version=\"1.0\"?>\n<!DOCTYPE xbel PUBLIC \"+//IDN python.org//DTD XML Bookmark Exchange Language "
         "1.0//EN//XML\" \"http://www.python.org/topics/xml/dtds/xbel-1.0.dtd\">\n"
             + full.mid(full.indexOf("<xbel")), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QString list = tempPath(QStringLiteral("recently-used.xbel"));
        tw::test::writeFile(list, c.text);
        // Each case stays at or under 4 << 20 bytes, below the oversized list of the damaged-list
        // test, so a refusal here comes from the content.
        ASSERT_LE(c.text.size(), 4 << 20);
        EXPECT_EQ(AddToRecentDocuments(photo, list), c.updated);
        if (c.updated)
            EXPECT_EQ(readBookmarks(list).count(QString::fromLatin1(ours)), 1u);
        else
            EXPECT_EQ(contents(list), c.text);
    }
}

// Adds `photo` to `list` with only `headroom` bytes of address space left, then ends the
// process: 0 when the list was updated, 1 when it was left alone.
[[noreturn]] void addUnderCap(const QString &photo, const QString &list, qint64 headroom)
{
    // VmSize is given in kB, hence the factor 1024; if the status file cannot be read, inUse stays
    // 0 and the cap is the headroom alone.
    qint64 inUse = 0;
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly))
        for (const QByteArray &line : status.readAll().split('\n'))
            if (line.startsWith("VmSize:"))
                inUse = line.mid(7).trimmed().split(' ').value(0).toLongLong() * 1024;
    // Soft and hard limits are both set to current use plus headroom, so the child cannot raise
    // its cap again.
    const rlimit limit{rlim_t(inUse + headroom), rlim_t(inUse + headroom)};
    ::setrlimit(RLIMIT_AS, &limit);
    // _Exit skips destructors and exit handlers, so the exit code is only the update's result.
    std::_Exit(AddToRecentDocuments(photo, list) ? 0 : 1);
}

// An update costs what the list holds, not the bound of what a list may hold, and a
// list too large to be one is left alone without being read.
TEST_F(RecentDocumentsTest, AnUpdateUnderAMemoryCapCostsWhatTheListHolds)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer's shadow memory does not fit under an address-space cap";
#endif
    // The threadsafe style runs the death test in a fresh run of the test binary instead of a
    // plain fork.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const QString list = tempPath(QStringLiteral("recently-used.xbel"));
    const QString huge = tempPath(QStringLiteral("huge.xbel"));
    tw::test::writeFile(list, kForeignList);
    // 20 << 20 = 20,971,520 bytes of title exceed the 16 << 20 = 16,777,216 bytes of headroom, so
    // exit code 1 shows this list is refused without being read whole.
    tw::test::writeFile(huge, "<xbel version=\"1.0\"><title>" + QByteArray(20 << 20, 'x') + "</title></xbel>");
    const QString photo = tempPath(QStringLiteral("room.jpg"));
    EXPECT_EXIT(addUnderCap(photo, list, qint64(16) << 20), testing::ExitedWithCode(0), "");
    EXPECT_EXIT(addUnderCap(photo, huge, qint64(16) << 20), testing::ExitedWithCode(1), "");
}

// A wait for the queued updates that runs out gives up the ones not begun and finishes
// the one under way, so that the end of the program waits for one update at most; the
// list is whole.
TEST_F(RecentDocumentsTest, AWaitThatRunsOutDropsTheUpdatesNotBegun)
{
    const QString list = tempPath(QStringLiteral("recently-used.xbel"));
    // Some megabytes of another program's bookmark: each update reads and writes them all.
    QByteArray text(kForeignList);
    // 7 is the length of "<title>", so 3 << 20 = 3,145,728 bytes go inside the first foreign
    // title.
    text.insert(text.indexOf("<title>") + 7, QByteArray(3 << 20, 'x'));
    tw::test::writeFile(list, text);
    const QString photo = tempPath(QStringLiteral("room.jpg"));
    // How many queued updates have finished: the count of this program's application entry, or 0
    // while our bookmark is absent.
    const auto made = [&] {
        const auto bookmarks = readBookmarks(list);
        const auto ours = bookmarks.find(QUrl::fromLocalFile(photo).toString(QUrl::FullyEncoded));
        return ours == bookmarks.end()
            ? 0
            : std::get<1>(ours->second.applications.at(QStringLiteral("qorhuevant"))).toInt();
    };
    constexpr int updates = 40;
    for (int i = 0; i < updates; ++i)
        AddToRecentDocumentsLater(photo, list);
    // A wait of 1 millisecond runs out before 40 such updates are done and reports false.
    EXPECT_FALSE(WaitForRecentDocuments(1));
    const int before = made();
    EXPECT_LT(before, updates);
    // The second wait reports true, and the dropped updates never run, so the count stays where
    // the first wait left it.
    EXPECT_TRUE(WaitForRecentDocuments());
    EXPECT_EQ(made(), before); // none ran after
}

// Each file the program adds to its own recent-file menu reaches the desktop's list.
TEST_F(RecentDocumentsTest, TheOptionsRecentFilesReachTheDesktopsList)
{
    const QString photo = tempPath(QStringLiteral("garden.png"));
    // The file is written so it exists, as an entry of the recent-file menu.
    tw::test::writeFile(photo, "x");
    TOptions options;
    options.AddRecentFile(photo);
    options.AddRecentFile(photo);
    // The options hand the file on as queued updates, so the list is read only after the queue is
    // drained.
    ASSERT_TRUE(WaitForRecentDocuments());
    auto bookmarks = readBookmarks(RecentDocumentsFile());
    ASSERT_EQ(bookmarks.size(), 1u);
    EXPECT_EQ(bookmarks.begin()->first, QUrl::fromLocalFile(photo).toString(QUrl::FullyEncoded));
    EXPECT_EQ(bookmarks.begin()->second.mimeType, QStringLiteral("image/png"));
    // Adding the same file twice keeps one bookmark and raises its count to 2.
    EXPECT_EQ(std::get<1>(bookmarks.begin()->second.applications.at(QStringLiteral("qorhuevant"))),
              QStringLiteral("2"));
}

} // namespace
