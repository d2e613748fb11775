#include "LocalDatabase.h"

#include "DatabaseSchema.h"
#include "ServerError.h"
#include "Sql.h"

#include <QAtomicInt>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlError>

#include <sqlite3.h>

#include <algorithm>

#include <fcntl.h>
#include <unistd.h>

namespace tw {

namespace {
QString nextConnectionName()
{
    static QAtomicInt counter;
    return QStringLiteral("qorucl-%1").arg(counter.fetchAndAddRelaxed(1));
}

// The database holds the user's data: only the user may read it.
void createPrivateFile(const QString &path)
{
    const QFileInfo info(path);
    if (info.exists())
        return;
    if (!QDir().mkpath(info.absolutePath()))
        throw EServerError(TServerErrorKind::Failed, QStringLiteral("Cannot create the folder %1.").arg(info.absolutePath()));
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0 && errno != EEXIST)
        throw EServerError(TServerErrorKind::Failed, QStringLiteral("Cannot create the database file %1.").arg(path));
    if (fd >= 0)
        ::close(fd);
}

sqlite3 *sqliteHandle(const QSqlDatabase &db)
{
    const QVariant v = db.driver()->handle();
    if (!v.isValid() || qstrcmp(v.typeName(), "sqlite3*") != 0)
        throw EServerError(TServerErrorKind::Exception, QStringLiteral("The database driver gives no SQLite handle."));
    return *static_cast<sqlite3 *const *>(v.constData());
}
} // namespace

namespace {
// What failed, before the driver's or SQLite's text.
QString notOpened(const QString &path)
{
    return QStringLiteral("Cannot open the database %1").arg(path);
}
} // namespace

QSqlDatabase openSqlite(const QString &connectionName, const QString &path, bool readOnly)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName);
    db.setDatabaseName(path);
    QString options = QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(TLocalDatabase::busyTimeoutMs);
    if (readOnly)
        options += QStringLiteral(";QSQLITE_OPEN_READONLY");
    db.setConnectOptions(options);
    const auto refuse = [&](const QString &text) {
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(connectionName);
        throw EServerError(TServerErrorKind::Failed, notOpened(path) + QStringLiteral(": ") + text);
    };
    if (!db.open()) {
        // SQLite's words, without the driver's "Error opening database" after them.
        const QSqlError error = db.lastError();
        refuse(error.databaseText().isEmpty() ? error.text() : error.databaseText());
    }
    // SQLite falls back to reading when the file cannot be opened for writing; such a
    // connection would fail every write of its session.
    if (!readOnly && sqlite3_db_readonly(sqliteHandle(db), "main") != 0)
        refuse(QString::fromUtf8(sqlite3_errstr(SQLITE_CANTOPEN)));
    // A database file from outside must not run functions named in its schema.
    try {
        sql::exec(db, QStringLiteral("PRAGMA trusted_schema = OFF"));
    } catch (const sql::ESqlError &e) {
        refuse(e.message());
    }
    return db;
}

TLocalDatabase::TLocalDatabase(QString path)
    : m_path(std::move(path))
    , m_connectionName(nextConnectionName())
{
    createPrivateFile(m_path);
    m_db = openSqlite(m_connectionName, m_path);
    try {
        sql::inWords(TServerErrorKind::Failed, notOpened(m_path), [&] {
            sql::exec(m_db, QStringLiteral("PRAGMA journal_mode = WAL"));
            TDatabaseSchema::upgrade(m_db);
        });
    } catch (...) {
        m_db.close();
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_connectionName);
        throw;
    }
}

TLocalDatabase::~TLocalDatabase()
{
    if (m_reader.isValid()) {
        m_reader.close();
        m_reader = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_connectionName + QStringLiteral("-reader"));
    }
    m_db.close();
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_connectionName);
}

const QSqlDatabase &TLocalDatabase::reader()
{
    if (!m_reader.isValid()) {
        m_reader = openSqlite(m_connectionName + QStringLiteral("-reader"), m_path, true);
        // Room for the colour tables, so that a search that reads every colour does
        // not read them from the file again at each keystroke.
        sql::inWords(TServerErrorKind::Failed, notOpened(m_path), [&] {
            sql::exec(m_reader, QStringLiteral("PRAGMA cache_size = -%1").arg(readerCacheKiB));
        });
    }
    return m_reader;
}

sqlite3 *TLocalDatabase::handle() const
{
    return sqliteHandle(m_db);
}

TStoppableBusyWait::TStoppableBusyWait(const QSqlDatabase &db, std::function<bool()> stop)
    : m_handle(sqliteHandle(db))
    , m_stop(std::move(stop))
{
    sqlite3_busy_handler(m_handle, &TStoppableBusyWait::busy, this);
}

TStoppableBusyWait::~TStoppableBusyWait()
{
    sqlite3_busy_timeout(m_handle, TLocalDatabase::busyTimeoutMs);
}

int TStoppableBusyWait::busy(void *self, int count)
{
    auto *wait = static_cast<TStoppableBusyWait *>(self);
    const auto now = std::chrono::steady_clock::now();
    if (count == 0)
        wait->m_since = now;
    const auto left = std::chrono::milliseconds(TLocalDatabase::busyTimeoutMs)
        - std::chrono::duration_cast<std::chrono::milliseconds>(now - wait->m_since);
    if (wait->m_stop() || left.count() <= 0)
        return 0;
    // Short steps, so that a stop is seen soon.
    sqlite3_sleep(int(std::min<std::chrono::milliseconds::rep>(left.count(), 20)));
    return 1;
}

} // namespace tw
