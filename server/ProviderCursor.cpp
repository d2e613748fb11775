/*
 * Runs a provider's query tree against the database and turns each row into packet cells, one page
 * of root rows at a time. The constructor binds and runs the root statement. fetch steps it, and
 * readRow converts each column with readCell, then fills each detail dataset by running that
 * detail's cached statement with the master row's link value, level by level. writeCell is the
 * reverse conversion, used when a delta is written back.
 */
#include "ProviderCursor.h"

#include "Sql.h"

#include "WallClock.h"

namespace tw {

// Carries the query's fields but no rows, so a reply with nothing read still tells the client the
// columns.
TDataPacket emptyPacket(const TQueryDef &def)
{
    TDataPacket packet;
    packet.fields = def.fields;
    return packet;
}

TProviderCursor::TProviderCursor(const QSqlDatabase &db, const TQueryDef &root, const QString &statement,
                                 const QVariantMap &binds)
    : m_db(db)
    , m_root(root)
    , m_binds(binds)
    , m_query(sql::prepare(db, statement))
{
    // Each key binds the parameter of the same name with a colon before it, e.g. CompanyID binds
    // :CompanyID.
    for (auto it = binds.begin(); it != binds.end(); ++it)
        m_query.bindValue(QLatin1Char(':') + it.key(), it.value());
    sql::exec(m_query);
}

QVariant TProviderCursor::readCell(const QVariant &value, TFieldType type)
{
    // Null stays null whatever the type.
    if (value.isNull())
        return QVariant();
    switch (type) {
    case TFieldType::Integer:
        return QVariant(value.toLongLong());
    case TFieldType::Boolean:
        // The old file kept true as -1; anything but 0 is true.
        return QVariant(value.toLongLong() != 0);
    case TFieldType::Float:
        return QVariant(value.toDouble());
    case TFieldType::DateTime: {
        const auto dt = parseWallClock(value.toString());
        // A date-time text that parseWallClock cannot read becomes null instead of failing the
        // page.
        return dt ? QVariant(*dt) : QVariant();
    }
    case TFieldType::Blob:
        return QVariant(value.toByteArray());
    default:
        return QVariant(value.toString());
    }
}

QVariant TProviderCursor::writeCell(const QVariant &cell, TFieldType type)
{
    // Invalid and null cells both become a null of QString type, which binds as SQL NULL.
    if (!cell.isValid() || cell.isNull())
        return QVariant(QMetaType::fromType<QString>());
    switch (type) {
    case TFieldType::Boolean:
        // Booleans are stored as 1 or 0, and date-times as the wall-clock text that readCell
        // parses back.
        return QVariant(cell.toBool() ? 1 : 0);
    case TFieldType::DateTime:
        return QVariant(formatStoredWallClock(cell.toDateTime()));
    default:
        return cell;
    }
}

TPacketRow TProviderCursor::readRow(const TQueryDef &def, QSqlQuery &query)
{
    TPacketRow row;
    const int columns = def.columnCount();
    // Reserves room for every field, so the detail cells appended after the columns fit as well.
    row.cells.reserve(def.fields.size());
    for (int c = 0; c < columns; ++c)
        row.cells.append(readCell(query.value(c), def.fields.at(c).type));
    for (const TQueryDef &detail : def.details) {
        // If several columns carry the link name, the last one wins; with none, the detail runs
        // with a null link value.
        int index = -1;
        for (int c = 0; c < columns; ++c)
            if (def.fields.at(c).name == detail.linkField)
                index = c;
        const QVariant linkValue = index >= 0 ? query.value(index) : QVariant();
        row.cells.append(QVariant::fromValue(readDetail(detail, linkValue)));
    }
    return row;
}

TDataPacket TProviderCursor::readDetail(const TQueryDef &def, const QVariant &linkValue)
{
    // A copy, not a reference into the hash: reading the rows below adds entries.
    std::shared_ptr<QSqlQuery> query = m_details.value(&def);
    if (!query) {
        query = std::make_shared<QSqlQuery>(sql::prepare(m_db, def.statement));
        m_details.insert(&def, query);
    }
    query->bindValue(QLatin1Char(':') + def.linkField, linkValue);
    sql::exec(*query);
    TDataPacket packet = emptyPacket(def);
    while (query->next())
        packet.rows.append(readRow(def, *query));
    // Releases the result so the same prepared query can be bound again for the next master row.
    query->finish();
    return packet;
}

TDataPacket TProviderCursor::fetch(int maxRows)
{
    TDataPacket packet = emptyPacket(m_root);
    // With maxRows 2 and three rows left, rows 1 and 2 are read and the look-ahead stands on row
    // 3. The next fetch returns row 3 first without stepping, then finds no more rows and ends.
    while (!m_atEnd && (maxRows < 0 || packet.rows.size() < maxRows)) {
        if (!m_pending && !m_query.next()) {
            m_atEnd = true;
            break;
        }
        m_pending = false;
        packet.rows.append(readRow(m_root, m_query));
    }
    // Look one row ahead so that the last page already says it is the last.
    if (!m_atEnd && !m_pending) {
        if (m_query.next())
            m_pending = true;
        else
            m_atEnd = true;
    }
    if (m_atEnd)
        m_query.finish();
    return packet;
}

} // namespace tw
