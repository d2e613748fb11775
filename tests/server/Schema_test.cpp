/*
 * Tests the local SQLite colour database that the server creates, upgrades and guards. The tests
 * cover file permissions, schema version and journal mode; each table's columns, types, enforced
 * lengths and keys; and the upgrade of an old layout with clear-text passwords into salted hashes.
 * Backups and restores made while those passwords await hashing are also covered, along with id
 * reservation across sessions, the connection count with its maintenance lock, and refusal of a
 * file that opens read-only. Sessions come from the fixture's connect(). The file is inspected
 * through the fixture's own connection with scalar and run. Pending password hashing is finished
 * explicitly with finishPasswordUpgrade.
 */
#include "ServerFixture.h"

#include "DatabaseSchema.h"
#include "PasswordHash.h"
#include "ServerError.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlError>

#include <sqlite3.h>

#include <cstring>

namespace {

using namespace tw;

class Schema : public test::ServerFixture
{
};

// The default file system of SQLite with one difference: the next read-write open of
// the chosen database file gets only reading, as SQLite itself falls back to when the
// system refuses writing (a full or failing disk, a lock, a permission).
class TReadOnlyOnce
{
public:
    // Copies the current default VFS and replaces only its name and xOpen, so every other
    // operation and the file-handle size stay the base's. The copy is registered as the new
    // default, so every SQLite connection opened afterwards goes through open(). The path is kept
    // in the file system's encoding, so it can be compared with the bytes SQLite passes.
    explicit TReadOnlyOnce(QString path)
        : m_path(QFile::encodeName(std::move(path)))
    {
        s_self = this;
        m_base = sqlite3_vfs_find(nullptr);
        m_vfs = *m_base;
        m_vfs.zName = "read-only-once";
        m_vfs.szOsFile = m_base->szOsFile;
        m_vfs.xOpen = &TReadOnlyOnce::open;
        sqlite3_vfs_register(&m_vfs, 1);
    }
    // Removes the copy and registers the saved base VFS as default again, so later tests open
    // files normally.
    ~TReadOnlyOnce()
    {
        sqlite3_vfs_unregister(&m_vfs);
        sqlite3_vfs_register(m_base, 1);
        s_self = nullptr;
    }
    TReadOnlyOnce(const TReadOnlyOnce &) = delete;
    TReadOnlyOnce &operator=(const TReadOnlyOnce &) = delete;

    // Counts downgraded opens. open() changes no open once this is 1, so it never exceeds 1.
    int fallbacks = 0;

private:
    // Only the first read-write open of the main database file at exactly this path is downgraded.
    // Journal and WAL files, other databases and every later open pass through unchanged. CREATE
    // is cleared with READWRITE because SQLite accepts CREATE only alongside READWRITE. The base
    // xOpen then opens the file for reading, as SQLite's own fallback would.
    static int open(sqlite3_vfs *, sqlite3_filename name, sqlite3_file *file, int flags, int *outFlags)
    {
        TReadOnlyOnce &self = *s_self;
        if (self.fallbacks == 0 && name && (flags & SQLITE_OPEN_MAIN_DB) && (flags & SQLITE_OPEN_READWRITE)
            && self.m_path == name) {
            ++self.fallbacks;
            flags = (flags & ~(SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE)) | SQLITE_OPEN_READONLY;
        }
        return self.m_base->xOpen(self.m_base, name, file, flags, outFlags);
    }

    // SQLite calls xOpen with no pointer to this object, so the callback reaches it through this
    // static. Only one instance may therefore exist at a time.
    static inline TReadOnlyOnce *s_self = nullptr;
    QByteArray m_path;
    sqlite3_vfs *m_base = nullptr;
    sqlite3_vfs m_vfs{};
};

TEST_F(Schema, FirstStartCreatesAPrivateFileWithTheWholeSchema)
{
    const auto session = connect();
    const QFileInfo file(config().databasePath);
    ASSERT_TRUE(file.exists());
    // None of the group or other read and write bits may be set on the new file.
    EXPECT_EQ(file.permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther), 0);
    // user_version holds the schema version the server writes, and the journal mode must be WAL.
    EXPECT_EQ(scalar(QStringLiteral("PRAGMA user_version")).toInt(), TDatabaseSchema::version);
    EXPECT_EQ(scalar(QStringLiteral("PRAGMA journal_mode")).toString(), QStringLiteral("wal"));
    for (const TTableDef &t : TDatabaseSchema::tables())
        EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = '%1'")
                             .arg(t.name))
                      .toInt(),
                  1)
            << t.name.toStdString();
    EXPECT_EQ(session->NeedCleanup(), 1); // empty CleanupHistory
}

// Every column as "Name type", with "(n)" for a length the file enforces and "key"
// for the primary key: the layout the clients and the downloads rely on.
TEST_F(Schema, EveryTableHasItsColumnsTypesLengthsAndKeys)
{
    const auto session = connect();
    const QMap<QString, QString> expected{
        {"Users", "UserID int key, Name text(50), Email text(50), Deleted int, PwdHash text"},
        {"UserProjects", "ProjectID int key, ParentID int, UserID int, Name text(50), AllowGuestAccess bool, "
                         "Comments memo, Deleted int"},
        {"UserColors", "ColorID int key, ProjectID int, Name text(50), QOR text(15), OriginalMaterialName text(30), "
                       "IndustryID int, CreationDate datetime, ModifiedDate datetime"},
        {"Jobs", "JobID int key, UserID int, JobRefNo text(50), StartDate datetime, JobName text(50), "
                 "Description memo, ClientName text(50), Completed bool"},
        {"JobColors", "ColorID int key, JobID int, ColorName text(50), Description memo, ColorDate datetime, "
                      "GoalQOR text(15), FormulaQOR text(50), Formula memo, OriginalFormula memo, PigmentSetID int"},
        {"CoreCats", "CategoryID int key, Category text(50)"},
        {"CoreLink", "CategoryID int, CompanyID int"},
        {"Companies", "CompanyID int key, CompanyName text(255), Phone text(50), URL text(255)"},
        {"Products", "ProductID int key, CompanyID int, ProductName text(100), LineID int"},
        {"Colors", "ColorID int key, LineID int, HexValue text(10), QOR text(50), ColorName text(50), SortID text(50), "
                   "Rating int, GamutWarning bool"},
        {"CoreCats1", "CategoryID int key, Category text(50), ModifiedDate datetime"},
        {"CoreLink1", "CategoryID int, CompanyID int"},
        {"Companies1", "CompanyID int, CompanyName text(255), Phone text(50), URL text(255), ModifiedDate datetime"},
        {"ColorSchemes", "SchemeID int key, CompanyID int, Description text(30), Comments memo, SortOrder int, "
                         "Downloadable bool, Deleted bool, ModifiedDate datetime"},
        {"ColorSchemeDetails", "DetailID int key, SchemeID int, Downloadable bool, SortOrder int, HexValue text(10), "
                               "QOR text(50), ColorName text(50), ModifiedDate datetime"},
        {"CleanupHistory", "ID int key, LastCleanupDate datetime"},
    };
    // Maps the five common field types to short names for the expected strings. Any other type
    // falls back to fieldTypeName.
    const auto typeName = [](TFieldType type) {
        switch (type) {
        case TFieldType::Integer:
            return QStringLiteral("int");
        case TFieldType::Boolean:
            return QStringLiteral("bool");
        case TFieldType::Memo:
            return QStringLiteral("memo");
        case TFieldType::DateTime:
            return QStringLiteral("datetime");
        case TFieldType::Text:
            return QStringLiteral("text");
        default:
            return fieldTypeName(type);
        }
    };
    // QMap walks the tables in key order, not in the order they are listed above.
    for (auto it = expected.begin(); it != expected.end(); ++it) {
        const TTableDef &def = TDatabaseSchema::table(it.key());
        const QString createSql =
            scalar(QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'table' AND name = '%1'").arg(it.key()))
                .toString();
        QStringList columns;
        QSqlQuery info(QSqlDatabase::database(QStringLiteral("fixture")));
        ASSERT_TRUE(info.exec(QStringLiteral("SELECT name, pk FROM pragma_table_info('%1')").arg(it.key())));
        while (info.next()) {
            const QString name = info.value(0).toString();
            // Every column of the file must also be in the table's definition, or the test stops
            // there.
            const TColumnDef *c = def.column(name);
            ASSERT_NE(c, nullptr) << name.toStdString();
            QString entry = name + QLatin1Char(' ') + typeName(c->type);
            // A length counts only if the stored CREATE statement holds a CHECK on it. For
            // example, CHECK (length("Name") <= 50) on Users makes the entry "Name text(50)".
            const QRegularExpression check(QStringLiteral("CHECK \\(length\\(\"%1\"\\) <= (\\d+)\\)").arg(name));
            const QRegularExpressionMatch m = check.match(createSql);
            if (m.hasMatch())
                entry += QStringLiteral("(%1)").arg(m.captured(1));
            if (info.value(1).toInt() > 0)
                entry += QStringLiteral(" key");
            columns << entry;
        }
        EXPECT_EQ(columns.join(QStringLiteral(", ")).toStdString(), it.value().toStdString()) << it.key().toStdString();
    }
    // The keys the downloads write by hold each value once.
    for (const char *insert : {"INSERT INTO CoreLink (CategoryID, CompanyID) VALUES (1, 2)",
                               "INSERT INTO CoreLink1 (CategoryID, CompanyID) VALUES (1, 2)",
                               "INSERT INTO Companies1 (CompanyID) VALUES (2)"}) {
        QSqlQuery q(QSqlDatabase::database(QStringLiteral("fixture")));
        EXPECT_TRUE(q.exec(QLatin1String(insert))) << insert;
        EXPECT_FALSE(q.exec(QLatin1String(insert))) << insert;
    }
}

TEST_F(Schema, OverlongTextsAreRefusedByTheFile)
{
    const auto session = connect();
    // Exactly 50 characters are accepted and 51 are refused, so the CHECK limit includes its
    // bound.
    run(QStringLiteral("INSERT INTO Users (UserID, Name) VALUES (1, '%1')").arg(QString(50, QLatin1Char('x'))));
    QSqlQuery q(QSqlDatabase::database(QStringLiteral("fixture")));
    EXPECT_FALSE(q.exec(QStringLiteral("INSERT INTO Users (UserID, Name) VALUES (2, '%1')").arg(QString(51, QLatin1Char('x')))));
}

// The layout of a file converted from the old database: no change dates on the
// harmony tables, no CleanupHistory, clear-text passwords, no id table.
const char *oldSchema =
    "CREATE TABLE Users (UserID INTEGER PRIMARY KEY, Name TEXT, Pwd TEXT, Email TEXT, Deleted INTEGER);"
    "CREATE TABLE UserProjects (ProjectID INTEGER PRIMARY KEY, ParentID INTEGER, UserID INTEGER, Name TEXT,"
    " AllowGuestAccess INTEGER, Comments TEXT, Deleted INTEGER);"
    "CREATE TABLE UserColors (ColorID INTEGER PRIMARY KEY, ProjectID INTEGER, Name TEXT, QOR TEXT,"
    " OriginalMaterialName TEXT, IndustryID INTEGER, CreationDate TEXT, ModifiedDate TEXT);"
    "CREATE TABLE Jobs (JobID INTEGER PRIMARY KEY, UserID INTEGER, JobRefNo TEXT, StartDate TEXT, JobName TEXT,"
    " Description TEXT, ClientName TEXT, Completed INTEGER);"
    "CREATE TABLE JobColors (ColorID INTEGER PRIMARY KEY, JobID INTEGER, ColorName TEXT, Description TEXT,"
    " ColorDate TEXT, GoalQOR TEXT, FormulaQOR TEXT, Formula TEXT, OriginalFormula TEXT, PigmentSetID INTEGER);"
    "CREATE TABLE CoreCats (CategoryID INTEGER PRIMARY KEY, Category TEXT);"
    "CREATE TABLE CoreLink (CategoryID INTEGER, CompanyID INTEGER);"
    "CREATE TABLE Companies (CompanyID INTEGER PRIMARY KEY, CompanyName TEXT, Phone TEXT, URL TEXT);"
    "CREATE TABLE Products (ProductID INTEGER PRIMARY KEY, CompanyID INTEGER, ProductName TEXT, LineID INTEGER);"
    "CREATE TABLE Colors (ColorID INTEGER PRIMARY KEY, LineID INTEGER, HexValue TEXT, QOR TEXT, ColorName TEXT,"
    " SortID TEXT, Rating INTEGER, GamutWarning INTEGER);"
    "CREATE TABLE CoreCats1 (CategoryID INTEGER PRIMARY KEY, Category TEXT);"
    "CREATE TABLE CoreLink1 (CategoryID INTEGER, CompanyID INTEGER);"
    "CREATE TABLE Companies1 (CompanyID INTEGER, CompanyName TEXT, Phone TEXT, URL TEXT);"
    "CREATE TABLE ColorSchemes (SchemeID INTEGER PRIMARY KEY, CompanyID INTEGER, Description TEXT, Comments TEXT,"
    " SortOrder INTEGER, Downloadable INTEGER, Deleted INTEGER);"
    "CREATE TABLE ColorSchemeDetails (DetailID INTEGER PRIMARY KEY, SchemeID INTEGER, Downloadable INTEGER,"
    " SortOrder INTEGER, HexValue TEXT, QOR TEXT, ColorName TEXT);"
    "INSERT INTO Users VALUES (1, 'Ann', 'secret', 'ann@example', 0), (2, 'Bob', '', NULL, -1);"
    "INSERT INTO ColorSchemes VALUES (200, 20, 'Autumn', 'warm', 1, -1, 0);"
    "INSERT INTO ColorSchemeDetails VALUES (300, 200, -1, 1, '#a0522d', 'AAAA-BBBB-CCCC', 'Rust');"
    "INSERT INTO CoreCats1 VALUES (5, 'Harmonies');"
    "INSERT INTO Companies1 VALUES (20, 'Cedar', NULL, NULL)";

TEST_F(Schema, AnOldFileIsUpgradedOnceAndKeepsItsRows)
{
    // The folder is made by hand because the old file is written through the fixture before the
    // server has ever run.
    QDir().mkpath(QFileInfo(config().databasePath).absolutePath());
    run(QString::fromLatin1(oldSchema));
    // Dates read before and after connect() bracket the upgrade, so a run that crosses midnight
    // still passes.
    const QDate before = QDate::currentDate();
    auto session = connect();
    const QDate after = QDate::currentDate();

    EXPECT_EQ(scalar(QStringLiteral("PRAGMA user_version")).toInt(), TDatabaseSchema::version);
    // Each table that lacked ModifiedDate gains it, stamped on its existing rows with the date of
    // the upgrade.
    for (const char *table : {"CoreCats1", "Companies1", "ColorSchemes", "ColorSchemeDetails"}) {
        const QDate stamped = QDate::fromString(
            scalar(QStringLiteral("SELECT ModifiedDate FROM %1").arg(QLatin1String(table))).toString(), Qt::ISODate);
        EXPECT_TRUE(stamped == before || stamped == after) << table;
    }
    EXPECT_EQ(scalar(QStringLiteral("SELECT Comments FROM ColorSchemes WHERE SchemeID = 200")).toString(),
              QStringLiteral("warm"));
    EXPECT_EQ(session->NeedCleanup(), 1);

    // The clear password left the users' table at once and lets the user in while its hash is made.
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM pragma_table_info('Users') WHERE name = 'Pwd'")).toInt(), 0);
    // The Pwd column is gone, yet the clear password still verifies until hashing finishes. User
    // 2's empty old password also still verifies.
    EXPECT_TRUE(session->VerifyUserPassword(1, QStringLiteral("secret")));
    EXPECT_FALSE(session->VerifyUserPassword(1, QStringLiteral("secre")));
    EXPECT_TRUE(session->VerifyUserPassword(2, QString()));
    // Then its hash stands in its place, and the clear one is gone.
    server->finishPasswordUpgrade();
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name = 'PendingPasswords'")).toInt(), 0);
    const QString hash = scalar(QStringLiteral("SELECT PwdHash FROM Users WHERE UserID = 1")).toString();
    EXPECT_TRUE(hash.startsWith(QStringLiteral("$y$"))) << hash.toStdString();
    EXPECT_TRUE(session->VerifyUserPassword(1, QStringLiteral("secret")));
    EXPECT_FALSE(session->VerifyUserPassword(1, QStringLiteral("Secret")));
    EXPECT_TRUE(session->VerifyUserPassword(2, QString()));

    // A second connection finds nothing to do.
    run(QStringLiteral("UPDATE ColorSchemes SET ModifiedDate = '2001-01-01'"));
    session.reset();
    session = connect();
    EXPECT_EQ(scalar(QStringLiteral("SELECT ModifiedDate FROM ColorSchemes")).toString(), QStringLiteral("2001-01-01"));
}

// A password set while an old file's passwords are being hashed is the one that stays.
TEST_F(Schema, APasswordSetWhileTheOldOnesAreHashedIsKept)
{
    QDir().mkpath(QFileInfo(config().databasePath).absolutePath());
    run(QString::fromLatin1(oldSchema));
    auto session = connect();
    // A password set before hashing finishes replaces the pending one at once. Finishing must not
    // bring the old one back.
    session->SetUserPassword(1, QStringLiteral("fresh"));
    EXPECT_FALSE(session->VerifyUserPassword(1, QStringLiteral("secret")));
    server->finishPasswordUpgrade();
    EXPECT_TRUE(session->VerifyUserPassword(1, QStringLiteral("fresh")));
    EXPECT_FALSE(session->VerifyUserPassword(1, QStringLiteral("secret")));
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name = 'PendingPasswords'")).toInt(), 0);
}

// The old layout in a file of its own (a backup made before the upgrade), Ann's clear
// password being `password`.
void writeOldFile(const QString &path, const QString &password)
{
    {
        // The inner block ends the QSqlDatabase handle before removeDatabase, as Qt requires for a
        // connection still in use. The statements are run one at a time because QSQLITE runs only
        // the first statement of an exec. Splitting on ";" works because no statement in the old
        // layout contains one.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("old-file"));
        db.setDatabaseName(path);
        ASSERT_TRUE(db.open());
        // Replaces the quoted 'secret' literal of user 1 with the chosen password, quoted the same
        // way.
        const QString statements = QString::fromLatin1(oldSchema).replace(QLatin1String("'secret'"), QLatin1Char('\'') + password + QLatin1Char('\''));
        for (const QString &s : statements.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            QSqlQuery q(db);
            ASSERT_TRUE(q.exec(s)) << s.toStdString();
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("old-file"));
}

// Whether the bytes of the database or its log hold `text`.
bool databaseHolds(const QString &database, const QByteArray &text)
{
    // Searches the raw bytes of the main file and its -wal file only. A file that cannot be opened
    // counts as not holding the text.
    for (const QString &name : {database, database + QStringLiteral("-wal")}) {
        QFile f(name);
        if (f.open(QIODevice::ReadOnly) && f.readAll().contains(text))
            return true;
    }
    return false;
}

// A backup of the old layout restores with its users' passwords, which are then hashed:
// none is left open to the empty password, nor kept in the clear.
TEST_F(Schema, ABackupOfTheOldLayoutRestoresWithItsUsersPasswords)
{
    const QString old = tempPath(QStringLiteral("old.db"));
    writeOldFile(old, QStringLiteral("secret"));
    auto session = connect();
    // The restore turns the old layout's clear passwords into pending ones. User 1 then needs
    // "secret", not an empty password, and user 2 keeps its empty one.
    ASSERT_EQ(session->RestoreDataBase(old), TRUE_RESTORE_OK);
    EXPECT_TRUE(session->VerifyUserPassword(1, QStringLiteral("secret")));
    EXPECT_FALSE(session->VerifyUserPassword(1, QString()));
    EXPECT_TRUE(session->VerifyUserPassword(2, QString()));

    server->finishPasswordUpgrade();
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name = 'PendingPasswords'")).toInt(), 0);
    EXPECT_TRUE(scalar(QStringLiteral("SELECT PwdHash FROM Users WHERE UserID = 1")).toString().startsWith(QStringLiteral("$y$")));
    EXPECT_TRUE(session->VerifyUserPassword(1, QStringLiteral("secret")));
    EXPECT_FALSE(session->VerifyUserPassword(1, QString()));
    // After hashing, neither the database nor its log holds the clear text anywhere.
    EXPECT_FALSE(databaseHolds(config().databasePath, "secret"));
}

// A backup taken while an old file's passwords are being hashed holds none in the clear;
// restored over passwords still pending, its own stand and the pending ones go.
TEST_F(Schema, ABackupTakenWhileOldPasswordsAreHashedHoldsNoneInTheClearAndRestoresAsTaken)
{
    QDir().mkpath(QFileInfo(config().databasePath).absolutePath());
    run(QString::fromLatin1(oldSchema));
    auto session = connect();
    const QString backup = tempPath(QStringLiteral("backup.db"));
    // The backup is taken while the old passwords await hashing, yet it must hold none of them in
    // the clear.
    ASSERT_EQ(session->BackUpDataBase(backup), TRUE_BACKUP_OK);
    EXPECT_FALSE(databaseHolds(backup, "secret"));

    const QString other = tempPath(QStringLiteral("other.db"));
    writeOldFile(other, QStringLiteral("changed"));
    // Restoring `other` puts its "changed" password in force for user 1. Restoring `backup` after
    // it must bring "secret" back and drop the pending "changed".
    ASSERT_EQ(session->RestoreDataBase(other), TRUE_RESTORE_OK);
    EXPECT_TRUE(session->VerifyUserPassword(1, QStringLiteral("changed")));
    ASSERT_EQ(session->RestoreDataBase(backup), TRUE_RESTORE_OK);
    server->finishPasswordUpgrade();
    EXPECT_TRUE(session->VerifyUserPassword(1, QStringLiteral("secret")));
    EXPECT_FALSE(session->VerifyUserPassword(1, QStringLiteral("changed")));
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name = 'PendingPasswords'")).toInt(), 0);
    EXPECT_FALSE(databaseHolds(config().databasePath, "changed"));
}

TEST_F(Schema, AFileFromANewerServerIsRefused)
{
    // The first session creates the file at the current version and is closed at once. Only then
    // is the version raised beyond it.
    connect().reset();
    run(QStringLiteral("PRAGMA user_version = 99"));
    try {
        connect();
        ADD_FAILURE();
    } catch (const EServerError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("The colour database was written by a newer version of this server."));
        // The refused session must not count as an active connection.
        EXPECT_EQ(server->activeConnections(), 0);
    }
}

TEST_F(Schema, PasswordsAreSaltedHashesAndNeverInPackets)
{
    const auto session = connect();
    fillSample();
    session->SetUserPassword(1, QStringLiteral("p\u00e4ss word"));
    const QString first = scalar(QStringLiteral("SELECT PwdHash FROM Users WHERE UserID = 1")).toString();
    session->SetUserPassword(1, QStringLiteral("p\u00e4ss word"));
    const QString second = scalar(QStringLiteral("SELECT PwdHash FROM Users WHERE UserID = 1")).toString();
    // The same password set twice gives two different hashes, and neither holds the password's
    // text.
    EXPECT_NE(first, second); // salted
    EXPECT_FALSE(first.contains(QStringLiteral("word")));
    EXPECT_TRUE(session->VerifyUserPassword(1, QStringLiteral("p\u00e4ss word")));
    EXPECT_FALSE(session->VerifyUserPassword(1, QStringLiteral("pass word")));
    EXPECT_FALSE(session->VerifyUserPassword(1, QString()));

    // The pvUsers packet has neither password column, and its CBOR bytes do not contain the hash.
    const TDataPacket users = records(*session, QStringLiteral("pvUsers"));
    EXPECT_EQ(users.fieldIndex(QStringLiteral("PwdHash")), -1);
    EXPECT_EQ(users.fieldIndex(QStringLiteral("Pwd")), -1);
    EXPECT_FALSE(users.toCbor().contains(first.toLatin1()));

    // An unknown user id is an InvalidArgs error that names the id, for setting a password as well
    // as for checking one.
    try {
        session->VerifyUserPassword(99, QStringLiteral("x"));
        ADD_FAILURE();
    } catch (const EServerError &e) {
        EXPECT_EQ(e.kind(), TServerErrorKind::InvalidArgs);
        EXPECT_EQ(e.message(), QStringLiteral("There is no user with the ID 99."));
    }
    EXPECT_THROW(session->SetUserPassword(99, QStringLiteral("x")), EServerError);
}

TEST_F(Schema, NextIdsAreReservedAcrossSessionsAndNeverReused)
{
    auto a = connect();
    auto b = connect();
    // An id counts as taken once a session has handed it out, even when nothing was inserted: a
    // gets 1, so b gets 2. After row 41 is inserted, the next id is 42. After cleanup removes
    // every user, b still gets 43.
    EXPECT_EQ(a->GetNextUserID(), 1); // empty table
    EXPECT_EQ(b->GetNextUserID(), 2); // a's id is taken although nothing was inserted
    run(QStringLiteral("INSERT INTO Users (UserID, Name, Deleted) VALUES (41, 'Old', 1)"));
    EXPECT_EQ(a->GetNextUserID(), 42); // also when row 41 is flagged deleted
    a->PerformCleanup();
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM Users")).toInt(), 0);
    EXPECT_EQ(b->GetNextUserID(), 43); // purged ids stay used

    // Each GetNext method is called through a member-function pointer. In each case a gets 1; then
    // a row with id 9 is inserted, so b gets 10, one above the largest id in the table.
    const std::pair<int (TQORUniversalColorLib::*)(), const char *> others[] = {
        {&TQORUniversalColorLib::GetNextProjectID, "INSERT INTO UserProjects (ProjectID) VALUES (9)"},
        {&TQORUniversalColorLib::GetNextUserColorID, "INSERT INTO UserColors (ColorID) VALUES (9)"},
        {&TQORUniversalColorLib::GetNextJobID, "INSERT INTO Jobs (JobID) VALUES (9)"},
        {&TQORUniversalColorLib::GetNextJobColorID, "INSERT INTO JobColors (ColorID) VALUES (9)"},
    };
    for (const auto &[next, insert] : others) {
        EXPECT_EQ(((*a).*next)(), 1) << insert;
        run(QString::fromLatin1(insert));
        EXPECT_EQ(((*b).*next)(), 10) << insert;
    }
}

TEST_F(Schema, ConnectionCountFollowsSessionsAndMaintenanceBlocksNewOnes)
{
    QList<int> seen;
    // Records every new count the server reports.
    QObject::connect(server.get(), &TColorLibServer::activeConnectionsChanged, [&](int n) { seen << n; });
    auto a = connect();
    auto b = connect();
    // With a and b open, TooManyConnections is true, and lockForMaintenance gives no lock.
    EXPECT_TRUE(server->TooManyConnections());
    EXPECT_EQ(server->lockForMaintenance(), nullptr);
    b.reset();
    EXPECT_FALSE(server->TooManyConnections());
    {
        // The lock lasts only for this block. While it is held, connect() is refused; after the
        // block, connecting works again.
        const auto lock = server->lockForMaintenance();
        ASSERT_NE(lock, nullptr);
        try {
            connect();
            ADD_FAILURE();
        } catch (const EServerError &e) {
            EXPECT_EQ(e.message(), QStringLiteral("The colour database is being maintained; connect again later."));
        }
    }
    EXPECT_NO_THROW(b = connect());
    // a and b raise the count to 1 and 2, and closing b lowers it to 1. The connect refused during
    // maintenance changes nothing, and b's reconnect makes it 2.
    EXPECT_EQ(seen, (QList<int>{1, 2, 1, 2}));
}

} // namespace

namespace {

// A session whose database could be opened for reading only is refused, as a session
// whose log cannot be opened is: it could not store a single change. The next session
// writes as usual.
TEST_F(Schema, ASessionOpenedReadOnlyIsRefusedAndTheNextOneWrites)
{
    // A throwaway session reserves `before`, so the next id left is before + 1.
    const int before = connect()->GetNextProjectID();
    {
        // The fault stays in place for both the refused session and the next one. Since fallbacks
        // is already 1 after the refusal, the next open is not changed.
        TReadOnlyOnce fault(config().databasePath);
        try {
            const auto refused = connect();
            ADD_FAILURE() << "a session that cannot write was opened";
        } catch (const EServerError &e) {
            EXPECT_EQ(e.kind(), TServerErrorKind::Failed);
            EXPECT_TRUE(e.message().contains(QStringLiteral("unable to open database file"))) << e.message().toStdString();
        }
        EXPECT_EQ(fault.fallbacks, 1);
        // The refused session is not counted, so no connection stays open.
        EXPECT_EQ(server->activeConnections(), 0);
        const auto next = connect();
        // The refused session reserved no id, so the next one gets before + 1.
        EXPECT_EQ(next->GetNextProjectID(), before + 1);
    }
}

} // namespace
