/*
 * Serves one client's session of the colour-library service. Each instance opens its own
 * connection to the local database and counts itself in the server's connection count. It serves
 * provider reads, delta updates, id reservation, password checks, maintenance (backup, restore,
 * compact, cleanup) and remote downloads. Reads go through TProviderCursor objects kept per
 * provider between pages, and each operation that changes the data drops them, so the next read
 * starts afresh. Writes pass the server's write gate, maintenance takes the maintenance lock, and
 * failedOnError turns errors into the kinds a client sees.
 */
#include "QORUniversalColorLib.h"

#include "ColorLibServer.h"
#include "DataPacket.h"
#include "MessageExcerpt.h"
#include "DatabaseSchema.h"
#include "PasswordHash.h"
#include "PasswordUpgrade.h"
#include "ProviderCursor.h"
#include "Providers.h"
#include "RemoteUpdates.h"
#include "ServerError.h"
#include "Sql.h"
#include "WallClock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>
#include <QRegularExpression>
#include <QTemporaryFile>

#include <sqlite3.h>

#include <cstdio>
#include <limits>
#include <memory>
#include <optional>

namespace tw {

namespace {

// Thirty days in milliseconds, 2,592,000,000, which is past int's range, so the product is
// computed in long long.
constexpr qint64 cleanupIntervalMs = 30LL * 24 * 60 * 60 * 1000;

// Runs `work`; a failure other than a refused argument reaches the client as Failed.
template <class F>
auto failedOnError(F &&work) -> decltype(work())
{
    try {
        return work();
    } catch (const EServerError &e) {
        // Exception becomes Failed. Every other server error kind (InvalidArgs, NotSupported,
        // Failed) passes unchanged, and any other std::exception becomes Failed with its what()
        // text.
        if (e.kind() == TServerErrorKind::Exception)
            throw EServerError(TServerErrorKind::Failed, e.message());
        throw;
    } catch (const std::exception &e) {
        throw EServerError(TServerErrorKind::Failed, QString::fromUtf8(e.what()));
    }
}

// The same, a database failure told as `what` failed, then SQLite's text.
template <class F>
auto failedOnError(const QString &what, F &&work) -> decltype(work())
{
    // sql::inWords words database errors as `what` failed; the outer failedOnError then maps
    // whatever is left.
    return failedOnError([&] { return sql::inWords(TServerErrorKind::Failed, what, work); });
}

// What failed, in the words a client shows.
const QString notRead = QStringLiteral("The colour database could not be read");

// The provider a client names. A name longer than any provider's is not looked up,
// and a refusal quotes only the start of it.
const TProviderDef &providerNamed(const QString &provider)
{
    constexpr qsizetype longestName = 64;
    // No provider's name is longer than 64 characters, so a longer one is refused without a
    // search.
    const TProviderDef *def = provider.size() <= longestName ? TProviders::find(provider) : nullptr;
    if (!def)
        throw EServerError(TServerErrorKind::InvalidArgs,
                           QStringLiteral("There is no provider %1.").arg(messageExcerpt(provider)));
    return *def;
}

QString likePattern(const QString &value)
{
    QString escaped = value;
    // The backslash is escaped first, so the escapes added for the wildcards are not doubled.
    // "50%_a" becomes "%50\%\_a%", a literal substring match under ESCAPE '\'.
    escaped.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    escaped.replace(QLatin1Char('%'), QStringLiteral("\\%"));
    escaped.replace(QLatin1Char('_'), QStringLiteral("\\_"));
    return QLatin1Char('%') + escaped + QLatin1Char('%');
}

// The work files beside a target are "<target>.<kind>-XXXXXX" (with SQLite's
// journals beside them): names a later start can tell for its own.
const QString restoreKind = QStringLiteral("restore");
const QString partialKind = QStringLiteral("partial");

// A name beside `target` that no one else uses, created empty with mode 0600.
QString temporaryBeside(const QString &target, const QString &kind)
{
    // QTemporaryFile replaces the six X with characters of its own and creates the file. With
    // auto-remove off, the file outlives the object and only its name is returned.
    QTemporaryFile temp(target + QLatin1Char('.') + kind + QStringLiteral("-XXXXXX"));
    temp.setAutoRemove(false);
    if (!temp.open())
        throw EServerError(TServerErrorKind::Exception, QStringLiteral("Cannot create a file beside %1.").arg(target));
    return temp.fileName();
}

void removeSqliteFiles(const QString &path)
{
    // The empty suffix removes the file itself, the others SQLite's journal, WAL and shared-memory
    // files. QFile::remove only reports failure for a file that is not there.
    for (const char *suffix : {"", "-journal", "-wal", "-shm"})
        QFile::remove(path + QLatin1String(suffix));
}

class TSqliteHandle
{
public:
    explicit TSqliteHandle(const QString &path)
    {
        // The raw SQLite API is used because the backup API needs a sqlite3 handle on each side.
        // CREATE lets it open a new empty file.
        const int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &m_handle,
                                       SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        if (rc != SQLITE_OK)
            fail(QStringLiteral("Cannot open %1").arg(path));
    }
    ~TSqliteHandle() { sqlite3_close_v2(m_handle); }
    TSqliteHandle(const TSqliteHandle &) = delete;
    TSqliteHandle &operator=(const TSqliteHandle &) = delete;
    sqlite3 *get() const { return m_handle; }
    [[noreturn]] void fail(const QString &what) const
    {
        // Always throws Exception, with SQLite's latest message for this handle after `what`.
        throw EServerError(TServerErrorKind::Exception,
                           what + QStringLiteral(": ") + QString::fromUtf8(sqlite3_errmsg(m_handle)));
    }

private:
    sqlite3 *m_handle = nullptr;
};

} // namespace

// Applies one delta of pvUsers inside the caller's transaction. Each row is its own
// savepoint, so a failing row leaves nothing behind; the rows under a failed row
// are skipped and counted as failed too.
class TQORUniversalColorLib::TUpdater
{
public:
    // The error packet holds at most `maxErrors` + 1 rows (and never more than
    // errorRowLimit); past `maxErrors` failures nothing is kept, so applying stops.
    static constexpr int errorRowLimit = 10000;

    TUpdater(const QSqlDatabase &db, int maxErrors)
        : m_db(db)
        , m_stopAfter(maxErrors < 0 ? std::numeric_limits<qint64>::max() : qint64(maxErrors) + 1)
    {
        // Each error row holds the table, the failing row's key, the message and the query name of
        // its level.
        m_errors.fields = {{QStringLiteral("Table"), TFieldType::Text, 0, false},
                           {QStringLiteral("Key"), TFieldType::Integer, 0, false},
                           {QStringLiteral("Message"), TFieldType::Memo, 0, false},
                           {QStringLiteral("Dataset"), TFieldType::Text, 0, false}};
    }

    // The server's field of `def` that a delta's field updates; refused when there is none of its type.
    static const TPacketField &checkedField(const TQueryDef &def, const TPacketField &f, const QString &provider)
    {
        // Names match without regard to case. Text and Memo are taken for each other; every other
        // type must match exactly, and a detail's Dataset field passes by the detail's name.
        const int i = serverField(def, f.name);
        const bool sameType = i >= 0
            && (def.fields.at(i).type == f.type
                || (def.fields.at(i).type == TFieldType::Memo && f.type == TFieldType::Text)
                || (def.fields.at(i).type == TFieldType::Text && f.type == TFieldType::Memo));
        if (!sameType)
            throw EServerError(TServerErrorKind::InvalidArgs,
                               QStringLiteral("The field \"%1\" cannot be updated through %2.")
                                   .arg(messageExcerpt(f.name), provider));
        return def.fields.at(i);
    }

    // Checks a delta while it is read and passes it on to be kept: each packet's fields
    // against its query as soon as they are known, that rows carry the key, and the rows
    // of all levels together against maxDeltaRows as they come.
    class TStreamCheck : public TPacketRelay
    {
    public:
        TStreamCheck(const TQueryDef &def, const QString &provider, qsizetype &rows, TPacketSink &target)
            : TPacketRelay(target)
            , m_def(def)
            , m_provider(provider)
            , m_rows(rows)
        {
        }
        void beginRows(const QList<TPacketField> &fields, qsizetype rowCount) override
        {
            // Only tableQuery levels name a table, so a delta reaching a join-based level is
            // refused as NotSupported.
            if (m_def.table.isEmpty())
                throw EServerError(TServerErrorKind::NotSupported, QStringLiteral("%1 is read-only.").arg(m_def.name));
            m_fields = fields;
            m_hasKey = false;
            // A level has a key when any of its fields maps to a key column. checkedField throws
            // on the first unknown field, before any row is kept.
            for (const TPacketField &f : fields)
                m_hasKey = checkedField(m_def, f, m_provider).key || m_hasKey;
            // The announced row count is checked before the rows arrive, so an oversized list is
            // refused early.
            checkRoom(rowCount);
            TPacketRelay::beginRows(fields, rowCount);
        }
        void beginRow() override
        {
            if (!m_hasKey)
                throw EServerError(TServerErrorKind::InvalidArgs,
                                   QStringLiteral("The changes of %1 do not carry its key.").arg(m_def.name));
            checkRoom(1);
            // Each row counts against the one total that all levels share through m_rows.
            ++m_rows;
            TPacketRelay::beginRow();
        }

    protected:
        std::unique_ptr<TPacketRelay> nestedRelay(int field, TPacketSink &target) override
        {
            // The field passed checkedField: the query has it as a Dataset, with its detail.
            const TQueryDef *detail = m_def.detail(m_fields.at(field).name);
            if (!detail)
                throw EServerError(TServerErrorKind::InvalidArgs,
                                   QStringLiteral("The field \"%1\" cannot be updated through %2.")
                                       .arg(messageExcerpt(m_fields.at(field).name), m_provider));
            // Each nested dataset gets its own checker on the detail query, sharing the same
            // provider name and row counter.
            return std::make_unique<TStreamCheck>(*detail, m_provider, m_rows, target);
        }

    private:
        // Announced counts are checked at once, rows of unannounced lists as they come.
        void checkRoom(qsizetype rows) const
        {
            // Written as a subtraction so the sum cannot overflow. With m_rows 3, a list
            // announcing maxDeltaRows - 2 rows is refused.
            if (rows > TQORUniversalColorLib::maxDeltaRows - m_rows)
                throw EServerError(TServerErrorKind::InvalidArgs,
                                   QStringLiteral("The changes hold more than %1 rows, at most %1 at a time. "
                                                  "Send them in parts.")
                                       .arg(TQORUniversalColorLib::maxDeltaRows));
        }

        const TQueryDef &m_def;
        // m_provider and m_rows refer to the caller's objects, which must outlive the check;
        // ApplyUpdates keeps both on its stack while readPacket runs.
        const QString &m_provider;
        qsizetype &m_rows;
        QList<TPacketField> m_fields;
        bool m_hasKey = false;
    };

    void apply(const TQueryDef &def, const TDataPacket &packet, const QVariant &masterValue)
    {
        if (packet.rows.isEmpty())
            return;
        const int keyIndex = keyField(def, packet);
        // At the root masterValue is null and there is no link; at a detail the link column holds
        // the master's key.
        const int linkIndex = def.linkField.isEmpty() ? -1 : packet.fieldIndex(def.linkField);
        // The server's spelling of the key column is used in SQL and error text, since the delta's
        // spelling may differ in case.
        const QString key = def.fields.at(serverField(def, packet.fields.at(keyIndex).name)).name;
        for (const TPacketRow &row : packet.rows) {
            // Once the limit is reached, the remaining rows are neither applied nor reported.
            if (stopped())
                return;
            const QVariant keyValue = row.cells.at(keyIndex);
            try {
                // An unassigned key cell means the delta did not send the field, so it is refused
                // like a null key.
                if (!keyValue.isValid() || keyValue.isNull() || TDataPacket::isUnassigned(keyValue))
                    throw EServerError(TServerErrorKind::Failed, QStringLiteral("The key field %1 has no value.").arg(key));
                checkInteger(def.table, key, keyValue);
                if (linkIndex >= 0) {
                    const QVariant link = row.cells.at(linkIndex);
                    // A link that is given but differs from the master's key is refused, so a
                    // delta cannot move a detail row under another master.
                    if (!TDataPacket::isUnassigned(link) && !link.isNull() && link.toLongLong() != masterValue.toLongLong())
                        throw EServerError(TServerErrorKind::Failed,
                                           QStringLiteral("The record does not belong to its master record."));
                }
                // Unmodified rows carry no change of their own but are still walked for details,
                // e.g. an unchanged job whose colours changed.
                if (row.status != TRowStatus::Unmodified) {
                    sql::TSavepoint savepoint(m_db);
                    changeRow(def, packet, row, key, keyValue, masterValue);
                    // Release is reached only when changeRow returns, so a throw skips it.
                    savepoint.release();
                }
            } catch (const EServerError &e) {
                addError(def, keyValue, e.message());
                // A failed row's details are reported as failed without being applied.
                skipDetails(def, packet, row);
                continue;
            }
            // Details take their master values from this row's cells.
            applyDetails(def, packet, row);
        }
    }

    // The count is 64-bit internally and clamped to int for the reply.
    int errorCount() const { return int(std::min<qint64>(m_errorCount, std::numeric_limits<int>::max())); }
    const TDataPacket &errors() const { return m_errors; }
    // With maxErrors -1 the limit is qint64's maximum, which the count never reaches.
    bool stopped() const { return m_errorCount >= m_stopAfter; }

private:
    static int serverField(const TQueryDef &def, const QString &name)
    {
        // The search runs over Dataset fields too and ignores case; -1 when absent, which
        // checkedField has already refused for every delta field.
        for (int i = 0; i < def.fields.size(); ++i)
            if (def.fields.at(i).name.compare(name, Qt::CaseInsensitive) == 0)
                return i;
        return -1;
    }

    // SQLite would store any 64-bit number; the columns hold what the old file held.
    // The packet decoder gives integer fields as 64-bit numbers.
    static void checkInteger(const QString &table, const QString &column, const QVariant &cell)
    {
        const TIntegerRange range = TDatabaseSchema::integerRange(table, column);
        // Only integer variants pass, so the text "5" or the double 5.0 is refused even when in
        // range.
        const bool ok = cell.metaType() == QMetaType::fromType<qlonglong>() || cell.metaType() == QMetaType::fromType<int>();
        if (!ok || !range.contains(cell.toLongLong()))
            throw EServerError(TServerErrorKind::Failed, QStringLiteral("The value of %1 must be a whole number from %2 to %3.")
                                                             .arg(column)
                                                             .arg(range.minimum)
                                                             .arg(range.maximum));
    }

    static int keyField(const TQueryDef &def, const TDataPacket &packet)
    {
        // The first delta field that maps to a key column; TStreamCheck refuses any level that has
        // rows but no key.
        for (int c = 0; c < packet.fields.size(); ++c)
            if (def.fields.at(serverField(def, packet.fields.at(c).name)).key)
                return c;
        return -1;
    }

    void changeRow(const TQueryDef &def, const TDataPacket &packet, const TPacketRow &row, const QString &key,
                   const QVariant &keyValue, const QVariant &masterValue)
    {
        QStringList columns;
        QVariantList values;
        for (int c = 0; c < packet.fields.size(); ++c) {
            const TPacketField &sf = def.fields.at(serverField(def, packet.fields.at(c).name));
            const QVariant &cell = row.cells.at(c);
            // Skips detail datasets, the key (it goes in WHERE or is prepended on insert) and
            // fields the delta did not assign, so a modify sets only what the client sent.
            if (sf.type == TFieldType::Dataset || sf.key || TDataPacket::isUnassigned(cell))
                continue;
            // A null link on an insert is dropped here, so the master's value is filled in below.
            if (sf.name == def.linkField && (cell.isNull() || !cell.isValid()) && row.status == TRowStatus::Inserted)
                continue;
            // The length is counted in UTF-16 code units.
            if (sf.type == TFieldType::Text && sf.size > 0 && cell.toString().size() > sf.size)
                throw EServerError(TServerErrorKind::Failed,
                                   QStringLiteral("The value of %1 is longer than %2 characters.").arg(sf.name).arg(sf.size));
            if (sf.type == TFieldType::Integer && !cell.isNull())
                checkInteger(def.table, sf.name, cell);
            columns << sf.name;
            values << TProviderCursor::writeCell(cell, sf.type);
        }
        QString statement;
        QVariantList binds;
        const bool linked = !def.linkField.isEmpty();
        switch (row.status) {
        case TRowStatus::Inserted: {
            if (linked && !columns.contains(def.linkField)) {
                columns << def.linkField;
                values << masterValue;
            }
            columns.prepend(key);
            values.prepend(keyValue);
            // A new JobColors row with key 7 under job 3 gives "INSERT INTO JobColors (ColorID,
            // ..., JobID) VALUES (?, ..., ?)".
            statement = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                            .arg(def.table, columns.join(QStringLiteral(", ")),
                                 QStringList(columns.size(), QStringLiteral("?")).join(QStringLiteral(", ")));
            binds = values;
            break;
        }
        case TRowStatus::Modified: {
            QStringList sets;
            for (const QString &c : columns)
                sets << c + QStringLiteral(" = ?");
            // A modify with no assigned column still runs a no-op update, so a missing row is
            // still caught by the count of affected rows.
            if (sets.isEmpty())
                sets << key + QStringLiteral(" = ") + key;
            statement = QStringLiteral("UPDATE %1 SET %2 WHERE %3 = ?").arg(def.table, sets.join(QStringLiteral(", ")), key);
            binds = values;
            binds << keyValue;
            break;
        }
        case TRowStatus::Deleted:
            statement = QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(def.table, key);
            binds << keyValue;
            break;
        case TRowStatus::Unmodified:
            return;
        }
        // For updates and deletes the master's key joins the WHERE clause, so a row of another
        // master matches nothing and fails below.
        if (linked && row.status != TRowStatus::Inserted) {
            statement += QStringLiteral(" AND %1 = ?").arg(def.linkField);
            binds << masterValue;
        }
        QSqlQuery query = sql::exec(m_db, statement, binds);
        // Zero rows means the key, or the key with the link, matched nothing.
        if (query.numRowsAffected() == 0)
            throw EServerError(TServerErrorKind::Failed, QStringLiteral("Record not found or changed by another user"));
        // Checked after the insert and inside the row's savepoint, so the count includes the new
        // colour and the throw takes it away again.
        if (row.status == TRowStatus::Inserted && def.table == QLatin1String("UserColors"))
            checkColorCount(keyValue);
    }

    // Each client counts only the colours it has read, so two of them could fill a
    // harmony past its limit; the count that holds is the one in the database, taken
    // inside this row's savepoint.
    void checkColorCount(const QVariant &colorId)
    {
        // The subquery finds the project of the new colour by its id, and the count covers that
        // project's colours, the new one included. A count equal to maxColorsPerProject is still
        // allowed.
        const qint64 count =
            sql::scalar(m_db,
                        QStringLiteral("SELECT count(*) FROM UserColors WHERE ProjectID = "
                                       "(SELECT ProjectID FROM UserColors WHERE ColorID = ?)"),
                        {colorId})
                .toLongLong();
        if (count > maxColorsPerProject)
            throw EServerError(TServerErrorKind::Failed,
                               QStringLiteral("You have reached the maximum number of colors for this harmony."));
    }

    void applyDetails(const TQueryDef &def, const TDataPacket &packet, const TPacketRow &row)
    {
        for (int c = 0; c < packet.fields.size(); ++c) {
            if (packet.fields.at(c).type != TFieldType::Dataset)
                continue;
            const QVariant &cell = row.cells.at(c);
            // A dataset cell that is not a decoded packet, e.g. a null, has no details to apply.
            if (cell.metaType() != QMetaType::fromType<TDataPacket>())
                continue;
            const TQueryDef *detail = def.detail(packet.fields.at(c).name);
            // The detail's master value is this row's cell of the link field, e.g. JobID for a
            // job's colours; it is invalid when the delta omits that field.
            const int linkIndex = packet.fieldIndex(detail->linkField);
            const QVariant masterValue = linkIndex >= 0 ? row.cells.at(linkIndex) : QVariant();
            apply(*detail, cell.value<TDataPacket>(), masterValue);
        }
    }

    void skipDetails(const TQueryDef &def, const TDataPacket &packet, const TPacketRow &row)
    {
        // Walks the whole subtree under a failed row and adds one error for each changed row;
        // unchanged rows are walked but not reported.
        for (int c = 0; c < packet.fields.size(); ++c) {
            const QVariant &cell = row.cells.at(c);
            if (packet.fields.at(c).type != TFieldType::Dataset || cell.metaType() != QMetaType::fromType<TDataPacket>())
                continue;
            const TQueryDef *detail = def.detail(packet.fields.at(c).name);
            const TDataPacket nested = cell.value<TDataPacket>();
            const int keyIndex = keyField(*detail, nested);
            for (const TPacketRow &r : nested.rows) {
                if (stopped())
                    return;
                if (r.status != TRowStatus::Unmodified)
                    addError(*detail, r.cells.at(keyIndex), QStringLiteral("The master record was not applied."));
                skipDetails(*detail, nested, r);
            }
        }
    }

    // The level's query name tells the client which of its nested datasets the key belongs to.
    void addError(const TQueryDef &def, const QVariant &key, const QString &message)
    {
        // Counted even when the error packet is full, so errorCount and stopped reflect every
        // failure.
        ++m_errorCount;
        if (m_errors.rows.size() >= errorRowLimit)
            return;
        // An unassigned key is reported as null.
        const QVariant k = TDataPacket::isUnassigned(key) ? QVariant() : key;
        m_errors.rows.append({TRowStatus::Unmodified, {def.table, k, message, def.name}});
    }

    QSqlDatabase m_db;
    qint64 m_stopAfter;
    qint64 m_errorCount = 0;
    TDataPacket m_errors;
};

TQORUniversalColorLib::TQORUniversalColorLib(TColorLibServer &server)
    : m_server(server)
    , m_db(std::make_unique<TLocalDatabase>(server.config().databasePath))
    , m_details(server.config().settingsPath)
{
    // Each session adds itself to the server's count here, and the destructor takes it off again.
    m_server.SetConnectionCount(m_server.activeConnections() + 1);
}

TQORUniversalColorLib::~TQORUniversalColorLib()
{
    // Cursors hold queries on the connection, so they are cleared before it is closed.
    m_cursors.clear();
    m_db.reset();
    m_server.SetConnectionCount(m_server.activeConnections() - 1);
}

int TQORUniversalColorLib::reserveNextId(const QString &table, const QString &column)
{
    // Hands out an id above both the table's largest and the last one reserved, so an id that was
    // reserved but never inserted, or deleted since, is not handed out again. LastID 40 with max
    // 38 gives 41, and 41 becomes the new LastID.
    return failedOnError(QStringLiteral("No new ID could be taken from the colour database"), [&] {
        const auto gate = m_server.writeGate()->forSession();
        // The gate and the transaction are held across the read and the write, so two sessions
        // cannot reserve the same id.
        sql::TTransaction transaction(m_db->db());
        const qint64 last =
            sql::scalar(m_db->db(), QStringLiteral("SELECT LastID FROM IdHighWater WHERE TableName = ?"), {table})
                .toLongLong();
        const qint64 largest = sql::scalar(m_db->db(), QStringLiteral("SELECT max(%1) FROM %2").arg(column, table)).toLongLong();
        const qint64 next = std::max(last, largest) + 1;
        // Ids are int on the client side, so 2,147,483,647 is the last one handed out.
        if (next > std::numeric_limits<qint32>::max())
            throw EServerError(TServerErrorKind::Failed, QStringLiteral("The ids of %1 are used up.").arg(table));
        // The first reservation for a table inserts its row, and later ones overwrite LastID.
        sql::exec(m_db->db(),
                  QStringLiteral("INSERT INTO IdHighWater (TableName, LastID) VALUES (?, ?) "
                                 "ON CONFLICT (TableName) DO UPDATE SET LastID = excluded.LastID"),
                  {table, next});
        transaction.commit();
        return int(next);
    });
}

int TQORUniversalColorLib::GetNextProjectID()
{
    return reserveNextId(QStringLiteral("UserProjects"), QStringLiteral("ProjectID"));
}

int TQORUniversalColorLib::GetNextUserColorID()
{
    return reserveNextId(QStringLiteral("UserColors"), QStringLiteral("ColorID"));
}

int TQORUniversalColorLib::GetNextUserID()
{
    return reserveNextId(QStringLiteral("Users"), QStringLiteral("UserID"));
}

int TQORUniversalColorLib::GetNextJobID()
{
    return reserveNextId(QStringLiteral("Jobs"), QStringLiteral("JobID"));
}

int TQORUniversalColorLib::GetNextJobColorID()
{
    return reserveNextId(QStringLiteral("JobColors"), QStringLiteral("ColorID"));
}

void TQORUniversalColorLib::SetupColorCharts(const QString &)
{
    throw EServerError(TServerErrorKind::NotSupported,
                       QStringLiteral("SetupColorCharts is not supported: the server runs no SQL text from a client."));
}

void TQORUniversalColorLib::SetupColorSchemes(const QString &, const QString &)
{
    throw EServerError(TServerErrorKind::NotSupported,
                       QStringLiteral("SetupColorSchemes is not supported: the server runs no SQL text from a client."));
}

void TQORUniversalColorLib::setupSearch(const QString &provider, const QString &field, const QString &value)
{
    // A new search replaces the provider's previous one and drops its open cursor, so the next
    // GetRecords starts with the new pattern.
    if (value.size() > maxSearchChars)
        throw EServerError(TServerErrorKind::InvalidArgs,
                           QStringLiteral("The search value is too long: %1 characters, at most %2.")
                               .arg(value.size())
                               .arg(maxSearchChars));
    TSearch search;
    // Only two columns can be searched, named without regard to case; the server's spelling is
    // kept for GetRecords to put into the SQL.
    if (field.compare(QLatin1String("ColorName"), Qt::CaseInsensitive) == 0)
        search.column = QStringLiteral("ColorName");
    else if (field.compare(QLatin1String("QOR"), Qt::CaseInsensitive) == 0)
        search.column = QStringLiteral("QOR");
    else
        throw EServerError(TServerErrorKind::InvalidArgs,
                           QStringLiteral("Cannot search by \"%1\": the search field is ColorName or QOR.")
                               .arg(messageExcerpt(field)));
    // The value reaches SQL only as the bound :pattern, never as SQL text.
    search.pattern = likePattern(value);
    m_searches.insert(provider, search);
    m_cursors.remove(provider);
}

void TQORUniversalColorLib::SetupColorChartsSearch(const QString &SearchField, const QString &value)
{
    setupSearch(TProviders::searchColors, SearchField, value);
}

void TQORUniversalColorLib::SetupHarmoniesSearch(const QString &SearchField, const QString &SearchValue)
{
    setupSearch(TProviders::searchColorSchemeDetails, SearchField, SearchValue);
}

void TQORUniversalColorLib::dropCursors()
{
    m_cursors.clear();
}

qint64 TQORUniversalColorLib::databaseFileSize()
{
    // Fold the WAL into the file first, so its size is the database's size.
    sql::exec(m_db->db(), QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    const QFileInfo info(m_db->path());
    // -1 when the database file is missing.
    return info.exists() ? info.size() : -1;
}

int TQORUniversalColorLib::backUpTo(const QString &target)
{
    // The partial name is recorded before the copy, so a crash before the rename leaves a record
    // that removeLeftovers can act on.
    const QString temp = temporaryBeside(target, partialKind);
    m_details.SetPartialBackUp(temp);
    try {
        {
            TSqliteHandle dest(temp);
            sqlite3_backup *backup = sqlite3_backup_init(dest.get(), "main", m_db->handle(), "main");
            if (!backup)
                dest.fail(QStringLiteral("Cannot start the backup"));
            // -1 copies every page in one step; SQLITE_DONE means the copy is complete.
            const int step = sqlite3_backup_step(backup, -1);
            const int finish = sqlite3_backup_finish(backup);
            if (step != SQLITE_DONE || finish != SQLITE_OK)
                dest.fail(QStringLiteral("The backup failed"));
        }
        // The partial file sits in the target's own directory, so the rename does not cross file
        // systems.
        if (std::rename(QFile::encodeName(temp).constData(), QFile::encodeName(target).constData()) != 0)
            throw EServerError(TServerErrorKind::Exception, QStringLiteral("Cannot replace %1.").arg(target));
    } catch (const EServerError &) {
        // Any failure, including a failed rename, removes the partial file and its record and is
        // reported as a failed copy.
        removeSqliteFiles(temp);
        m_details.SetPartialBackUp(QString());
        return FALSE_BU_COPYFILEFAIL;
    }
    removeSqliteFiles(temp); // the journal, if SQLite left one
    m_details.SetPartialBackUp(QString());
    return TRUE_BACKUP_OK;
}

void TQORUniversalColorLib::removeLeftovers(const TServerConfig &config)
{
    // Restores work beside the database.
    const QFileInfo database(config.databasePath);
    // For colours.db this matches colours.db.restore-a1B2c3 and colours.db.restore-a1B2c3-wal, but
    // not colours.db.old.
    const QRegularExpression ours(QStringLiteral("^%1\\.%2-[A-Za-z0-9]{6}(-journal|-wal|-shm)?$")
                                      .arg(QRegularExpression::escape(database.fileName()), restoreKind));
    const QDir folder = database.absoluteDir();
    for (const QString &name : folder.entryList(QDir::Files | QDir::Hidden | QDir::System))
        if (ours.match(name).hasMatch())
            QFile::remove(folder.filePath(name));
    // A backup's partial file is where the user asked for the backup.
    TPersistantDetails details(config.settingsPath);
    const QFileInfo partial(details.GetPartialBackUp());
    // With no record, or a recorded path that ends in a separator, there is nothing to remove.
    if (partial.fileName().isEmpty())
        return;
    // Only a name this server made, whatever the settings file says.
    const QRegularExpression partialName(QStringLiteral("^.+\\.%1-[A-Za-z0-9]{6}$").arg(partialKind));
    // A recorded name not of the form <name>.partial-XXXXXX stays on disk, but its record is still
    // cleared.
    if (partialName.match(partial.fileName()).hasMatch())
        removeSqliteFiles(partial.absoluteFilePath());
    details.SetPartialBackUp(QString());
}

int TQORUniversalColorLib::BackUpDataBase(const QString &backedUpDBPath)
{
    try {
        const auto lock = m_server.lockForMaintenance();
        // Every failure comes back as a code, never as an exception; when the maintenance lock
        // cannot be had, the code is FALSE_TOOMANYUSERS.
        if (!lock)
            return FALSE_TOOMANYUSERS;
        const QFileInfo target(backedUpDBPath);
        // A bare file name would land wherever the service happens to run.
        if (!target.isAbsolute() || target.isRoot() || !target.absoluteDir().exists())
            return FALSE_BU_PATHINVALID;
        // The session's open reads end here, so the client's next page starts afresh.
        dropCursors();
        // The first minute after an old file's upgrade at most; a caller on the bus waits
        // for it without holding the others (passwordsBeingHashed).
        m_server.hashPendingPasswords();
        m_server.finishPasswordUpgrade(*lock);
        const QString path = target.absoluteFilePath();
        // Renaming a copy over the live file (or its journal) would cut it off from
        // its open connections and their WAL.
        const QString live = QFileInfo(m_db->path()).canonicalFilePath();
        // An existing target is compared by its canonical path, which catches a link to the live
        // file. A target that does not exist cannot be the live file.
        const QString canonical = target.exists() ? target.canonicalFilePath() : path;
        // A target of the live path plus "-wal" is refused just like the database itself.
        for (const char *suffix : {"", "-wal", "-shm", "-journal"})
            if (canonical == live + QLatin1String(suffix))
                return FALSE_BU_COPYFILEFAIL;
        const int code = backUpTo(path);
        // Only a complete copy updates the record of the last backup.
        if (code == TRUE_BACKUP_OK) {
            m_details.SetLastBackUpDateTime(m_server.config().clock());
            m_details.SetLastBackUpLocation(path);
        }
        return code;
    } catch (const std::exception &) {
        return FALSE_INTERNALEXCEPTION;
    }
}

bool TQORUniversalColorLib::passwordsBeingHashed()
{
    // Hands the pending passwords to the server's hashing, then reports whether the upgrade is
    // still running.
    m_server.hashPendingPasswords();
    return m_server.passwordUpgradeRunning();
}

// The source is copied aside, checked and brought to this schema there; only then
// its rows replace the live ones, in one transaction.
void TQORUniversalColorLib::restoreFrom(const QString &source)
{
    // The copy gets a restore-kind name beside the live database, the pattern that removeLeftovers
    // clears.
    const QString temp = temporaryBeside(m_db->path(), restoreKind);
    const QString checkName = QStringLiteral("restore-check-") + QFileInfo(temp).fileName();
    try {
        // The empty file that reserved the name is removed first, because QFile::copy does not
        // overwrite an existing file.
        QFile::remove(temp);
        if (!QFile::copy(source, temp))
            throw EServerError(TServerErrorKind::Exception, QStringLiteral("Cannot copy %1.").arg(source));
        // The copy keeps the source's permissions; the check opens it for writing (a
        // connection that can only read is refused) and may bring its schema up to date.
        if (!QFile::setPermissions(temp, QFile::ReadOwner | QFile::WriteOwner))
            throw EServerError(TServerErrorKind::Exception, QStringLiteral("Cannot write %1.").arg(temp));
        {
            // A separate, named connection to the copy, so the checks and the schema upgrade never
            // touch the live file.
            QSqlDatabase check = openSqlite(checkName, temp);
            try {
                // integrity_check returns the single row "ok" when it finds nothing wrong; any
                // other first row counts as damage.
                const QVariant verdict = sql::scalar(check, QStringLiteral("PRAGMA integrity_check"));
                if (verdict.toString() != QLatin1String("ok"))
                    throw EServerError(TServerErrorKind::Failed, QStringLiteral("The file is damaged."));
                TDatabaseSchema::upgrade(check);
                TDatabaseSchema::verify(check);
            } catch (...) {
                // The connection is closed and every handle to it released before removeDatabase,
                // on failure here and on success below.
                check.close();
                check = QSqlDatabase();
                QSqlDatabase::removeDatabase(checkName);
                throw;
            }
            check.close();
            check = QSqlDatabase();
            QSqlDatabase::removeDatabase(checkName);
        }
        QSqlDatabase &db = m_db->db();
        // An old file's passwords wait for their hashes in the clear: the live ones that
        // the restore replaces are zeroed where they were.
        std::optional<sql::TSecureDelete> secureDelete;
        // Secure delete is switched on only while a clear password could be among the deleted
        // rows.
        if (TPasswordUpgrade::hasPending(db))
            secureDelete.emplace(db);
        // The path is bound as a parameter, so it needs no quoting.
        sql::exec(db, QStringLiteral("ATTACH DATABASE ? AS restored"), {temp});
        try {
            sql::TTransaction transaction(db);
            // Each data table is emptied and refilled from the copy in the schema's column order,
            // all in one transaction, so a failure on any table leaves the live rows as they were.
            for (const QString &table : TDatabaseSchema::dataTables()) {
                const QString columns = TDatabaseSchema::table(table).columnNames().join(QStringLiteral(", "));
                sql::exec(db, QStringLiteral("DELETE FROM main.%1").arg(table));
                sql::exec(db, QStringLiteral("INSERT INTO main.%1 (%2) SELECT %2 FROM restored.%1").arg(table, columns));
            }
            // Ids handed out since the backup stay used.
            sql::exec(db, QStringLiteral("INSERT INTO main.IdHighWater (TableName, LastID) "
                                         "SELECT TableName, LastID FROM restored.IdHighWater WHERE true "
                                         "ON CONFLICT (TableName) DO UPDATE SET LastID = max(LastID, excluded.LastID)"));
            // The restored users' passwords still waiting for their hashes come along.
            TPasswordUpgrade::replaceFrom(db, QStringLiteral("restored"));
            transaction.commit();
        } catch (...) {
            // Detaches through a plain QSqlQuery, whose failure is only returned, so it cannot
            // replace the error being rethrown.
            QSqlQuery(db).exec(QStringLiteral("DETACH DATABASE restored"));
            throw;
        }
        sql::exec(db, QStringLiteral("DETACH DATABASE restored"));
        if (secureDelete) {
            // Ending secure delete and checkpointing with TRUNCATE moves the zeroed pages into the
            // file and empties the log, so the deleted clear passwords do not stay in the WAL.
            secureDelete.reset();
            sql::exec(db, QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
        }
        // The pending passwords that came with the restore are handed to the server's hashing.
        m_server.hashPendingPasswords();
    } catch (...) {
        // On any failure the copy and its journal files are removed and the error goes on to the
        // caller.
        removeSqliteFiles(temp);
        throw;
    }
    removeSqliteFiles(temp);
}

int TQORUniversalColorLib::RestoreDataBase(const QString &restoreDBFromPath)
{
    try {
        const auto lock = m_server.lockForMaintenance();
        if (!lock)
            return FALSE_TOOMANYUSERS;
        // A missing path or a directory is refused before any work.
        if (!QFileInfo(restoreDBFromPath).isFile())
            return FALSE_RESTORE_FILENOEXIST;
        dropCursors();
        // An EServerError from restoreFrom gives FALSE_RESTORE_OVERWRITEFAIL; any other
        // std::exception, here or in the restore, gives FALSE_INTERNALEXCEPTION.
        try {
            restoreFrom(restoreDBFromPath);
        } catch (const EServerError &) {
            return FALSE_RESTORE_OVERWRITEFAIL;
        }
        return TRUE_RESTORE_OK;
    } catch (const std::exception &) {
        return FALSE_INTERNALEXCEPTION;
    }
}

TCompactResult TQORUniversalColorLib::CompactDataBase()
{
    TCompactResult result;
    try {
        const auto lock = m_server.lockForMaintenance();
        if (!lock) {
            result.return_code = FALSE_TOOMANYUSERS;
            return result;
        }
        dropCursors();
        // Both sizes are taken after the WAL is folded into the file, so they compare the file
        // alone.
        const qint64 oldSize = databaseFileSize();
        if (oldSize < 0) {
            result.return_code = FALSE_COMPACT_FAIL;
            return result;
        }
        // In place and transactional: a failure leaves the file as it was.
        sql::exec(m_db->db(), QStringLiteral("VACUUM"));
        const qint64 newSize = databaseFileSize();
        if (newSize < 0) {
            result.return_code = FALSE_COMPACT_FAIL;
            return result;
        }
        result = {oldSize, newSize, TRUE_COMPACT_OK};
    } catch (const std::exception &) {
        result = {0, 0, FALSE_INTERNALEXCEPTION};
    }
    return result;
}

TLocationResult TQORUniversalColorLib::GetLastKnownBackUpLocation()
{
    try {
        const QString location = m_details.GetLastBackUpLocation();
        // An empty location, which is also what an unreadable settings file gives, is reported as
        // unknown.
        return {location, location.isEmpty() ? FALSE_VALUE_UNKNOWN : TRUE_VALUE_KNOWN};
    } catch (const std::exception &) {
        return {QString(), FALSE_INTERNALEXCEPTION};
    }
}

TSizeResult TQORUniversalColorLib::GetDatabaseSizeBytes()
{
    try {
        // Its checkpoint waits for a download's write.
        const auto lock = m_server.lockForMaintenance();
        if (!lock)
            return {0, FALSE_TOOMANYUSERS};
        // The checkpoint in databaseFileSize needs the session's open reads ended first.
        dropCursors();
        const qint64 size = databaseFileSize();
        if (size < 0)
            return {0, FALSE_VALUE_UNKNOWN};
        return {size, TRUE_VALUE_KNOWN};
    } catch (const std::exception &) {
        return {0, FALSE_INTERNALEXCEPTION};
    }
}

TBackUpDateTime TQORUniversalColorLib::GetLastKnownBackUpDateTime()
{
    TBackUpDateTime result;
    try {
        // fromDays gives an invalid date for 0, which is what GetLastBackUpDateTime returns when
        // nothing is recorded, so a server that has never backed up reports unknown.
        const QDateTime when = TPersistantDetails::fromDays(m_details.GetLastBackUpDateTime());
        if (!when.isValid()) {
            result.return_code = FALSE_VALUE_UNKNOWN;
            return result;
        }
        // Seconds are dropped; the reply carries the time to the minute.
        result = {when.date().year(), when.date().month(), when.date().day(), when.time().hour(),
                  when.time().minute(), TRUE_VALUE_KNOWN};
    } catch (const std::exception &) {
        result = {0, 0, 0, 0, 0, FALSE_INTERNALEXCEPTION};
    }
    return result;
}

int TQORUniversalColorLib::NeedCleanup()
{
    // Returns 1 when a cleanup is due: no date is recorded, the stored one cannot be read, or more
    // than 30 days have passed. 31 days gives 1, 29 days gives 0.
    const QVariant last = sql::inWords(TServerErrorKind::Exception, notRead, [&] {
        return sql::scalar(m_db->db(), QStringLiteral("SELECT max(LastCleanupDate) FROM CleanupHistory"));
    });
    const QDateTime lastCleanup = TProviderCursor::readCell(last, TFieldType::DateTime).toDateTime();
    if (!lastCleanup.isValid())
        return 1;
    // Strictly more than the interval, so exactly 30 days still gives 0.
    return lastCleanup.msecsTo(toWallClock(m_server.config().clock())) > cleanupIntervalMs ? 1 : 0;
}

void TQORUniversalColorLib::RunCleanup()
{
    const QSqlDatabase &db = m_db->db();
    // Children are deleted first, all in one transaction: colours of deleted projects or of
    // deleted users' projects, then those projects, then the users, then flagged harmony details
    // and schemes.
    sql::TTransaction transaction(db);
    // Clients flag with 1, the old file with -1: anything but 0 is deleted.
    const QString deletedUsers = QStringLiteral("SELECT UserID FROM Users WHERE Deleted <> 0");
    const QString deletedProjects =
        QStringLiteral("SELECT ProjectID FROM UserProjects WHERE Deleted <> 0 OR UserID IN (%1)").arg(deletedUsers);
    sql::exec(db, QStringLiteral("DELETE FROM UserColors WHERE ProjectID IN (%1)").arg(deletedProjects));
    sql::exec(db, QStringLiteral("DELETE FROM UserProjects WHERE Deleted <> 0 OR UserID IN (%1)").arg(deletedUsers));
    sql::exec(db, QStringLiteral("DELETE FROM Users WHERE Deleted <> 0"));
    sql::exec(db, QStringLiteral("DELETE FROM ColorSchemeDetails WHERE SchemeID IN "
                                 "(SELECT SchemeID FROM ColorSchemes WHERE Deleted <> 0)"));
    sql::exec(db, QStringLiteral("DELETE FROM ColorSchemes WHERE Deleted <> 0"));
    // CleanupHistory keeps a single row, the date of this cleanup, which NeedCleanup reads back.
    sql::exec(db, QStringLiteral("DELETE FROM CleanupHistory"));
    sql::exec(db, QStringLiteral("INSERT INTO CleanupHistory (LastCleanupDate) VALUES (?)"),
              {TProviderCursor::writeCell(m_server.config().clock(), TFieldType::DateTime)});
    transaction.commit();
}

void TQORUniversalColorLib::PerformCleanup()
{
    const auto gate = m_server.writeGate()->forSession();
    // Open cursors are dropped, so the next read starts afresh on the cleaned data.
    dropCursors();
    sql::inWords(TServerErrorKind::Exception, QStringLiteral("The colour database could not be cleaned up"),
                 [&] { RunCleanup(); });
}

QStringList TQORUniversalColorLib::GetProviderNames() const
{
    return TProviders::names();
}

void TQORUniversalColorLib::refuseTooLarge(qint64 bytes, qint64 limit)
{
    throw EServerError(TServerErrorKind::Failed,
                       QStringLiteral("The result is too large to send: %1 bytes, at most %2 fit in one reply. "
                                      "Ask for fewer rows at a time.")
                           .arg(bytes)
                           .arg(limit));
}

TRecords TQORUniversalColorLib::GetRecords(const QString &provider, const QVariantMap &params, int maxRows)
{
    // The provider and its parameters are checked before any database work.
    const TProviderDef *def = &providerNamed(provider);
    // -1 asks for every remaining row, 0 ends the provider's cursor, and more gives the page size.
    if (maxRows < -1)
        throw EServerError(TServerErrorKind::InvalidArgs, QStringLiteral("maxRows must be -1 or more."));
    if (params.size() > maxParameters)
        throw EServerError(TServerErrorKind::InvalidArgs,
                           QStringLiteral("Too many parameters: %1, at most %2.").arg(params.size()).arg(maxParameters));
    QVariantMap binds;
    for (auto it = params.begin(); it != params.end(); ++it) {
        if (!def->parameters.contains(it.key()))
            throw EServerError(TServerErrorKind::InvalidArgs,
                               QStringLiteral("%1 takes no parameter %2.").arg(provider, messageExcerpt(it.key())));
        // No integer is written with more characters than this; a longer text is not read.
        constexpr qsizetype longestInteger = 32;
        const QVariant &given = it.value();
        // Texts and byte arrays longer than 32 characters are refused before conversion. Anything
        // else goes through toLongLong, so "12345" binds 12345 and "12a" is refused.
        bool ok = (given.typeId() != QMetaType::QString || given.toString().size() <= longestInteger)
            && (given.typeId() != QMetaType::QByteArray || given.toByteArray().size() <= longestInteger);
        const qlonglong value = ok ? given.toLongLong(&ok) : 0;
        if (!ok)
            throw EServerError(TServerErrorKind::InvalidArgs,
                               QStringLiteral("The parameter %1 must be an integer.").arg(it.key()));
        // Every parameter is bound as a 64-bit integer, whatever type the client sent.
        binds.insert(it.key(), value);
    }
    for (const QString &name : def->parameters)
        if (!binds.contains(name))
            throw EServerError(TServerErrorKind::InvalidArgs, QStringLiteral("%1 needs the parameter %2.").arg(provider, name));

    QString statement = def->root.statement;
    if (provider == TProviders::searchColors || provider == TProviders::searchColorSchemeDetails) {
        // The condition is rebuilt from the session's last search setup; the column comes from
        // setupSearch's two choices and the pattern is bound.
        const TSearch search = m_searches.value(provider);
        const QString condition = QStringLiteral("%1.%2 LIKE :pattern ESCAPE '\\'")
                                      .arg(provider == TProviders::searchColors ? QStringLiteral("co") : QStringLiteral("d"),
                                           search.column);
        statement = provider == TProviders::searchColors ? TProviders::searchColorsStatement(condition)
                                                         : TProviders::searchHarmonyColorsStatement(condition);
        binds.insert(QStringLiteral("pattern"), search.pattern);
    }

    return failedOnError(notRead, [&] {
        TRecords records;
        if (maxRows == 0) {
            // Asking for no rows ends the provider's open cursor: the next page starts afresh.
            m_cursors.remove(provider);
            records.packet = emptyPacket(def->root).toCbor();
            records.eof = false;
            return records;
        }
        if (maxRows < 0) {
            m_cursors.remove(provider);
            // Reading every row at once keeps no cursor and runs on db(); paged reads below run on
            // m_db->reader().
            TProviderCursor cursor(m_db->db(), def->root, statement, binds);
            records.packet = cursor.fetch(-1).toCbor();
            // The size is checked after encoding, so an oversized reply is refused whole.
            if (records.packet.size() > m_replyLimit)
                refuseTooLarge(records.packet.size(), m_replyLimit);
            return records;
        }
        std::shared_ptr<TProviderCursor> cursor = m_cursors.value(provider);
        // A failed page ends the cursor: the next request starts afresh instead of
        // going on after rows the client never received.
        m_cursors.remove(provider);
        // A kept cursor is reused only with the same binds. pvProducts paged for CompanyID 5 and
        // then asked for CompanyID 6 starts again from the first row.
        if (!cursor || cursor->binds() != binds)
            cursor = std::make_shared<TProviderCursor>(m_db->reader(), def->root, statement, binds);
        records.packet = cursor->fetch(maxRows).toCbor();
        if (records.packet.size() > m_replyLimit)
            refuseTooLarge(records.packet.size(), m_replyLimit);
        records.eof = cursor->atEnd();
        // Only an unfinished cursor goes back into the map, so a provider at its end keeps no open
        // query.
        if (!records.eof)
            m_cursors.insert(provider, cursor);
        return records;
    });
}

TUpdateResult TQORUniversalColorLib::ApplyUpdates(const QString &provider, const QByteArray &delta, int maxErrors)
{
    const TProviderDef *def = &providerNamed(provider);
    // Checks run in this order: provider, read-only, maxErrors, byte size, then the streamed
    // structure check, all before the write gate is taken.
    if (!def->updatable)
        throw EServerError(TServerErrorKind::NotSupported, QStringLiteral("The provider %1 is read-only.").arg(provider));
    if (maxErrors < -1)
        throw EServerError(TServerErrorKind::InvalidArgs, QStringLiteral("maxErrors must be -1 or more."));
    if (delta.size() > maxDeltaBytes)
        throw EServerError(TServerErrorKind::InvalidArgs,
                           QStringLiteral("The changes are too large: %1 bytes, at most %2 at a time. Send them in parts.")
                               .arg(delta.size())
                               .arg(maxDeltaBytes));
    // Checked while read, so that fields the provider does not have or too many rows are
    // refused before more is built of them.
    TPacketBuilder builder;
    try {
        qsizetype rows = 0;
        TUpdater::TStreamCheck check(def->root, provider, rows, builder);
        // readPacket drives the check, which passes each event on to the builder. A packet error
        // becomes InvalidArgs; server errors from the check pass unchanged.
        readPacket(delta, check);
    } catch (const EPacketError &e) {
        throw EServerError(TServerErrorKind::InvalidArgs, e.message());
    }
    const TDataPacket &changes = builder.packet;
    return failedOnError(QStringLiteral("The changes could not be saved in the colour database"), [&] {
        const auto gate = m_server.writeGate()->forSession();
        // The provider's open cursor is dropped, so its next page reads the updated rows.
        m_cursors.remove(provider);
        sql::TTransaction transaction(m_db->db());
        TUpdater updater(m_db->db(), maxErrors);
        updater.apply(def->root, changes, QVariant());
        // More failures than the client allows: nothing of the delta stays.
        if (maxErrors < 0 || updater.errorCount() <= maxErrors)
            transaction.commit();
        // The error count and rows are returned even when the transaction was not committed, so
        // the client learns why nothing was kept.
        return TUpdateResult{updater.errorCount(), updater.errors().toCbor()};
    });
}

bool TQORUniversalColorLib::VerifyUserPassword(int userId, const QString &password)
{
    // The password's form is checked before the database is read.
    TPasswordHash::check(password);
    const QByteArray stored = failedOnError(notRead, [&] {
        QSqlQuery query = sql::exec(m_db->db(), QStringLiteral("SELECT PwdHash FROM Users WHERE UserID = ?"), {userId});
        if (!query.next())
            throw EServerError(TServerErrorKind::InvalidArgs, QStringLiteral("There is no user with the ID %1.").arg(userId));
        // The hash is stored as Latin-1 text, and toLatin1 gives the bytes that
        // TPasswordHash::verify takes.
        return query.value(0).toString().toLatin1();
    });
    if (stored.isEmpty()) {
        // An old file's password waits for its hash; a user who never set one has the empty one.
        const std::optional<bool> pending =
            failedOnError(notRead, [&] { return TPasswordUpgrade::verifyPending(m_db->db(), userId, password); });
        if (pending)
            return *pending;
        // Without a pending password, only the empty password matches an empty hash.
        return password.isEmpty();
    }
    return TPasswordHash::verify(password, stored);
}

void TQORUniversalColorLib::SetUserPassword(int userId, const QString &password)
{
    TPasswordHash::check(password);
    // The slow hash is made before the write gate is taken, so other writers do not wait for it.
    const QString hash = QString::fromLatin1(TPasswordHash::make(password));
    failedOnError(QStringLiteral("The password could not be saved in the colour database"), [&] {
        const auto gate = m_server.writeGate()->forSession();
        QSqlQuery query = sql::exec(m_db->db(), QStringLiteral("UPDATE Users SET PwdHash = ? WHERE UserID = ?"), {hash, userId});
        if (query.numRowsAffected() == 0)
            throw EServerError(TServerErrorKind::InvalidArgs, QStringLiteral("There is no user with the ID %1.").arg(userId));
        // Under the same gate, the new hash replaces any pending clear password, so the old one
        // stops verifying.
        TPasswordUpgrade::forget(m_db->db(), userId);
    });
}

TRemoteUpdates &TQORUniversalColorLib::remoteUpdates()
{
    // Created on the first remote call from the settings file and kept for the rest of the
    // session.
    if (!m_remote)
        m_remote = std::make_unique<TRemoteUpdates>(TLinkvaultSettings::load(m_server.config().settingsPath));
    return *m_remote;
}

QMap<QString, QString> TQORUniversalColorLib::GetVexoConnectionString()
{
    return remoteUpdates().GetVexoConnectionString();
}

namespace {

class TBrandingActionCall : public TQORUniversalColorLib::TRemoteCall
{
public:
    // Holds its own copy of the remote settings, so fetch needs nothing from the session.
    TBrandingActionCall(TRemoteUpdates updates, int productId, int action)
        : m_updates(std::move(updates))
        , m_productId(productId)
        , m_action(action)
    {
    }
    void fetch() override
    {
        failedOnError([&] { m_text = m_updates.GetBrandingAction(m_productId, m_action); });
    }
    QVariantList finish(TQORUniversalColorLib &) override { return {m_text}; }

private:
    TRemoteUpdates m_updates;
    int m_productId;
    int m_action;
    QString m_text;
};

class TBrandingActionsCall : public TQORUniversalColorLib::TRemoteCall
{
public:
    // m_updates is declared before m_watchdog, so it is already set when the timeout is read;
    // reordering those members would read a moved-from object.
    TBrandingActionsCall(TRemoteUpdates updates, int productId, QList<int> actions)
        : m_updates(std::move(updates))
        , m_watchdog(std::make_shared<TRemoteWatchdog>(std::chrono::seconds(m_updates.settings().readTimeoutSeconds)))
        , m_productId(productId)
        , m_actions(std::move(actions))
    {
    }
    void fetch() override
    {
        failedOnError([&] { m_texts = m_updates.GetBrandingActions(m_productId, m_actions, m_watchdog); });
    }
    QVariantList finish(TQORUniversalColorLib &) override { return {m_texts}; }
    // Aborting the watchdog shared with GetBrandingActions ends a fetch that is in progress.
    void cancel() override { m_watchdog->abort(); }

private:
    TRemoteUpdates m_updates;
    std::shared_ptr<TRemoteWatchdog> m_watchdog;
    int m_productId;
    QList<int> m_actions;
    QStringList m_texts;
};

// The rows are written where they were read, off the bus thread, on a connection of
// their own, in the download's one transaction: the bus answers every other call
// meanwhile, and other clients read the database as it was until the write commits.
// A cancel ends the write too, and nothing is written. Then the client's open cursors
// are dropped, so its next provider request reads the downloaded rows. A local
// database error fails the download like a remote one.
class TDownloadCall : public TQORUniversalColorLib::TRemoteCall
{
public:
    TDownloadCall(std::unique_ptr<TRemoteDownload> download, QString databasePath,
                  std::shared_ptr<TLocalWriteGate> gate, std::function<void()> afterWrite)
        : m_download(std::move(download))
        , m_databasePath(std::move(databasePath))
        , m_gate(std::move(gate))
        , m_afterWrite(std::move(afterWrite))
    {
    }
    void fetch() override
    {
        // The remote fetch runs first and outside the gate, so the database is held only for the
        // write.
        failedOnError([&] { m_download->fetch(); });
        failedOnError(QStringLiteral("The download could not be written to the colour database"), [&] {
            // The download lock and a fresh connection keep this write off the session's own
            // connection.
            const std::unique_lock<std::mutex> gate = m_gate->forDownload();
            TLocalDatabase local(m_databasePath);
            m_result = m_download->write(local.db());
        });
    }
    // The reply: the rows written, and a line for each row the local database
    // refused, so the client never reports a download that wrote nothing as done.
    QVariantList finish(TQORUniversalColorLib &) override
    {
        // Cursors are dropped before the reply, so the client's next read sees the new rows.
        m_afterWrite();
        return {m_result.written, m_result.skippedRows};
    }
    void cancel() override { m_download->cancel(); }

private:
    std::unique_ptr<TRemoteDownload> m_download;
    QString m_databasePath;
    std::shared_ptr<TLocalWriteGate> m_gate;
    std::function<void()> m_afterWrite;
    TDownloadResult m_result;
};

} // namespace

std::unique_ptr<TQORUniversalColorLib::TRemoteCall> TQORUniversalColorLib::BrandingActionCall(int ProductID,
                                                                                              int ActionID)
{
    // The remote settings are copied into the call, which needs nothing from the session
    // afterwards.
    return std::make_unique<TBrandingActionCall>(remoteUpdates(), ProductID, ActionID);
}

std::unique_ptr<TQORUniversalColorLib::TRemoteCall> TQORUniversalColorLib::BrandingActionsCall(int ProductID,
                                                                                               const QList<int> &Actions)
{
    // The limit is checked before any remote work.
    if (Actions.size() > maxBrandingActions)
        throw EServerError(TServerErrorKind::InvalidArgs,
                           QStringLiteral("At most %1 update queries can be asked for at once.").arg(maxBrandingActions));
    return std::make_unique<TBrandingActionsCall>(remoteUpdates(), ProductID, Actions);
}

std::unique_ptr<TQORUniversalColorLib::TRemoteCall>
TQORUniversalColorLib::DownloadColorChartsCall(int ProductID, const QString &CategoriesStr, const QString &CompaniesStr,
                                               const QString &ProductsStr)
{
    auto download = failedOnError([&] {
        // The download is prepared on the session's connection; its write later opens a connection
        // of its own on the same path.
        return remoteUpdates().colorChartsDownload(m_db->db(), ProductID, CategoriesStr, CompaniesStr, ProductsStr);
    });
    // The after-write step captures this session, so finish must run while the session still
    // exists.
    return std::make_unique<TDownloadCall>(std::move(download), m_db->path(), m_server.writeGate(),
                                           [this] { dropCursors(); });
}

std::unique_ptr<TQORUniversalColorLib::TRemoteCall>
TQORUniversalColorLib::DownloadHarmoniesCall(int ProductID, const QString &CategoriesStr, const QString &CompaniesStr,
                                             const QString &HarmoniesStr)
{
    auto download = failedOnError([&] {
        return remoteUpdates().harmoniesDownload(m_db->db(), ProductID, CategoriesStr, CompaniesStr, HarmoniesStr);
    });
    return std::make_unique<TDownloadCall>(std::move(download), m_db->path(), m_server.writeGate(),
                                           [this] { dropCursors(); });
}

QString TQORUniversalColorLib::GetBrandingAction(int ProductID, int ActionID)
{
    // The synchronous form runs fetch and then finish on the caller's thread.
    const auto call = BrandingActionCall(ProductID, ActionID);
    call->fetch();
    return call->finish(*this).value(0).toString();
}

TDownloadResult TQORUniversalColorLib::DownloadColorCharts(int ProductID, const QString &CategoriesStr,
                                                const QString &CompaniesStr, const QString &ProductsStr)
{
    const auto call = DownloadColorChartsCall(ProductID, CategoriesStr, CompaniesStr, ProductsStr);
    call->fetch();
    const QVariantList answer = call->finish(*this);
    // The skipped count is the number of refusal lines.
    return {answer.value(0).toInt(), int(answer.value(1).toStringList().size()), answer.value(1).toStringList()};
}

TDownloadResult TQORUniversalColorLib::DownloadHarmonies(int ProductID, const QString &CategoriesStr,
                                              const QString &CompaniesStr, const QString &HarmoniesStr)
{
    const auto call = DownloadHarmoniesCall(ProductID, CategoriesStr, CompaniesStr, HarmoniesStr);
    call->fetch();
    const QVariantList answer = call->finish(*this);
    return {answer.value(0).toInt(), int(answer.value(1).toStringList().size()), answer.value(1).toStringList()};
}

} // namespace tw
