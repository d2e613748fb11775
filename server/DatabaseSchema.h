#pragma once

#include "DataPacket.h"

#include <QList>
#include <QString>
#include <QStringList>

class QSqlDatabase;

namespace tw {

struct TColumnDef
{
    QString name;
    TFieldType type = TFieldType::Integer;
    int size = 0; // enforced maximum length of Text columns
    bool key = false;
    QString constraint; // extra column constraint, e.g. a default
};

// The values an integer column holds: 32-bit signed, or 16 bits unsigned where the
// old database file declared a word.
struct TIntegerRange
{
    qint64 minimum;
    qint64 maximum;
    bool contains(qint64 value) const noexcept { return value >= minimum && value <= maximum; }
};

struct TTableDef
{
    QString name;
    QList<TColumnDef> columns;
    QStringList indexedColumns;
    // The key the downloads write rows by, for tables without a primary key.
    QStringList uniqueKey = {};

    const TColumnDef *column(const QString &name) const;
    QStringList columnNames() const;
};

// The local colour database as this version of the server writes it.
class TDatabaseSchema
{
public:
    // PRAGMA user_version of a database brought fully up to date.
    // 2: unique download keys on CoreLink, CoreLink1 and Companies1.
    static constexpr int version = 2;

    static const QList<TTableDef> &tables();
    static const TTableDef &table(const QString &name);
    // The tables whose rows make up the user's data (everything a restore copies).
    static QStringList dataTables();

    static TIntegerRange integerRange(const QString &table, const QString &column);

    // Brings a new or older database up to `version` in one transaction; an older
    // file keeps its rows and gets the missing columns, tables and indexes. Clear-text
    // passwords of old files are replaced by hashes, their bytes overwritten in the
    // file and the write-ahead log emptied into it. Throws EServerError.
    static void upgrade(QSqlDatabase &db);

    // Checks that `db` holds every table with every column of this schema.
    static void verify(QSqlDatabase &db);
};

} // namespace tw
