#include "DatabaseSchema.h"

#include "PasswordUpgrade.h"
#include "ServerError.h"
#include "Sql.h"

#include <QSet>
#include <QSqlDatabase>
#include <QSqlQuery>

#include <exception>
#include <limits>
#include <optional>
#include <vector>

namespace tw {

namespace {

TColumnDef key(const char *name)
{
    // Each helper fills name, type, size, key flag and extra constraint; key() makes an INTEGER
    // PRIMARY KEY column.
    return {QString::fromLatin1(name), TFieldType::Integer, 0, true, {}};
}
TColumnDef integer(const char *name)
{
    return {QString::fromLatin1(name), TFieldType::Integer, 0, false, {}};
}
TColumnDef boolean(const char *name)
{
    return {QString::fromLatin1(name), TFieldType::Boolean, 0, false, {}};
}
TColumnDef text(const char *name, int size)
{
    return {QString::fromLatin1(name), TFieldType::Text, size, false, {}};
}
TColumnDef memo(const char *name)
{
    return {QString::fromLatin1(name), TFieldType::Memo, 0, false, {}};
}
TColumnDef dateTime(const char *name)
{
    return {QString::fromLatin1(name), TFieldType::DateTime, 0, false, {}};
}
// The harmony tables' change date; rows that predate the column get the day it was added.
TColumnDef modifiedDate()
{
    // date('now', 'localtime') gives a 'YYYY-MM-DD' text, so rows that predate the column get a
    // date without a time.
    return {QStringLiteral("ModifiedDate"), TFieldType::DateTime, 0, false,
            QStringLiteral("NOT NULL DEFAULT (date('now', 'localtime'))")};
}

QList<TTableDef> makeTables()
{
    // Turns a list of names into a QStringList, for indexed columns and unique keys.
    const auto idx = [](std::initializer_list<const char *> names) {
        QStringList list;
        for (const char *n : names)
            list << QString::fromLatin1(n);
        return list;
    };
    // Each entry is the name, the columns, the separately indexed columns and, where given, the
    // unique key; CoreLink, for one, indexes CategoryID and CompanyID each and keys on the pair.
    return {
        {QStringLiteral("Users"),
         {key("UserID"), text("Name", 50), text("Email", 50), integer("Deleted"),
          {QStringLiteral("PwdHash"), TFieldType::Text, 0, false, {}}},
         {}},
        {QStringLiteral("UserProjects"),
         {key("ProjectID"), integer("ParentID"), integer("UserID"), text("Name", 50), boolean("AllowGuestAccess"),
          memo("Comments"), integer("Deleted")},
         idx({"UserID"})},
        {QStringLiteral("UserColors"),
         {key("ColorID"), integer("ProjectID"), text("Name", 50), text("QOR", 15), text("OriginalMaterialName", 30),
          integer("IndustryID"), dateTime("CreationDate"), dateTime("ModifiedDate")},
         idx({"ProjectID"})},
        {QStringLiteral("Jobs"),
         {key("JobID"), integer("UserID"), text("JobRefNo", 50), dateTime("StartDate"), text("JobName", 50),
          memo("Description"), text("ClientName", 50), boolean("Completed")},
         idx({"UserID"})},
        {QStringLiteral("JobColors"),
         {key("ColorID"), integer("JobID"), text("ColorName", 50), memo("Description"), dateTime("ColorDate"),
          text("GoalQOR", 15), text("FormulaQOR", 50), memo("Formula"), memo("OriginalFormula"),
          integer("PigmentSetID")},
         idx({"JobID"})},
        {QStringLiteral("CoreCats"), {key("CategoryID"), text("Category", 50)}, {}},
        {QStringLiteral("CoreLink"), {integer("CategoryID"), integer("CompanyID")}, idx({"CategoryID", "CompanyID"}),
         idx({"CompanyID", "CategoryID"})},
        {QStringLiteral("Companies"),
         {key("CompanyID"), text("CompanyName", 255), text("Phone", 50), text("URL", 255)},
         {}},
        {QStringLiteral("Products"),
         {key("ProductID"), integer("CompanyID"), text("ProductName", 100), integer("LineID")},
         idx({"CompanyID", "LineID"})},
        {QStringLiteral("Colors"),
         {key("ColorID"), integer("LineID"), text("HexValue", 10), text("QOR", 50), text("ColorName", 50),
          text("SortID", 50), integer("Rating"), boolean("GamutWarning")},
         idx({"LineID"})},
        {QStringLiteral("CoreCats1"), {key("CategoryID"), text("Category", 50), modifiedDate()}, {}},
        {QStringLiteral("CoreLink1"), {integer("CategoryID"), integer("CompanyID")}, idx({"CategoryID", "CompanyID"}),
         idx({"CompanyID", "CategoryID"})},
        {QStringLiteral("Companies1"),
         {integer("CompanyID"), text("CompanyName", 255), text("Phone", 50), text("URL", 255), modifiedDate()},
         idx({"CompanyID"}), idx({"CompanyID"})},
        {QStringLiteral("ColorSchemes"),
         {key("SchemeID"), integer("CompanyID"), text("Description", 30), memo("Comments"), integer("SortOrder"),
          boolean("Downloadable"), boolean("Deleted"), modifiedDate()},
         idx({"CompanyID"})},
        {QStringLiteral("ColorSchemeDetails"),
         {key("DetailID"), integer("SchemeID"), boolean("Downloadable"), integer("SortOrder"), text("HexValue", 10),
          text("QOR", 50), text("ColorName", 50), modifiedDate()},
         idx({"SchemeID"})},
        {QStringLiteral("CleanupHistory"),
         {{QStringLiteral("ID"), TFieldType::Integer, 0, true, QStringLiteral("AUTOINCREMENT")},
          {QStringLiteral("LastCleanupDate"), TFieldType::DateTime, 0, false, QStringLiteral("NOT NULL")}},
         {}},
        // The largest id handed out per table, so that an id is never given twice,
        // not even after its row was purged.
        {QStringLiteral("IdHighWater"),
         {{QStringLiteral("TableName"), TFieldType::Text, 0, true, {}}, integer("LastID")},
         {}},
    };
}

QString quoted(const QString &name)
{
    // Double quotes make the name an SQL identifier, so names like "Deleted" are taken as columns.
    return QLatin1Char('"') + name + QLatin1Char('"');
}

QString sqlType(TFieldType type)
{
    // Boolean is stored as INTEGER; Text, Memo, DateTime and any other type become TEXT.
    switch (type) {
    case TFieldType::Integer:
    case TFieldType::Boolean:
        return QStringLiteral("INTEGER");
    case TFieldType::Float:
        return QStringLiteral("REAL");
    case TFieldType::Blob:
        return QStringLiteral("BLOB");
    default:
        return QStringLiteral("TEXT");
    }
}

// The target name is separate from the definition so upgradeTable can create a table under a
// temporary name. Example: text("Name", 50) becomes "Name" TEXT CHECK (length("Name") <= 50), and
// key("UserID") becomes "UserID" INTEGER PRIMARY KEY.
QString createSql(const TTableDef &table, const QString &asName)
{
    QStringList parts;
    for (const TColumnDef &c : table.columns) {
        QString part = quoted(c.name) + QLatin1Char(' ') + sqlType(c.type);
        if (c.key)
            part += QStringLiteral(" PRIMARY KEY");
        if (!c.constraint.isEmpty())
            part += QLatin1Char(' ') + c.constraint;
        // The old database file refused over-long texts; so does this one.
        if (c.type == TFieldType::Text && c.size > 0)
            part += QStringLiteral(" CHECK (length(%1) <= %2)").arg(quoted(c.name)).arg(c.size);
        parts << part;
    }
    return QStringLiteral("CREATE TABLE %1 (%2)").arg(quoted(asName), parts.join(QStringLiteral(", ")));
}

QStringList existingColumns(const QSqlDatabase &db, const QString &table)
{
    QSqlQuery query = sql::exec(db, QStringLiteral("SELECT name FROM pragma_table_info(?)"), {table});
    QStringList names;
    while (query.next())
        names << query.value(0).toString();
    return names;
}

bool containsIgnoringCase(const QStringList &list, const QString &name)
{
    // SQLite matches column names without regard to case, so the comparison does the same.
    return list.contains(name, Qt::CaseInsensitive);
}

// Version 2: the key the downloads write rows by.
void createUniqueKey(const QSqlDatabase &db, const TTableDef &table)
{
    // Tables without a unique key are left as they are.
    if (table.uniqueKey.isEmpty())
        return;
    QStringList columns;
    for (const QString &column : table.uniqueKey)
        columns << quoted(column);
    const QString list = columns.join(QStringLiteral(", "));
    // Older files may hold a key twice; the row written last stays.
    sql::exec(db, QStringLiteral("DELETE FROM %1 WHERE rowid NOT IN (SELECT max(rowid) FROM %1 GROUP BY %2)")
                      .arg(quoted(table.name), list));
    // IF NOT EXISTS makes a repeated upgrade harmless; the index is named after the table with
    // "_key".
    sql::exec(db, QStringLiteral("CREATE UNIQUE INDEX IF NOT EXISTS %1 ON %2 (%3)")
                      .arg(quoted(table.name + QStringLiteral("_key")), quoted(table.name), list));
}

void createIndexes(const QSqlDatabase &db, const TTableDef &table)
{
    // One single-column index per entry, named table_column.
    for (const QString &column : table.indexedColumns)
        sql::exec(db, QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON %2 (%3)")
                          .arg(quoted(table.name + QStringLiteral("_") + column), quoted(table.name), quoted(column)));
    createUniqueKey(db, table);
}

// Brings one table to its definition. A table that lacks columns is rebuilt, the
// usual way for SQLite: a new table, the rows copied, the old one dropped.
void upgradeTable(const QSqlDatabase &db, const TTableDef &table)
{
    const QStringList existing = existingColumns(db, table.name);
    // No columns means no table: it is created from scratch.
    if (existing.isEmpty()) {
        sql::exec(db, createSql(table, table.name));
        createIndexes(db, table);
        return;
    }
    QStringList common;
    bool missing = false;
    // Only columns in both the file and the definition are copied; columns the file has beyond the
    // definition are not carried over.
    for (const TColumnDef &c : table.columns) {
        if (containsIgnoringCase(existing, c.name))
            common << quoted(c.name);
        else
            missing = true;
    }
    if (missing) {
        // The rebuild is built under a temporary name so the old table stays readable for the
        // copy.
        const QString temp = table.name + QStringLiteral("__upgrade");
        sql::exec(db, createSql(table, temp));
        const QString list = common.join(QStringLiteral(", "));
        // The new columns take their defaults or NULL; ModifiedDate, for instance, gets today's
        // date.
        sql::exec(db, QStringLiteral("INSERT INTO %1 (%2) SELECT %2 FROM %3").arg(quoted(temp), list, quoted(table.name)));
        sql::exec(db, QStringLiteral("DROP TABLE %1").arg(quoted(table.name)));
        sql::exec(db, QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(quoted(temp), quoted(table.name)));
    }
    // Indexes and the unique key are made whether or not the table was rebuilt.
    createIndexes(db, table);
}

} // namespace

const TColumnDef *TTableDef::column(const QString &name) const
{
    // Matches without regard to case; null when no column has the name.
    for (const TColumnDef &c : columns)
        if (c.name.compare(name, Qt::CaseInsensitive) == 0)
            return &c;
    return nullptr;
}

QStringList TTableDef::columnNames() const
{
    QStringList names;
    for (const TColumnDef &c : columns)
        names << c.name;
    return names;
}

const QList<TTableDef> &TDatabaseSchema::tables()
{
    // A function-local static: built on the first call, once, even with several threads calling.
    static const QList<TTableDef> all = makeTables();
    return all;
}

const TTableDef &TDatabaseSchema::table(const QString &name)
{
    // Unlike column(), table names match case-sensitively.
    for (const TTableDef &t : tables())
        if (t.name == name)
            return t;
    throw EServerError(TServerErrorKind::Exception, QStringLiteral("Unknown table %1.").arg(name));
}

TIntegerRange TDatabaseSchema::integerRange(const QString &table, const QString &column)
{
    // UserProjects.Deleted is limited to 0..65535; every other integer column takes the qint32
    // range.
    if (table == QLatin1String("UserProjects") && column.compare(QLatin1String("Deleted"), Qt::CaseInsensitive) == 0)
        return {0, 65535};
    return {std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max()};
}

QStringList TDatabaseSchema::dataTables()
{
    QStringList names;
    for (const TTableDef &t : tables())
        if (t.name != QLatin1String("IdHighWater"))
            names << t.name;
    return names;
}

void TDatabaseSchema::upgrade(QSqlDatabase &db)
{
    // A file never stamped reads 0, SQLite's default user_version.
    const int current = sql::scalar(db, QStringLiteral("PRAGMA user_version")).toInt();
    // A file stamped by a newer schema is refused rather than changed.
    if (current > version)
        throw EServerError(TServerErrorKind::Failed,
                           QStringLiteral("The colour database was written by a newer version of this server."));
    if (current == version)
        return;
    std::optional<sql::TSecureDelete> secureDelete;
    // Only files before version 1 hold clear passwords; secure delete is on while they are taken
    // out.
    if (current < 1)
        secureDelete.emplace(db);
    // The version stamp commits with the changes, so a file is never marked upgraded without them.
    sql::TTransaction transaction(db);
    if (current < 1) {
        // Hashed later, off every client's way: see TPasswordUpgrade.
        const QList<TPasswordUpgrade::TEntry> clearPasswords = TPasswordUpgrade::takeClear(db);
        for (const TTableDef &table : tables())
            upgradeTable(db, table);
        TPasswordUpgrade::keepPending(db, clearPasswords);
    } else {
        // A file of version 1 lacks only the download keys.
        for (const TTableDef &table : tables())
            createUniqueKey(db, table);
    }
    sql::exec(db, QStringLiteral("PRAGMA user_version = %1").arg(version));
    transaction.commit();
    if (secureDelete)
        sql::exec(db, QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
}

void TDatabaseSchema::verify(QSqlDatabase &db)
{
    for (const TTableDef &table : tables()) {
        const QVariant type = sql::scalar(db, QStringLiteral("SELECT type FROM sqlite_master WHERE name = ?"), {table.name});
        // A missing name, or one that names a view or index, fails.
        if (type.toString() != QLatin1String("table"))
            throw EServerError(TServerErrorKind::Failed, QStringLiteral("The table %1 is missing.").arg(table.name));
        const QStringList existing = existingColumns(db, table.name);
        // Only missing columns fail; a file may hold extra ones.
        for (const TColumnDef &c : table.columns)
            if (!containsIgnoringCase(existing, c.name))
                throw EServerError(TServerErrorKind::Failed,
                                   QStringLiteral("The column %1 of table %2 is missing.").arg(c.name, table.name));
    }
}

} // namespace tw
