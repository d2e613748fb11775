#include "DownloadCopyEngine.h"

#include "MessageExcerpt.h"
#include "RemoteDatabase.h"
#include "RemoteLevelChain.h"
#include "Sql.h"
#include "WallClock.h"

#include <QDataStream>
#include <QDateTime>
#include <QDir>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlRecord>
#include <QTemporaryFile>
#include <QtDebug>

#include <optional>

#include <unistd.h>

namespace tw {

namespace {

constexpr qsizetype kMostSkippedLines = 50;

// A remote row that the local database refused; caught by the row loop.
class ERowRefused : public Exception
{
public:
    using Exception::Exception;
};

QString quoted(const QString &identifier)
{
    QString q = identifier;
    q.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

// Dates and times go into the local database as its wall-clock text.
QVariant localValue(const QVariant &remote)
{
    if (remote.isNull())
        return remote;
    switch (remote.typeId()) {
    case QMetaType::QDateTime:
        return formatStoredWallClock(remote.toDateTime());
    case QMetaType::QDate:
        return formatStoredWallClock(wallClock(remote.toDate(), QTime(0, 0)));
    default:
        return remote;
    }
}

// What a row of a local download table is, in the words of the program.
QString rowNoun(const QString &table)
{
    static const QHash<QString, QString> nouns{
        {QStringLiteral("corecats"), QStringLiteral("Category")},
        {QStringLiteral("corecats1"), QStringLiteral("Category")},
        {QStringLiteral("corelink"), QStringLiteral("The link of category and company")},
        {QStringLiteral("corelink1"), QStringLiteral("The link of category and company")},
        {QStringLiteral("companies"), QStringLiteral("Company")},
        {QStringLiteral("companies1"), QStringLiteral("Company")},
        {QStringLiteral("products"), QStringLiteral("Product")},
        {QStringLiteral("colors"), QStringLiteral("Color")},
        {QStringLiteral("colorschemes"), QStringLiteral("Harmony")},
        {QStringLiteral("colorschemedetails"), QStringLiteral("Harmony color")},
    };
    return nouns.value(table.toLower(), table + QStringLiteral(" row"));
}

// The row's name, when it has one, cut for a message.
QString rowName(const TRemoteRows &rows, const QVariantList &row)
{
    for (const char *field : {"Category", "CompanyName", "ProductName", "ColorName", "Description"}) {
        const int i = rows.indexOf(QLatin1String(field));
        if (i < 0 || row.at(i).isNull())
            continue;
        return messageExcerpt(row.at(i).toString().simplified());
    }
    return QString();
}

// Why the local database refused a row, in a user's words where it is one of the
// limits the local tables set.
QString refusalText(const QString &databaseText)
{
    static const QRegularExpression tooLong(QStringLiteral("CHECK constraint failed: length\\(\"?(\\w+)\"?\\) <= (\\d+)"));
    if (databaseText == QLatin1String("it has no key"))
        return databaseText;
    const QRegularExpressionMatch m = tooLong.match(databaseText);
    if (m.hasMatch())
        return QStringLiteral("its %1 is longer than the %2 characters the local database keeps").arg(m.captured(1),
                                                                                                     m.captured(2));
    return QStringLiteral("the local database refused it (%1)").arg(databaseText);
}

QString describe(const QVariantList &values)
{
    QStringList parts;
    for (const QVariant &v : values)
        parts.append(v.isNull() ? QStringLiteral("NULL") : v.toString());
    return parts.join(QLatin1Char(','));
}

} // namespace

TDownloadCopyEngine::TDownloadCopyEngine(QSqlDatabase local)
    : m_local(std::move(local))
{
}

TDownloadCopyEngine::LocalTable TDownloadCopyEngine::OpenLocalTable(const QString &tableName)
{
    const QSqlRecord record = m_local.record(tableName);
    if (record.isEmpty())
        throw EDownloadCopy(QStringLiteral("The local database has no table %1.").arg(tableName));
    LocalTable table;
    table.name = tableName;
    for (int i = 0; i < record.count(); ++i)
        table.columns.insert(record.fieldName(i).toLower(), record.fieldName(i));
    return table;
}

QString TDownloadRows::keyOf(const QVariant &parentValue)
{
    return parentValue.isNull() ? QString() : QLatin1Char('=') + parentValue.toString();
}

TDownloadRows::TDownloadRows(QString folder)
    : m_folder(folder.isEmpty() ? QDir::tempPath() : std::move(folder))
{
}

TDownloadRows::TDownloadRows(TDownloadRows &&) noexcept = default;
TDownloadRows &TDownloadRows::operator=(TDownloadRows &&) noexcept = default;
TDownloadRows::~TDownloadRows() = default;

QFile &TDownloadRows::file() const
{
    return *m_file;
}

bool TDownloadRows::contains(int level, const QString &key) const
{
    return m_offsets.at(static_cast<size_t>(level)).contains(key);
}

void TDownloadRows::add(int level, const QString &key, const TRemoteRows &rows)
{
    const auto refuse = [&](const QString &why) {
        throw EDownloadCopy(QStringLiteral("The download cannot be kept in %1 until it is written: %2")
                                .arg(QDir::toNativeSeparators(m_folder), why));
    };
    if (!m_file) {
        QTemporaryFile temp(QDir(m_folder).filePath(QStringLiteral(".download-XXXXXX")));
        if (!temp.open())
            refuse(temp.errorString());
        // Opened again by descriptor, then unlinked: only this process can reach it.
        auto file = std::make_unique<QFile>();
        const int fd = ::dup(temp.handle());
        if (fd < 0 || !file->open(fd, QIODevice::ReadWrite, QFileDevice::AutoCloseHandle)) {
            if (fd >= 0)
                ::close(fd);
            refuse(QStringLiteral("it cannot be opened"));
        }
        temp.remove();
        m_file = std::move(file);
    }
    QFile &f = file();
    const qint64 offset = f.size();
    if (!f.seek(offset))
        refuse(f.errorString());
    QDataStream out(&f);
    out.setVersion(QDataStream::Qt_6_0);
    out << rows.fields << qint64(rows.rows.size());
    for (const QVariantList &row : rows.rows)
        out << row;
    if (out.status() != QDataStream::Ok || !f.flush())
        refuse(f.errorString());
    m_offsets.at(static_cast<size_t>(level)).insert(key, offset);
}

std::optional<TRemoteRows> TDownloadRows::find(int level, const QVariant &parentValue) const
{
    const auto &offsets = m_offsets.at(static_cast<size_t>(level));
    const auto it = offsets.constFind(keyOf(parentValue));
    if (it == offsets.constEnd())
        return std::nullopt;
    QFile &f = file();
    TRemoteRows rows;
    qint64 count = 0;
    QDataStream in(&f);
    in.setVersion(QDataStream::Qt_6_0);
    if (f.seek(it.value()))
        in >> rows.fields >> count;
    // Read back what this process wrote a moment ago: a short read is a failing disk.
    for (qint64 i = 0; i < count && in.status() == QDataStream::Ok; ++i) {
        QVariantList row;
        in >> row;
        rows.rows.push_back(std::move(row));
    }
    if (in.status() != QDataStream::Ok)
        throw EDownloadCopy(QStringLiteral("The download kept in %1 cannot be read back: %2")
                                .arg(QDir::toNativeSeparators(m_folder), f.errorString()));
    return rows;
}

void TDownloadCopyEngine::CheckLocalTables(const TRemoteLevelChain &chain)
{
    for (const TDownloadLevel &level : chain.levels())
        OpenLocalTable(level.localTable);
}

TDownloadResult TDownloadCopyEngine::Copy(TRemoteDatabase &remote, const TRemoteLevelChain &chain)
{
    // Local tables first: a missing one fails before anything is read or written.
    CheckLocalTables(chain);
    const TDownloadRows rows = Fetch(remote, chain);
    return Write(chain, rows);
}

namespace {

struct TFetcher
{
    TFetcher(TRemoteDatabase &r, const TRemoteLevelChain &c, const QString &stagingFolder)
        : remote(r)
        , chain(c)
        , out(stagingFolder)
    {
    }

    TRemoteDatabase &remote;
    const TRemoteLevelChain &chain;
    std::array<QSqlQuery, TRemoteLevelChain::kLevels> queries;
    TDownloadRows out;

    void level(int index, const QVariant &parentValue)
    {
        const TDownloadLevel &def = chain.levels().at(static_cast<size_t>(index));
        const QString key = TDownloadRows::keyOf(parentValue);
        // A company under two categories is read once: one snapshot, the same rows.
        if (out.contains(index, key))
            return;
        QSqlQuery &query = queries.at(static_cast<size_t>(index));
        if (index > 0)
            query.bindValue(QLatin1Char(':') + def.detailParam, parentValue);
        const TRemoteRows rows = remote.run(query, QStringLiteral("The update SQL of action %1 failed").arg(def.action));
        out.add(index, key, rows);
        if (index + 1 == TRemoteLevelChain::kLevels || rows.rows.empty())
            return;
        const TDownloadLevel &child = chain.levels().at(static_cast<size_t>(index) + 1);
        const int childParam = rows.indexOf(child.detailParam);
        if (childParam < 0)
            throw ERemoteDatabase(QStringLiteral("The update SQL of action %1 does not return %2, which action %3 needs.")
                                      .arg(def.action)
                                      .arg(child.detailParam)
                                      .arg(child.action));
        for (const QVariantList &row : rows.rows)
            level(index + 1, row.at(childParam));
    }
};

} // namespace

TDownloadRows TDownloadCopyEngine::Fetch(TRemoteDatabase &remote, const TRemoteLevelChain &chain,
                                         const QString &stagingFolder)
{
    TRemoteReadTransaction remoteTransaction(remote);
    TFetcher fetcher(remote, chain, stagingFolder);
    // Dropping a prepared statement is a round trip too: on every path out it runs
    // under the watchdog, before the transaction ends.
    struct TRelease
    {
        TFetcher &fetcher;
        ~TRelease()
        {
            for (QSqlQuery &q : fetcher.queries)
                fetcher.remote.release(q);
        }
    };
    std::optional<TRelease> release;
    release.emplace(TRelease{fetcher});
    for (int i = 0; i < TRemoteLevelChain::kLevels; ++i) {
        const TDownloadLevel &def = chain.levels().at(static_cast<size_t>(i));
        fetcher.queries.at(static_cast<size_t>(i)) = remote.prepare(
            chain.sql(i), QStringLiteral("The update SQL of action %1 cannot be prepared").arg(def.action));
    }
    fetcher.level(0, QVariant());
    release.reset();
    remoteTransaction.commit();
    return std::move(fetcher.out);
}

TDownloadResult TDownloadCopyEngine::Write(const TRemoteLevelChain &chain, const TDownloadRows &rows)
{
    m_rows = &rows;
    m_chain = &chain;
    m_result = {};
    m_levels.clear();
    m_levels.resize(TRemoteLevelChain::kLevels);
    for (int i = 0; i < TRemoteLevelChain::kLevels; ++i)
        m_levels.at(static_cast<size_t>(i)).table = OpenLocalTable(chain.levels().at(static_cast<size_t>(i)).localTable);
    try {
        // One transaction, its write lock taken at once rather than half-way through.
        sql::TTransaction transaction(m_local);
        CopyLevel(0, QVariant());
        transaction.commit();
    } catch (...) {
        m_levels.clear();
        m_rows = nullptr;
        throw;
    }
    m_levels.clear();
    m_rows = nullptr;
    // The lines go to the user: the first ones say enough.
    if (m_result.skippedRows.size() > kMostSkippedLines) {
        const qsizetype more = m_result.skippedRows.size() - kMostSkippedLines;
        m_result.skippedRows.resize(kMostSkippedLines);
        m_result.skippedRows.append(more == 1 ? QStringLiteral("1 more row was not downloaded.")
                                              : QStringLiteral("%1 more rows were not downloaded.").arg(more));
    }
    return m_result;
}

void TDownloadCopyEngine::prepareLevel(int index, const TRemoteRows &rows)
{
    Level &level = m_levels.at(static_cast<size_t>(index));
    const TDownloadLevel &def = m_chain->levels().at(static_cast<size_t>(index));

    // Only columns the local table has, matched without regard to case.
    QStringList columns;
    for (int i = 0; i < rows.fields.size(); ++i) {
        const QString local = level.table.columns.value(rows.fields.at(i).toLower());
        if (local.isEmpty() || columns.contains(local, Qt::CaseInsensitive))
            continue;
        columns.append(local);
        level.remoteColumns.push_back(i);
    }
    QStringList keys;
    for (const QString &key : def.keyFields) {
        const int remoteIndex = rows.indexOf(key);
        if (remoteIndex < 0)
            throw ERemoteDatabase(QStringLiteral("The update SQL of action %1 does not return the key column %2.")
                                      .arg(def.action)
                                      .arg(key));
        const QString local = level.table.columns.value(key.toLower());
        if (local.isEmpty())
            throw EDownloadCopy(QStringLiteral("The local table %1 has no column %2.").arg(def.localTable, key));
        level.keyColumns.push_back(remoteIndex);
        keys.append(local);
    }
    if (index + 1 < TRemoteLevelChain::kLevels) {
        const TDownloadLevel &child = m_chain->levels().at(static_cast<size_t>(index) + 1);
        level.childParamIndex = rows.indexOf(child.detailParam);
        if (level.childParamIndex < 0)
            throw ERemoteDatabase(
                QStringLiteral("The update SQL of action %1 does not return %2, which action %3 needs.")
                    .arg(def.action)
                    .arg(child.detailParam)
                    .arg(child.action));
    }

    QStringList names, marks, sets, changed;
    for (const QString &c : columns) {
        names.append(quoted(c));
        marks.append(QStringLiteral("?"));
        if (keys.contains(c, Qt::CaseInsensitive))
            continue;
        sets.append(QStringLiteral("%1 = excluded.%1").arg(quoted(c)));
        changed.append(QStringLiteral("%1.%2 IS NOT excluded.%2").arg(quoted(level.table.name), quoted(c)));
    }
    QStringList keyNames;
    for (const QString &k : keys)
        keyNames.append(quoted(k));
    QString sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3) ON CONFLICT (%4) DO ")
                      .arg(quoted(level.table.name), names.join(QLatin1String(", ")),
                           marks.join(QLatin1String(", ")), keyNames.join(QLatin1String(", ")));
    // A row whose values are all equal is left alone: a second run writes nothing.
    if (sets.isEmpty())
        sql += QLatin1String("NOTHING");
    else
        sql += QStringLiteral("UPDATE SET %1 WHERE %2")
                   .arg(sets.join(QLatin1String(", ")), changed.join(QLatin1String(" OR ")));
    level.upsert = QSqlQuery(m_local);
    if (!level.upsert.prepare(sql))
        throw EDownloadCopy(QStringLiteral("Cannot write the local table %1: %2")
                                .arg(level.table.name, level.upsert.lastError().text()));
    level.prepared = true;
}

QVariantList TDownloadCopyEngine::GetKeyValues(const Level &level, const QVariantList &row) const
{
    QVariantList values;
    for (const int i : level.keyColumns)
        values.append(row.at(i));
    return values;
}

void TDownloadCopyEngine::CopyFields(Level &level, const QVariantList &row)
{
    // SQLite would give a NULL primary key a new rowid, and a unique key lets NULLs
    // repeat: either way a second run would add the row again.
    for (const int i : level.keyColumns) {
        if (row.at(i).isNull())
            throw ERowRefused(QStringLiteral("it has no key"));
    }
    for (size_t i = 0; i < level.remoteColumns.size(); ++i)
        level.upsert.bindValue(static_cast<int>(i), localValue(row.at(level.remoteColumns[i])));
    if (!level.upsert.exec())
        throw ERowRefused(level.upsert.lastError().databaseText());
}

QString TDownloadCopyEngine::skippedText(const QString &table, const TRemoteRows &rows, const QVariantList &row,
                                         const Level &level, bool withChildren, const QString &reason) const
{
    const QString name = rowName(rows, row);
    QString text = rowNoun(table) + QLatin1Char(' ') + describe(GetKeyValues(level, row));
    if (!name.isEmpty())
        text += QStringLiteral(" \"%1\"").arg(name);
    if (withChildren)
        text += QStringLiteral(" and everything under it");
    return text + QStringLiteral(" was not downloaded: ") + refusalText(reason) + QLatin1Char('.');
}

void TDownloadCopyEngine::CopyLevel(int index, const QVariant &parentValue)
{
    Level &level = m_levels.at(static_cast<size_t>(index));
    const TDownloadLevel &def = m_chain->levels().at(static_cast<size_t>(index));
    if (m_checkStopped)
        m_checkStopped();
    const std::optional<TRemoteRows> found = m_rows->find(index, parentValue);
    if (!found || found->rows.empty())
        return;
    const TRemoteRows &rows = *found;
    if (!level.prepared)
        prepareLevel(index, rows);

    const bool last = index + 1 == TRemoteLevelChain::kLevels;
    for (const QVariantList &row : rows.rows) {
        if (last) {
            // One statement: SQLite backs out a refused statement by itself.
            try {
                CopyFields(level, row);
                ++m_result.written;
            } catch (const ERowRefused &e) {
                ++m_result.skipped;
                m_result.skippedRows.append(skippedText(def.localTable, rows, row, level, false, e.message()));
                qWarning().noquote() << QStringLiteral("Download skipped %1 row %2: %3")
                                            .arg(def.localTable, describe(GetKeyValues(level, row)), e.message());
            }
            continue;
        }
        const TDownloadResult before = m_result;
        std::optional<QString> refused;
        {
            sql::TSavepoint savepoint(m_local);
            try {
                CopyFields(level, row);
                ++m_result.written;
                CopyLevel(index + 1, row.at(level.childParamIndex));
                savepoint.release();
            } catch (const ERowRefused &e) {
                refused = e.message();  // the savepoint rolls the row and its subtree back
            }
        }
        if (refused) {
            m_result = before;
            ++m_result.skipped;
            m_result.skippedRows.append(skippedText(def.localTable, rows, row, level, true, *refused));
            qWarning().noquote() << QStringLiteral("Download skipped %1 row %2 and its children: %3")
                                        .arg(def.localTable, describe(GetKeyValues(level, row)), *refused);
        }
    }
}

} // namespace tw
