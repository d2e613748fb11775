/*
 * Tests TdmCCSchemes against a service database that SetUp seeds with two categories, two
 * companies, links between them, one product per company and three colours. The first test walks
 * the master-detail chain in order: SetChartsActive opens the industries, then OpenCompanies,
 * OpenProducts and OpenColors each read the current row of the level above. It also shows that
 * detail rows already fetched stay cached until RefreshCharts closes the chain. The second test
 * checks the calculated fields of colour rows. The connection must be connected before seeding,
 * and the module is built only after the rows exist.
 */
#include "DataModuleFixture.h"
#include "ColorManager.h"
#include "dmCCSchemes.h"
#include "ServiceConnectionFixture.h"

namespace {

using namespace tw;

class dmCCSchemesTest : public test::ServiceConnectionTest
{
protected:
    void SetUp() override
    {
        ServiceConnectionTest::SetUp();
        // If the base fixture failed fatally there is no usable connection, so seeding and
        // building the module are skipped.
        if (HasFatalFailure())
            return;
        connection->Connect(); // the service makes its database
        QString code;
        // Encodes RGB 51, 102, 153 into a colour code; the second test expects TColor 0x00996633,
        // which holds 0x33, 0x66 and 0x99 with the red byte lowest.
        TColorManager::RGBtoQOR(51, 102, 153, code, true);
        // Colour 1 stores the code padded with spaces, colour 2 has an empty code and a NULL gamut
        // value, and colour 3 has a code that does not decode.
        test::DataModuleTest::serviceSql(QStringLiteral("INSERT INTO CoreCats VALUES (1, 'Paint'), (2, 'Tiles');"
                              "INSERT INTO Companies VALUES (10, 'Alder', '555', 'alder.example'), (11, 'Birch', NULL, NULL);"
                              "INSERT INTO CoreLink VALUES (1, 10), (1, 11), (2, 11);"
                              "INSERT INTO Products VALUES (100, 10, 'Alder Matt', 1000), (101, 11, 'Birch Gloss', 1001);"
                              "INSERT INTO Colors VALUES (1, 1000, '', ' %1 ', 'Blue', 'S2', 6, 0),"
                              " (2, 1000, '', '', 'Blank', 'S1', NULL, 0), (3, 1001, '', 'XXXX', 'Bad', 'S1', 1, 0);")
                   .arg(code));
        // Built after seeding so that its datasets see these rows.
        module = std::make_unique<TdmCCSchemes>(*connection);
    }
    void TearDown() override
    {
        // The module was built on *connection, so it is destroyed before the base fixture tears
        // that connection down.
        module.reset();
        ServiceConnectionTest::TearDown();
    }
    // Reads one field of every row by row index through valueAt instead of moving the cursor; an
    // empty dataset gives an empty list.
    static QStringList column(TClientDataSet &ds, const QString &field)
    {
        QStringList values;
        for (int row = 0; row < ds.RecordCount(); ++row)
            values << ds.valueAt(row, ds.fieldIndex(field)).toString();
        return values;
    }

    std::unique_ptr<TdmCCSchemes> module;
};

TEST_F(dmCCSchemesTest, DetailsComeForEachMasterRowOnceAndStayUntilTheIndustriesReopen)
{
    module->SetChartsActive(true);
    EXPECT_EQ(column(module->cdsIndustries1, QStringLiteral("Category")), (QStringList{"Paint", "Tiles"}));
    // Activating the charts opens only the top level; companies wait for OpenCompanies.
    EXPECT_FALSE(module->cdsCompanies1.Active());

    ASSERT_TRUE(module->cdsIndustries1.Locate(QStringLiteral("CategoryID"), 1));
    module->OpenCompanies();
    // Category 1 is linked to companies 10 and 11.
    EXPECT_EQ(module->cdsCompanies1.RecordCount(), 2);
    ASSERT_TRUE(module->cdsIndustries1.Locate(QStringLiteral("CategoryID"), 2));
    module->OpenCompanies();
    // Category 2 is linked to company 11 alone.
    EXPECT_EQ(column(module->cdsCompanies1, QStringLiteral("CompanyName")), (QStringList{"Birch"}));

    // Rows already fetched are not asked for again.
    test::DataModuleTest::serviceSql(QStringLiteral("INSERT INTO Companies VALUES (12, 'Cedar', NULL, NULL); INSERT INTO CoreLink VALUES (1, 12);"));
    // Cedar is now linked to category 1, yet the count stays 2 because category 1's companies were
    // fetched before.
    ASSERT_TRUE(module->cdsIndustries1.Locate(QStringLiteral("CategoryID"), 1));
    module->OpenCompanies();
    EXPECT_EQ(module->cdsCompanies1.RecordCount(), 2);

    ASSERT_TRUE(module->cdsCompanies1.Locate(QStringLiteral("CompanyID"), 10));
    module->OpenProducts();
    // Company 10 owns product 100 only.
    EXPECT_EQ(column(module->cdsProducts, QStringLiteral("ProductName")), (QStringList{"Alder Matt"}));
    // The product's LineID is 1000 here, which selects colours 1 and 2.
    module->OpenColors(module->cdsProducts.value(QStringLiteral("LineID")).toLongLong());
    // Blank comes first although its ColorID is 2.
    EXPECT_EQ(column(module->cdsColors, QStringLiteral("ColorName")), (QStringList{"Blank", "Blue"}));

    // Closing the industries closes every detail; reopening fetches afresh.
    module->RefreshCharts();
    EXPECT_FALSE(module->cdsCompanies1.Active());
    EXPECT_FALSE(module->cdsProducts.Active());
    EXPECT_FALSE(module->cdsColors.Active());
    ASSERT_TRUE(module->cdsIndustries1.Locate(QStringLiteral("CategoryID"), 1));
    module->OpenCompanies();
    // After the reopen, Cedar is fetched along with Alder and Birch.
    EXPECT_EQ(module->cdsCompanies1.RecordCount(), 3);
}

TEST_F(dmCCSchemesTest, ColoursCarryTheirCalculatedFields)
{
    // Colours can be opened by line id directly, without the master levels being open.
    module->OpenColors(1000);
    TClientDataSet &colors = module->cdsColors;
    ASSERT_TRUE(colors.Locate(QStringLiteral("ColorID"), 1));
    EXPECT_EQ(colors.value(QStringLiteral("lclRating")).toInt(), 4);
    EXPECT_EQ(colors.value(QStringLiteral("TColor")).toInt(), 0x00996633);
    EXPECT_EQ(colors.value(QStringLiteral("IsInGammut")).toInt(), 6);
    ASSERT_TRUE(colors.Locate(QStringLiteral("ColorID"), 2));
    EXPECT_EQ(colors.value(QStringLiteral("lclRating")).toInt(), 0);
    EXPECT_TRUE(colors.isNull(QStringLiteral("TColor")));
    EXPECT_TRUE(colors.isNull(QStringLiteral("IsInGammut")));

    module->OpenColors(1001);
    ASSERT_EQ(colors.RecordCount(), 1);
    EXPECT_TRUE(colors.isNull(QStringLiteral("TColor"))); // "XXXX" does not decode
}

} // namespace
