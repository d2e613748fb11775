/*
 * Builds each test a server on a database file under the test's temporary home, with a clock that
 * reads the fixture's own now, plus a separate SQLite connection the test uses to seed and inspect
 * that same file. SetUp makes the server from config(). run() opens the side connection on first
 * use and executes semicolon-separated statements, and scalar() reads a single value back through
 * it. records() asks a session for a provider's rows and decodes them. TearDown drops the server,
 * closes and removes the side connection, then lets the base class clean up. SampleServerTest
 * connects one session and then inserts the sample rows.
 */
#include "ServerFixture.h"

#include <QSqlError>

namespace tw::test {

void ServerFixture::SetUp()
{
    TempHomeTest::SetUp();
    // A fixed instant, so results that depend on time are repeatable; a test can move time by
    // assigning now.
    now = QDateTime(QDate(2026, 3, 10), QTime(12, 0));
    server = std::make_unique<TColorLibServer>(config());
}

void ServerFixture::TearDown()
{
    // The server is released and the side connection closed before the base class TearDown runs,
    // so nothing still holds the database file then.
    server.reset();
    if (!m_connection.isEmpty()) {
        // Passing false fetches the handle without opening it again. The temporary handle ends
        // with this statement, so removeDatabase finds no copy of it still in use.
        QSqlDatabase::database(m_connection, false).close();
        QSqlDatabase::removeDatabase(m_connection);
    }
    TempHomeTest::TearDown();
}

TServerConfig ServerFixture::config() const
{
    TServerConfig c;
    c.databasePath = tempPath(QStringLiteral("data/QORUCL.db"));
    c.settingsPath = tempPath(QStringLiteral("QORUCLSrvr.ini"));
    // Captures this, not the value: each call of the clock returns whatever now holds at that
    // moment.
    c.clock = [this] { return now; };
    return c;
}

std::unique_ptr<TQORUniversalColorLib> ServerFixture::connect()
{
    return server->connect();
}

void ServerFixture::run(const QString &statements)
{
    if (m_connection.isEmpty()) {
        m_connection = QStringLiteral("fixture");
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
        db.setDatabaseName(config().databasePath);
        // A 5000 ms busy timeout lets these statements wait for locks the server holds, instead of
        // failing at once as busy.
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
        ASSERT_TRUE(db.open());
    }
    QSqlDatabase db = QSqlDatabase::database(m_connection);
    // Statements are split at each semicolon, so no statement may contain one inside a literal.
    // Empty and whitespace-only pieces, such as the text after a final semicolon, are skipped.
    for (const QString &s : statements.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        if (s.trimmed().isEmpty())
            continue;
        QSqlQuery q(db);
        // ASSERT_ only returns from this void helper. The failure message carries the statement
        // and SQLite's error text.
        ASSERT_TRUE(q.exec(s)) << s.toStdString() << ": " << q.lastError().text().toStdString();
    }
}

QVariant ServerFixture::scalar(const QString &statement)
{
    // An empty string runs no statement; the call only makes sure the side connection is open.
    run(QString());
    QSqlQuery q(QSqlDatabase::database(m_connection));
    // A failed query and an empty result both give an invalid QVariant; otherwise the value is the
    // first column of the first row.
    if (!q.exec(statement) || !q.next())
        return QVariant();
    return q.value(0);
}

TDataPacket ServerFixture::records(TQORUniversalColorLib &session, const QString &provider, int maxRows,
                                   const QVariantMap &params, bool *eof)
{
    // eof is optional, and a null pointer ignores it; the packet arrives as CBOR and is decoded
    // here.
    const TRecords r = session.GetRecords(provider, params, maxRows);
    if (eof)
        *eof = r.eof;
    return TDataPacket::fromCbor(r.packet);
}

void ServerFixture::fillSample()
{
    // Rows use positional VALUES, so each must match its table's column count and order. The code
    // 'AAAA-BBBB-CCCC' recurs in Colors, ColorSchemeDetails, JobColors and UserColors, and scheme
    // 201, 'Gone', is the harmony flagged deleted.
    run(QStringLiteral(
        "INSERT INTO CoreCats VALUES (1, 'Paint'), (2, 'Tiles');"
        "INSERT INTO Companies VALUES (10, 'Alder', '555', 'alder.example'), (11, 'Birch', NULL, NULL);"
        "INSERT INTO CoreLink VALUES (1, 10), (1, 11), (2, 11);"
        "INSERT INTO Products VALUES (100, 10, 'Alder Matt', 1000), (101, 11, 'Birch Gloss', 1001);"
        "INSERT INTO Colors VALUES (1, 1000, '#a0522d', 'AAAA-BBBB-CCCC', 'Sienna', 'S1', 3, 0),"
        " (2, 1000, '#ffffff', 'DDDD-EEEE-FFFF', 'White 100%', 'S2', 5, -1),"
        " (3, 1001, '#000000', 'GGGG-HHHH-JJJJ', 'Black_Tar', 'S3', 1, 0);"
        "INSERT INTO CoreCats1 VALUES (5, 'Harmonies', '2025-01-02');"
        "INSERT INTO Companies1 VALUES (20, 'Cedar', NULL, NULL, '2025-01-02');"
        "INSERT INTO CoreLink1 VALUES (5, 20);"
        "INSERT INTO ColorSchemes VALUES (200, 20, 'Autumn', NULL, 1, 1, 0, '2025-01-02'),"
        " (201, 20, 'Gone', NULL, 2, 1, 1, '2025-01-02');"
        "INSERT INTO ColorSchemeDetails VALUES (300, 200, 1, 1, '#a0522d', 'AAAA-BBBB-CCCC', 'Rust', '2025-01-02'),"
        " (301, 200, 1, 2, '#c0c0c0', 'KKKK-LLLL-MMMM', 'Silver', '2025-01-02'),"
        " (302, 201, 1, 1, '#c0c0c0', 'NNNN-PPPP-QQQQ', 'Rust too', '2025-01-02');"
        "INSERT INTO Users (UserID, Name, Email, Deleted) VALUES (1, 'Ann', 'ann@example', 0);"
        "INSERT INTO Jobs VALUES (7, 1, 'R-1', '2025-05-06 07:08:09', 'Hall', NULL, 'Mrs Smith', 0);"
        "INSERT INTO JobColors VALUES (70, 7, 'Wall', NULL, NULL, 'AAAA-BBBB-CCCC', NULL, NULL, NULL, 2);"
        "INSERT INTO UserProjects VALUES (4, 0, 1, 'Kitchen', 1, 'bright', 0);"
        "INSERT INTO UserColors VALUES (40, 4, 'Wall', 'AAAA-BBBB-CCCC', 'Paint', 1, '2025-01-01 10:00:00', NULL)"));
}

void SampleServerTest::SetUp()
{
    ServerFixture::SetUp();
    // The session is connected before the rows go in; the rows are written through the fixture's
    // side connection, not through this session.
    session = connect();
    fillSample();
}

void SampleServerTest::TearDown()
{
    // The session is released before ServerFixture::TearDown destroys the server it came from.
    session.reset();
    ServerFixture::TearDown();
}

} // namespace tw::test
