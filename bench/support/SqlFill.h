#pragma once

#include "ColorManager.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <cstdio>
#include <cstdlib>
#include <initializer_list>

// A benchmark fixture's rows written into a database file in one transaction; any
// failure ends the program. Queries made from it must go before it does.
namespace tw::bench {

class TSqlFill
{
public:
    explicit TSqlFill(const QString &dbPath)
    {
        m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("fill"));
        m_db.setDatabaseName(dbPath);
        check(m_db.open() && m_db.transaction(), "fill: open");
    }
    ~TSqlFill()
    {
        m_db.close();
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("fill"));
    }
    TSqlFill(const TSqlFill &) = delete;
    TSqlFill &operator=(const TSqlFill &) = delete;

    QSqlQuery prepared(const char *sql)
    {
        QSqlQuery q(m_db);
        check(q.prepare(QLatin1String(sql)), sql);
        return q;
    }
    static void run(QSqlQuery &q, std::initializer_list<QVariant> values)
    {
        int i = 0;
        for (const QVariant &v : values)
            q.bindValue(i++, v);
        check(q.exec(), "fill: insert");
    }
    // Commits and folds the journal into the file, so the service reads it whole.
    void commit()
    {
        check(m_db.commit(), "fill: commit");
        QSqlQuery(m_db).exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    }

private:
    static void check(bool ok, const char *what)
    {
        if (!ok) {
            std::fprintf(stderr, "cannot fill the benchmark's database: %s\n", what);
            std::abort();
        }
    }

    QSqlDatabase m_db;
};

// 256 real QOR codes, so that every row's colour is derived as in use.
inline QStringList sampleQorCodes()
{
    QStringList codes;
    for (int i = 0; i < 256; ++i) {
        QString code;
        TColorManager::RGBtoQOR(i, (i * 7) % 256, 255 - i, code, true);
        codes << code;
    }
    return codes;
}

} // namespace tw::bench
