/*
 * Before each harmonies test, this fixture fills the service's local database with categories,
 * companies, their links, colour schemes and scheme details. It also reads one field of a dataset
 * as text, row by row. SetUp runs the base setup first, then marks the module for cleanup. Next it
 * turns two RGB triples into QOR codes held in blue and dark. Finally it inserts all rows in one
 * transaction, with those codes put in place of %1 and %2.
 */
#include "HarmoniesFixture.h"

#include "ColorManager.h"

namespace tw::test {

void HarmoniesTest::SetUp()
{
    DataModuleTest::SetUp();
    module->NeedsCleanup(); // the first session creates the database
    // The codes must exist before the SQL is built: .arg(blue, dark) puts blue into every '%1'
    // detail and dark into every '%2'. "Blank" keeps an empty code.
    TColorManager::RGBtoQOR(51, 102, 153, blue, true);
    TColorManager::RGBtoQOR(20, 20, 20, dark, true);
    // One BEGIN/COMMIT batch. The ' %1 ' detail and company 10's web text keep their surrounding
    // spaces as stored.
    serviceSql(QStringLiteral(
                   "BEGIN;"
                   "INSERT INTO CoreCats1 VALUES (10, 'Walls', '2024-01-01'), (2, 'Offices', '2024-01-01'), (3, 'Boats', '2024-01-01'),"
                   " (4, 'Nothing', '2024-01-01');"
                   "INSERT INTO Companies1 VALUES (10, 'Alder', '555', ' www.alder.example ', '2024-01-01'),"
                   " (11, 'Birch', NULL, NULL, '2024-01-01'), (12, 'Cedar', NULL, NULL, '2024-01-01');"
                   "INSERT INTO CoreLink1 VALUES (10, 10), (10, 11), (2, 10), (3, 12);"
                   "INSERT INTO ColorSchemes VALUES (500, 10, 'Calm', '', 2, 1, 0, '2024-01-01'),"
                   " (501, 10, 'Gone', '', 3, 1, 1, '2024-01-01'), (502, 10, 'Warm', '', 1, 1, NULL, '2024-01-01'),"
                   " (503, 12, 'Ghost', '', 1, 1, 1, '2024-01-01'), (504, 11, 'Bright', '', 1, 1, 0, '2024-01-01'),"
                   " (505, 11, 'Faded', '', 2, 1, 2, '2024-01-01');"
                   "INSERT INTO ColorSchemeDetails VALUES (5001, 500, 1, 2, '', ' %1 ', 'Sky', '2024-01-01'),"
                   " (5002, 500, 1, 1, '', '%2', 'Night', '2024-01-01'), (5003, 500, 1, 3, '', '', 'Blank', '2024-01-01'),"
                   " (5011, 501, 1, 1, '', '%1', 'Lost', '2024-01-01'), (5021, 502, 1, 1, '', '%2', 'Ember', '2024-01-01'),"
                   " (5041, 504, 1, 1, '', '%1', 'Sun', '2024-01-01');"
                   "COMMIT;")
                   .arg(blue, dark));
}

QStringList HarmoniesTest::column(const TClientDataSet &ds, const QString &field)
{
    QStringList values;
    const int f = ds.fieldIndex(field);
    // Reads by row index up to RecordCount; an empty dataset gives an empty list.
    for (int row = 0; row < ds.RecordCount(); ++row)
        values << ds.valueAt(row, f).toString();
    return values;
}

} // namespace tw::test
