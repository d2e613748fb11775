/*
 * Tests the backup, restore, compaction, size and cleanup calls of a server session against the
 * sample database of SampleServerTest. Tests set the fixture's `now` to fix the clock that backups
 * and cleanup read, use run() and scalar() to change and inspect the live database directly, and
 * take file paths from config(). A backup records its time and location in the settings file under
 * 7500/7501 and 7500/7502, which the GetLastKnownBackUp calls read back. Backup, restore,
 * compaction and size refuse while another client is connected.
 */
#include "ServerFixture.h"

#include "ServerError.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>

#include <ctime>
#include <string>

#include <pwd.h>
#include <unistd.h>

namespace {

using namespace tw;

class Maintenance : public test::SampleServerTest
{
protected:
    // User 1's name serves as a marker: tests change it, then restore or refuse, and check which
    // value survived.
    QString userName() { return scalar(QStringLiteral("SELECT Name FROM Users WHERE UserID = 1")).toString(); }
    // An empty list means no backup was ever recorded in the settings file.
    QStringList settingsKeys() { return QSettings(config().settingsPath, QSettings::IniFormat).allKeys(); }

};

TEST_F(Maintenance, NothingIsKnownBeforeTheFirstBackup)
{
    const TBackUpDateTime when = session->GetLastKnownBackUpDateTime();
    EXPECT_EQ(when.return_code, FALSE_VALUE_UNKNOWN);
    // Only the sum of the parts is checked, and it must be 0.
    EXPECT_EQ(when.year + when.month + when.day + when.hour + when.minute, 0);
    const TLocationResult where = session->GetLastKnownBackUpLocation();
    EXPECT_EQ(where.return_code, FALSE_VALUE_UNKNOWN);
    EXPECT_TRUE(where.lastKnownBackUpLocation.isEmpty());
}

TEST_F(Maintenance, BackupWritesASoundCopyAndRecordsIt)
{
    // A fixed clock makes the recorded time predictable. The 31 seconds are not reported, because
    // the result ends at the minute.
    now = QDateTime(QDate(2026, 4, 5), QTime(17, 42, 31));
    const QString target = tempPath(QStringLiteral("backup.db"));
    EXPECT_EQ(session->BackUpDataBase(target), TRUE_BACKUP_OK);
    const TBackUpDateTime when = session->GetLastKnownBackUpDateTime();
    EXPECT_EQ((QList<int>{when.year, when.month, when.day, when.hour, when.minute, when.return_code}),
              (QList<int>{2026, 4, 5, 17, 42, TRUE_VALUE_KNOWN}));
    EXPECT_EQ(session->GetLastKnownBackUpLocation().lastKnownBackUpLocation, target);
    // Days since 30 December 1899 with the time as fraction, a little-endian double.
    EXPECT_EQ(QSettings(config().settingsPath, QSettings::IniFormat).value(QStringLiteral("7500/7501")).toByteArray().toHex(),
              QByteArray("e50c8a9cb784e640"));
    EXPECT_EQ(QSettings(config().settingsPath, QSettings::IniFormat).value(QStringLiteral("7500/7502")).toString(), target);

    // The copy restores, also when the user made it read-only.
    run(QStringLiteral("UPDATE Users SET Name = 'Changed'"));
    // The backup is made read-only for its owner, so the restore must work from a source it cannot
    // write to.
    ASSERT_TRUE(QFile::setPermissions(target, QFile::ReadOwner));
    EXPECT_EQ(session->RestoreDataBase(target), TRUE_RESTORE_OK);
    EXPECT_EQ(userName(), QStringLiteral("Ann"));
    EXPECT_FALSE(QFile::permissions(target).testFlag(QFile::WriteOwner)); // the source is left as it was
    // Write permission is restored so that the second backup can overwrite the same file.
    ASSERT_TRUE(QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner));

    // A second backup to the same path overwrites it and updates both values.
    now = now.addDays(1);
    run(QStringLiteral("UPDATE Users SET Name = 'Second'"));
    EXPECT_EQ(session->BackUpDataBase(target), TRUE_BACKUP_OK);
    // Day 6 is the first backup's day 5 plus the one day added to the clock.
    EXPECT_EQ(session->GetLastKnownBackUpDateTime().day, 6);
    run(QStringLiteral("UPDATE Users SET Name = 'Third'"));
    EXPECT_EQ(session->RestoreDataBase(target), TRUE_RESTORE_OK);
    EXPECT_EQ(userName(), QStringLiteral("Second"));
    // Only backup.db matches "*.db*", so no side files such as journals or partial copies are left
    // in the directory.
    EXPECT_EQ(QDir(tempPath()).entryList({QStringLiteral("*.db*")}, QDir::Files), (QStringList{"backup.db"}));
}

// Root may write any file, so run as root the test above meets a read-only backup as
// a writable one: it runs again under an ordinary account, as the service does.
TEST_F(Maintenance, ARestoreFromAReadOnlyBackupWorksForAUserWhoIsNotRoot)
{
    // The check runs only when the test is root. An ordinary account already meets the read-only
    // backup in the test above.
    if (::geteuid() != 0)
        GTEST_SKIP() << "not root: BackupWritesASoundCopyAndRecordsIt runs as a user already";
    ASSERT_NE(::getpwnam("nobody"), nullptr) << "running as root but there is no \"nobody\" account";
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("TMPDIR")); // one the account may not enter
    child.setProcessEnvironment(environment);
    // The child starts in "/" so that it does not begin in a directory the "nobody" account may
    // not enter.
    child.setWorkingDirectory(QStringLiteral("/"));
    child.setProcessChannelMode(QProcess::MergedChannels);
    // runuser runs this same test binary again as "nobody", filtered down to the one backup test.
    child.start(QStringLiteral("runuser"),
                {QStringLiteral("-u"), QStringLiteral("nobody"), QStringLiteral("--"),
                 QCoreApplication::applicationFilePath(),
                 QStringLiteral("--gtest_filter=Maintenance.BackupWritesASoundCopyAndRecordsIt")});
    ASSERT_TRUE(child.waitForStarted()) << child.errorString().toStdString();
    // The whole child run may take up to 120000 ms.
    ASSERT_TRUE(child.waitForFinished(120000));
    const std::string output = child.readAll().toStdString();
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.exitCode(), 0) << output;
    // The banner is checked as well as the exit code, because a filter that matches nothing or a
    // skipped test also ends with code 0.
    EXPECT_NE(output.find("[  PASSED  ] 1 test."), std::string::npos) << output;
}

// The recorded day fraction is the clock reading, not time elapsed since midnight.
TEST_F(Maintenance, BackupTimeIsTheClockReadingOnADaylightSavingDay)
{
    const QByteArray oldTz = qgetenv("TZ");
    // tzset makes the C library read the new TZ value before the backups take the time.
    qputenv("TZ", "Europe/Berlin");
    tzset();
    // Both times fall on days when the zone switches its clock. For example, 10:15 on the spring
    // day is only 9:15 of elapsed time after midnight, and 22:05 on the autumn day is 23:05 of
    // elapsed time, yet the record must hold 10:15 and 22:05.
    const QDateTime days[] = {QDateTime(QDate(2026, 3, 29), QTime(10, 15)), QDateTime(QDate(2026, 10, 25), QTime(22, 5))};
    QList<QList<int>> seen;
    for (const QDateTime &when : days) {
        now = when;
        ASSERT_EQ(session->BackUpDataBase(tempPath(QStringLiteral("backup.db"))), TRUE_BACKUP_OK);
        const TBackUpDateTime r = session->GetLastKnownBackUpDateTime();
        seen << QList<int>{r.year, r.month, r.day, r.hour, r.minute, r.return_code};
    }
    // The caller's TZ is put back, or removed if it was unset, before the results are compared.
    if (oldTz.isNull())
        qunsetenv("TZ");
    else
        qputenv("TZ", oldTz);
    tzset();
    EXPECT_EQ(seen, (QList<QList<int>>{{2026, 3, 29, 10, 15, TRUE_VALUE_KNOWN}, {2026, 10, 25, 22, 5, TRUE_VALUE_KNOWN}}));
}

TEST_F(Maintenance, BackupRefusalsChangeNothing)
{
    // The "inside" folder makes "taken" a non-empty directory that a backup cannot replace.
    QDir().mkpath(tempPath(QStringLiteral("taken/inside")));
    const struct
    {
        QString path;
        int code;
    } cases[] = {
        {tempPath(QStringLiteral("missing/backup.db")), FALSE_BU_PATHINVALID},
        {QStringLiteral("backup.db"), FALSE_BU_PATHINVALID},
        {QStringLiteral("sub/backup.db"), FALSE_BU_PATHINVALID},
        {tempPath(QStringLiteral("taken")), FALSE_BU_COPYFILEFAIL}, // a folder is in the way
        {config().databasePath, FALSE_BU_COPYFILEFAIL},            // the live file itself
        {config().databasePath + QStringLiteral("-wal"), FALSE_BU_COPYFILEFAIL},
        {tempPath(QStringLiteral("link.db")), FALSE_BU_COPYFILEFAIL}, // a link to it
    };
    // The link is created after the case list but before any backup call, so the last case meets a
    // real link to the live database.
    QFile::link(config().databasePath, tempPath(QStringLiteral("link.db")));
    for (const auto &c : cases) {
        EXPECT_EQ(session->BackUpDataBase(c.path), c.code) << c.path.toStdString();
        // No refusal may record a time or a location.
        EXPECT_TRUE(settingsKeys().isEmpty());
    }
    EXPECT_TRUE(QFileInfo(tempPath(QStringLiteral("taken/inside"))).isDir());
    // The only file matching "*.db*" left in the temporary directory is the link; no case leaves a
    // file behind.
    EXPECT_EQ(QDir(tempPath()).entryList({QStringLiteral("*.db*")}, QDir::Files), QStringList{"link.db"});
    EXPECT_EQ(userName(), QStringLiteral("Ann"));
    // Refusing a backup aimed at the live file or its -wal must leave the database whole.
    EXPECT_EQ(scalar(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
}

TEST_F(Maintenance, RestoreRefusesBadSourcesAndKeepsTheLiveDatabase)
{
    const QString backup = tempPath(QStringLiteral("good.db"));
    // The backup is taken before the name is changed to "Live", so a restore that went through
    // would show up in userName().
    ASSERT_EQ(session->BackUpDataBase(backup), TRUE_BACKUP_OK);
    run(QStringLiteral("UPDATE Users SET Name = 'Live'"));

    QFile garbage(tempPath(QStringLiteral("garbage.db")));
    ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
    // 8192 copies of one byte value make a file that is not a database at all.
    garbage.write(QByteArray(8192, '\x5a'));
    garbage.close();
    // A damaged copy: the good backup with a page in the middle overwritten.
    QFile::copy(backup, tempPath(QStringLiteral("damaged.db")));
    QFile damaged(tempPath(QStringLiteral("damaged.db")));
    ASSERT_TRUE(damaged.open(QIODevice::ReadWrite));
    // 4096 bytes written at the middle offset damage a page inside an otherwise sound backup.
    damaged.seek(damaged.size() / 2);
    damaged.write(QByteArray(4096, '\x01'));
    damaged.close();
    // Sound, but some other program's database.
    {
        // A separately named connection keeps this file away from the fixture's connection. The
        // file has a Users table, so a check on table names alone would accept it.
        QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("other"));
        other.setDatabaseName(tempPath(QStringLiteral("other.db")));
        ASSERT_TRUE(other.open());
        QSqlQuery(other).exec(QStringLiteral("CREATE TABLE Users (UserID INTEGER PRIMARY KEY, Name TEXT)"));
        QSqlQuery(other).exec(QStringLiteral("PRAGMA user_version = 1"));
        other.close();
    }
    // The connection is removed once `other` has left scope, so the handle is no longer in use.
    QSqlDatabase::removeDatabase(QStringLiteral("other"));

    const struct
    {
        const char *file;
        int code;
    } cases[] = {
        {"nothing.db", FALSE_RESTORE_FILENOEXIST},
        {"garbage.db", FALSE_RESTORE_OVERWRITEFAIL},
        {"damaged.db", FALSE_RESTORE_OVERWRITEFAIL},
        {"other.db", FALSE_RESTORE_OVERWRITEFAIL},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(session->RestoreDataBase(tempPath(QLatin1String(c.file))), c.code) << c.file;
        EXPECT_EQ(userName(), QStringLiteral("Live")) << c.file;
        // Two category rows still come back, so the session can still read after each refused
        // restore.
        EXPECT_EQ(records(*session, QStringLiteral("pvCategories")).rows.size(), 2) << c.file; // still connected
    }
    EXPECT_EQ(scalar(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
    // After all the refusals, the good backup still restores.
    EXPECT_EQ(session->RestoreDataBase(backup), TRUE_RESTORE_OK);
    EXPECT_EQ(userName(), QStringLiteral("Ann"));
}

TEST_F(Maintenance, RestoreKeepsIdsHandedOutSinceTheBackup)
{
    const QString backup = tempPath(QStringLiteral("good.db"));
    ASSERT_EQ(session->BackUpDataBase(backup), TRUE_BACKUP_OK);
    // IDs 2 and 3 are handed out after the backup was taken.
    EXPECT_EQ(session->GetNextUserID(), 2);
    EXPECT_EQ(session->GetNextUserID(), 3);
    ASSERT_EQ(session->RestoreDataBase(backup), TRUE_RESTORE_OK);
    // The next ID is 4 and not 2, so a restore does not hand out again the IDs given since the
    // backup.
    EXPECT_EQ(session->GetNextUserID(), 4);
}

TEST_F(Maintenance, CompactionShrinksInPlace)
{
    run(QStringLiteral("CREATE TABLE Filler (x BLOB)"));
    // Twenty 100000-byte blobs add about 2 MB. Dropping the table frees those pages inside the
    // file, but the file does not shrink until it is compacted.
    for (int i = 0; i < 20; ++i)
        run(QStringLiteral("INSERT INTO Filler VALUES (zeroblob(100000))"));
    run(QStringLiteral("DROP TABLE Filler"));
    const TSizeResult before = session->GetDatabaseSizeBytes();
    EXPECT_EQ(before.return_code, TRUE_VALUE_KNOWN);
    const TCompactResult r = session->CompactDataBase();
    EXPECT_EQ(r.return_code, TRUE_COMPACT_OK);
    EXPECT_EQ(r.oldSizeBytes, before.currentDatabaseSize);
    // At least 1000000 bytes of the roughly 2 MB of freed space must be gone from the file.
    EXPECT_LT(r.newSizeBytes, r.oldSizeBytes - 1000000);
    EXPECT_EQ(session->GetDatabaseSizeBytes().currentDatabaseSize, r.newSizeBytes);
    EXPECT_EQ(userName(), QStringLiteral("Ann"));
    // No file with "TEMP" in its name is left next to the live database, so compaction works in
    // place and cleans up after itself.
    EXPECT_EQ(QDir(QFileInfo(config().databasePath).absolutePath()).entryList(QDir::Files).filter(QStringLiteral("TEMP")),
              QStringList());
}

TEST_F(Maintenance, FileWorkRefusesWhileAnotherClientIsConnected)
{
    // The second connected client is what makes the file work below refuse.
    const auto other = connect();
    const QString target = tempPath(QStringLiteral("b.db"));
    EXPECT_EQ(session->BackUpDataBase(target), FALSE_TOOMANYUSERS);
    EXPECT_FALSE(QFile::exists(target));
    // Even the live file as a restore source gets FALSE_TOOMANYUSERS, so the client count is
    // checked before the source.
    EXPECT_EQ(session->RestoreDataBase(config().databasePath), FALSE_TOOMANYUSERS);
    const TCompactResult c = session->CompactDataBase();
    EXPECT_EQ((QList<qint64>{c.oldSizeBytes, c.newSizeBytes, c.return_code}), (QList<qint64>{0, 0, FALSE_TOOMANYUSERS}));
    const TSizeResult s = session->GetDatabaseSizeBytes();
    EXPECT_EQ((QList<qint64>{s.currentDatabaseSize, s.return_code}), (QList<qint64>{0, FALSE_TOOMANYUSERS}));
    // Reading the recorded backup location is still allowed while another client is connected.
    EXPECT_EQ(other->GetLastKnownBackUpLocation().return_code, FALSE_VALUE_UNKNOWN); // allowed with others
}

TEST_F(Maintenance, CleanupIsDueAfterMoreThanThirtyDays)
{
    const QDateTime t0 = now;
    // The first cleanup records the time t0.
    session->PerformCleanup();
    EXPECT_EQ(session->NeedCleanup(), 0);
    now = t0.addDays(30);
    // At exactly 30 days, cleanup is not yet due; it becomes due only when more than 30 days have
    // passed, as the next step shows.
    EXPECT_EQ(session->NeedCleanup(), 0);
    now = t0.addDays(30).addSecs(1);
    EXPECT_EQ(session->NeedCleanup(), 1);
    now = t0.addDays(31);
    EXPECT_EQ(session->NeedCleanup(), 1);
    session->PerformCleanup();
    EXPECT_EQ(session->NeedCleanup(), 0);
    // After two cleanups the history still holds one row, so each cleanup replaces the record
    // instead of adding to it.
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM CleanupHistory")).toInt(), 1);
}

TEST_F(Maintenance, CleanupPurgesFlaggedRowsWithWhatDependsOnThem)
{
    // Deleted values 1 and -1 both mark a row as flagged, while NULL does not. Project 11 is
    // flagged even though its user is kept.
    run(QStringLiteral(
        "INSERT INTO Users (UserID, Name, Deleted) VALUES (2, 'Gone', 1), (3, 'Old flag', -1), (4, 'Null', NULL);"
        "INSERT INTO UserProjects (ProjectID, UserID, Name, Deleted) VALUES (20, 2, 'of Gone', 0), (30, 3, 'of Old', 0),"
        " (11, 1, 'flagged', 1), (40, 4, 'of Null', 0);"
        "INSERT INTO UserColors (ColorID, ProjectID, Name) VALUES (200, 20, 'a'), (300, 30, 'b'), (110, 11, 'c'),"
        " (400, 40, 'd')"));
    session->PerformCleanup();
    const auto ids = [this](const char *sql) {
        QStringList list;
        QSqlQuery q(QSqlDatabase::database(QStringLiteral("fixture")));
        q.exec(QLatin1String(sql));
        while (q.next())
            list << q.value(0).toString();
        return list;
    };
    // Users 2 and 3 are purged along with their projects 20 and 30 and colours 200 and 300, as is
    // flagged project 11 with colour 110. User 4, with NULL, stays.
    EXPECT_EQ(ids("SELECT UserID FROM Users ORDER BY 1"), (QStringList{"1", "4"}));
    EXPECT_EQ(ids("SELECT ProjectID FROM UserProjects ORDER BY 1"), (QStringList{"4", "40"}));
    EXPECT_EQ(ids("SELECT ColorID FROM UserColors ORDER BY 1"), (QStringList{"40", "400"}));
    // The harmony rows flagged in the sample data are purged as well, leaving one scheme and its
    // two details.
    EXPECT_EQ(ids("SELECT SchemeID FROM ColorSchemes"), (QStringList{"200"}));
    EXPECT_EQ(ids("SELECT DetailID FROM ColorSchemeDetails ORDER BY 1"), (QStringList{"300", "301"}));
    // The stored date is the fixture's clock reading, written as text.
    EXPECT_EQ(ids("SELECT LastCleanupDate FROM CleanupHistory"), (QStringList{"2026-03-10 12:00:00"}));
}

TEST_F(Maintenance, CleanupFailureIsAnExceptionAndPurgesNothing)
{
    run(QStringLiteral("UPDATE Users SET Deleted = 1"));
    // The trigger aborts any delete from ColorSchemes, so cleanup fails partway through its purge.
    ASSERT_TRUE(QSqlQuery(QSqlDatabase::database(QStringLiteral("fixture")))
                    .exec(QStringLiteral("CREATE TRIGGER refuse BEFORE DELETE ON ColorSchemes "
                                         "BEGIN SELECT RAISE(ABORT, 'locked'); END")));
    try {
        session->PerformCleanup();
        ADD_FAILURE();
    } catch (const EServerError &e) {
        EXPECT_EQ(e.kind(), TServerErrorKind::Exception);
        // The message ends with the text given to RAISE.
        EXPECT_EQ(e.message(), QStringLiteral("The colour database could not be cleaned up: locked"));
    }
    // The one user is still there, so the whole cleanup was undone and no purge from before the
    // failure remains.
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM Users")).toInt(), 1);
    // With the history table gone, NeedCleanup cannot read and must throw instead of answering.
    run(QStringLiteral("DROP TABLE CleanupHistory"));
    try {
        session->NeedCleanup();
        ADD_FAILURE();
    } catch (const EServerError &e) {
        EXPECT_EQ(e.kind(), TServerErrorKind::Exception);
        EXPECT_EQ(e.message(), QStringLiteral("The colour database could not be read: no such table: CleanupHistory"));
    }
}

} // namespace
