#pragma once

#include "DataPacket.h"
#include "Providers.h"

#include <QHash>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QVariantMap>

#include <memory>

namespace tw {

// An open read of one provider: the root query stays open between pages, detail
// queries are prepared once and run per master row.
class TProviderCursor
{
public:
    TProviderCursor(const QSqlDatabase &db, const TQueryDef &root, const QString &statement, const QVariantMap &binds);

    // Up to maxRows root rows with their details (-1: all that remain).
    TDataPacket fetch(int maxRows);
    bool atEnd() const { return m_atEnd; }
    const QVariantMap &binds() const { return m_binds; }

    static QVariant readCell(const QVariant &value, TFieldType type);
    static QVariant writeCell(const QVariant &cell, TFieldType type);

private:
    TPacketRow readRow(const TQueryDef &def, QSqlQuery &query);
    TDataPacket readDetail(const TQueryDef &def, const QVariant &linkValue);

    QSqlDatabase m_db;
    const TQueryDef &m_root;
    QVariantMap m_binds;
    QSqlQuery m_query;
    QHash<const TQueryDef *, std::shared_ptr<QSqlQuery>> m_details;
    bool m_atEnd = false;
    bool m_pending = false; // m_query stands on a row not yet returned
};

TDataPacket emptyPacket(const TQueryDef &def);

} // namespace tw
