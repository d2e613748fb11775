#include "Options.h"
#include "RecentDocuments.h"
#include "TempHomeTest.h"
#include "TestFiles.h"
#include "UserInterfaceRecorder.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTest>
#include <QUrl>
#include <QXmlStreamReader>

#include <map>
#include <tuple>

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
    std::map<QString, QString> attributes;
    QString mimeType;
    // Per application: name -> (exec, count, modified).
    std::map<QString, std::tuple<QString, QString, QString>> applications;
    QString text; // the bookmark's whole inner text, in reading order
};

std::map<QString, Bookmark> readBookmarks(const QString &file)
{
    QFile f(file);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    QXmlStreamReader reader(&f);
    std::map<QString, Bookmark> out;
    Bookmark *current = nullptr;
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement() && reader.name() == QLatin1String("bookmark")) {
            const QString href = reader.attributes().value(QStringLiteral("href")).toString();
            EXPECT_EQ(out.count(href), 0u) << href.toStdString();
            current = &out[href];
            for (const QXmlStreamAttribute &a : reader.attributes())
                current->attributes[a.qualifiedName().toString()] = a.value().toString();
        } else if (current && reader.isStartElement()) {
            current->text += QLatin1Char('<') + reader.qualifiedName().toString() + QLatin1Char('>');
            if (reader.name() == QLatin1String("mime-type"))
                current->mimeType = reader.attributes().value(QStringLiteral("type")).toString();
            if (reader.name() == QLatin1String("application")) {
                const QXmlStreamAttributes a = reader.attributes();
                current->applications[a.value(QStringLiteral("name")).toString()] = {
                    a.value(QStringLiteral("exec")).toString(), a.value(QStringLiteral("count")).toString(),
                    a.value(QStringLiteral("modified")).toString()};
            }
        } else if (current && reader.isCharacters() && !reader.isWhitespace()) {
            current->text += reader.text();
        } else if (current && reader.isEndElement() && reader.name() == QLatin1String("bookmark")) {
            current = nullptr;
        }
    }
    EXPECT_FALSE(reader.hasError()) << reader.errorString().toStdString();
    return out;
}

QByteArray contents(const QString &file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class RecentDocumentsTest : public tw::test::TempHomeTest
{
protected:
    tw::test::ScopedUserInterfaceRecorder ui;
};

TEST_F(RecentDocumentsTest, TheListLiesInTheUsersDataFolder)
{
    EXPECT_EQ(RecentDocumentsFile(), qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/recently-used.xbel"));
}

TEST_F(RecentDocumentsTest, AddsOurBookmarkAndKeepsEveryOtherOne)
{
    const QString list = tempPath(QStringLiteral("recently-used.xbel"));
    tw::test::writeFile(list, kForeignList);
    const auto before = readBookmarks(list);
    ASSERT_EQ(before.size(), 2u);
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
    EXPECT_EQ(href.right(20), QStringLiteral("my%20room%20%231.jpg"));
    ASSERT_EQ(after.count(href), 1u);
    const Bookmark &ours = after[href];
    EXPECT_EQ(ours.mimeType, QStringLiteral("image/jpeg"));
    const QString added = ours.attributes.at(QStringLiteral("added"));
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
    const QString list = tempPath(QStringLiteral("new/folder/recently-used.xbel"));
    ASSERT_TRUE(AddToRecentDocuments(tempPath(QStringLiteral("room.qor")), list));
    auto bookmarks = readBookmarks(list);
    ASSERT_EQ(bookmarks.size(), 1u);
    EXPECT_EQ(bookmarks.begin()->second.mimeType, QStringLiteral("application/x-qor-image"));

    struct Case
    {
        const char *what;
        QByteArray bytes;
    };
    const QByteArray full(kForeignList);
    const Case cases[] = {
        {"cut short", full.left(full.size() / 2)},
        {"not a bookmark list", "<?xml version=\"1.0\"?>\n<html><body/></html>\n"},
        {"prefix bound elsewhere", "<xbel version=\"1.0\" xmlns:bookmark=\"urn:other\">\n</xbel>\n"},
        {"not UTF-8", QByteArray("<xbel version=\"1.0\"><title>\xff\xfe</title></xbel>")},
        {"empty", QByteArray()},
    };
    for (const Case &c : cases) {
        tw::test::writeFile(list, c.bytes);
        EXPECT_FALSE(AddToRecentDocuments(tempPath(QStringLiteral("room.qor")), list)) << c.what;
        EXPECT_EQ(contents(list), c.bytes) << c.what;
        EXPECT_EQ(QDir(QFileInfo(list).absolutePath()).entryList(QDir::Files), QStringList{QStringLiteral("recently-used.xbel")})
            << c.what;
    }
    EXPECT_TRUE(ui->messages.empty());

    // A list with an empty root and no prefixes declared is completed.
    tw::test::writeFile(list, "<?xml version=\"1.0\"?><xbel version=\"1.0\"/>");
    ASSERT_TRUE(AddToRecentDocuments(tempPath(QStringLiteral("room.qor")), list));
    EXPECT_EQ(readBookmarks(list).size(), 1u);
}

// Each file the program adds to its own recent-file menu reaches the desktop's list.
TEST_F(RecentDocumentsTest, TheOptionsRecentFilesReachTheDesktopsList)
{
    const QString photo = tempPath(QStringLiteral("garden.png"));
    tw::test::writeFile(photo, "x");
    TOptions options;
    options.AddRecentFile(photo);
    options.AddRecentFile(photo);
    auto bookmarks = readBookmarks(RecentDocumentsFile());
    ASSERT_EQ(bookmarks.size(), 1u);
    EXPECT_EQ(bookmarks.begin()->first, QUrl::fromLocalFile(photo).toString(QUrl::FullyEncoded));
    EXPECT_EQ(bookmarks.begin()->second.mimeType, QStringLiteral("image/png"));
    EXPECT_EQ(std::get<1>(bookmarks.begin()->second.applications.at(QStringLiteral("qorhuevant"))),
              QStringLiteral("2"));
}

} // namespace
