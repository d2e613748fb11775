#pragma once

#include "ClientDataSet.h"
#include "DataModuleFixture.h"

#include <QString>
#include <QStringList>

namespace tw::test {

// The service's local database with harmonies, filled by the test:
// - "Walls" (10): Alder (10) with "Warm" (deleted NULL), "Calm" (deleted 0) and
//   "Gone" (deleted 1); Birch (11) with "Bright" and "Faded" (deleted 2).
// - "Offices" (2): Alder again (company 10 collides with industry 10).
// - "Boats" (3): Cedar (12), whose only harmony "Ghost" is deleted.
// - "Nothing" (4): no companies.
// "Calm" holds "Night" (dark), "Sky" (blue) and "Blank" (no code), in that order.
class HarmoniesTest : public DataModuleTest
{
protected:
    void SetUp() override;

    // The values of a field over the visible rows, in order.
    static QStringList column(const TClientDataSet &ds, const QString &field);

    QString blue;
    QString dark;
};

} // namespace tw::test
