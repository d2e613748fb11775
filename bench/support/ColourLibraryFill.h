/*
 * Inserts a fixed data set into an existing SQLite colour database through a connection named
 * "fill", all in one transaction, and aborts the process on any failed open, insert or commit.
 * Rows go in parent-before-child order: categories, then companies with their category links, then
 * product lines with their colours, and then the harmony side in the same shape. After the commit,
 * a WAL checkpoint folds the journal into the file before the connection is closed and removed.
 */
#pragma once

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariantList>

#include <cstdio>
#include <cstdlib>

// The local colour database of the benchmarks: 10 categories, 100 companies, 1,000
// product lines of 100 colours (names "<word> <id>", words cycling through ten);
// 4 harmony categories, 40 companies, 2,000 harmonies of 5 colours.
namespace tw::bench {

inline const char *const colourWords[] = {"Red", "Teal", "Ochre", "Umber", "Slate",
                                          "Moss", "Rose", "Sand", "Ivory", "Plum"};

// Fills the service's database at `dbPath` (its schema already created).
inline void fillColourLibrary(const QString &dbPath)
{
    {
        // The name "fill" is shared by the connection added here and removed at the end; the inner
        // block ends db's life before that removal, since Qt expects no handle to a connection to
        // remain when it is removed.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("fill"));
        db.setDatabaseName(dbPath);
        if (!db.open() || !db.transaction()) {
            std::fprintf(stderr, "cannot fill %s\n", qPrintable(dbPath));
            std::abort();
        }
        // Prepares each statement afresh and binds values by position, so the order of v must
        // match the placeholders.
        const auto exec = [&](const QString &s, const QVariantList &v) {
            QSqlQuery q(db);
            q.prepare(s);
            for (int i = 0; i < v.size(); ++i)
                q.bindValue(i, v.at(i));
            if (!q.exec()) {
                std::fprintf(stderr, "fill failed: %s\n", qPrintable(s));
                std::abort();
            }
        };
        for (int c = 1; c <= 10; ++c)
            exec(QStringLiteral("INSERT INTO CoreCats VALUES (?, ?)"), {c, QStringLiteral("Category %1").arg(c)});
        for (int co = 1; co <= 100; ++co) {
            exec(QStringLiteral("INSERT INTO Companies VALUES (?, ?, '', '')"), {co, QStringLiteral("Maker %1").arg(co)});
            // Companies are dealt round the categories: company 23 goes to category (23 - 1) % 10
            // + 1 = 3, so each category gets ten.
            exec(QStringLiteral("INSERT INTO CoreLink VALUES (?, ?)"), {(co - 1) % 10 + 1, co});
        }
        int colourId = 1;
        for (int line = 1; line <= 1000; ++line) {
            exec(QStringLiteral("INSERT INTO Products VALUES (?, ?, ?, ?)"),
                 {line, (line - 1) % 100 + 1, QStringLiteral("Line %1").arg(line), line});
            // Colour 7 gets code "Q0007-AAAA-BBBB" (padded to four digits) and name
            // colourWords[7], "Sand 7"; colour 10 wraps to index 0, "Red 10".
            for (int i = 0; i < 100; ++i, ++colourId)
                exec(QStringLiteral("INSERT INTO Colors VALUES (?, ?, '#808080', ?, ?, '', 3, 0)"),
                     {colourId, line, QStringLiteral("Q%1-AAAA-BBBB").arg(colourId, 4, 10, QLatin1Char('0')),
                      QStringLiteral("%1 %2").arg(QLatin1String(colourWords[colourId % 10])).arg(colourId)});
        }
        for (int c = 1; c <= 4; ++c)
            exec(QStringLiteral("INSERT INTO CoreCats1 VALUES (?, ?, '2025-01-01')"), {c, QStringLiteral("Set %1").arg(c)});
        for (int co = 1; co <= 40; ++co) {
            exec(QStringLiteral("INSERT INTO Companies1 VALUES (?, ?, '', '', '2025-01-01')"),
                 {co, QStringLiteral("House %1").arg(co)});
            exec(QStringLiteral("INSERT INTO CoreLink1 VALUES (?, ?)"), {(co - 1) % 4 + 1, co});
        }
        int detailId = 1;
        for (int h = 1; h <= 2000; ++h) {
            exec(QStringLiteral("INSERT INTO ColorSchemes VALUES (?, ?, ?, 'a harmony', ?, 1, 0, '2025-01-01')"),
                 {h, (h - 1) % 40 + 1, QStringLiteral("Harmony %1").arg(h), h});
            for (int i = 0; i < 5; ++i, ++detailId)
                exec(QStringLiteral("INSERT INTO ColorSchemeDetails VALUES (?, ?, 1, ?, '#404040', ?, ?, '2025-01-01')"),
                     {detailId, h, i, QStringLiteral("H%1-CCCC-DDDD").arg(detailId),
                      QStringLiteral("%1 %2").arg(QLatin1String(colourWords[detailId % 10])).arg(detailId)});
        }
        if (!db.commit())
            std::abort();
        // Truncating the write-ahead log after the commit leaves every row in the database file
        // itself.
        QSqlQuery(db).exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("fill"));
}

} // namespace tw::bench
