/*
 * Tests TdmHarmoniesSchemes on the data of the harmonies fixture, where industries nest companies,
 * companies nest harmonies (colour schemes) and harmonies nest their colour details. SetUp builds
 * the module on the fixture's connection and activates it, so every test starts with the whole
 * hierarchy open. Moving the cursor on one level selects the rows shown on the levels below, so
 * locates must go from the top down. The tests cover nesting and closing, hiding deleted
 * harmonies, the TColor of details and the RunOnCurrentRecordOnly helper, which runs a command
 * while a dataset shows its current record alone.
 */
#include "ColorManager.h"
#include "CurrentRecordOnly.h"
#include "HarmoniesFixture.h"
#include "dmHarmoniesSchemes.h"

#include <stdexcept>

namespace {

using namespace tw;

class dmHarmoniesSchemesTest : public test::HarmoniesTest
{
protected:
    void SetUp() override
    {
        HarmoniesTest::SetUp();
        // Shares the fixture's connUCL, so it reads the fixture's data.
        schemes = std::make_unique<TdmHarmoniesSchemes>(module->connUCL);
        // Opens the industries and, with them, every nested level.
        schemes->SetSchemesActive(true);
    }
    void TearDown() override
    {
        schemes.reset();
        HarmoniesTest::TearDown();
    }
    // Moves to the harmony `scheme` of `company` in `industry`.
    void harmony(const QString &industry, const QString &company, const QString &scheme)
    {
        // The order matters: each Locate moves the master that decides which rows the next level
        // shows.
        ASSERT_TRUE(schemes->cdsIndustries.Locate(QStringLiteral("Category"), industry));
        ASSERT_TRUE(schemes->cdsCompanies.Locate(QStringLiteral("CompanyName"), company));
        ASSERT_TRUE(schemes->cdsColorSchemes.Locate(QStringLiteral("Description"), scheme));
    }

    std::unique_ptr<TdmHarmoniesSchemes> schemes;
};

TEST_F(dmHarmoniesSchemesTest, OnePacketHoldsTheWholeHierarchyInItsOrders)
{
    // Industries come back alphabetically, and "Nothing", which has no companies, is still listed.
    EXPECT_EQ(column(schemes->cdsIndustries, QStringLiteral("Category")),
              (QStringList{"Boats", "Nothing", "Offices", "Walls"}));
    ASSERT_TRUE(schemes->cdsIndustries.Locate(QStringLiteral("Category"), QStringLiteral("Walls")));
    EXPECT_EQ(column(schemes->cdsCompanies, QStringLiteral("CompanyName")), (QStringList{"Alder", "Birch"}));
    harmony(QStringLiteral("Walls"), QStringLiteral("Alder"), QStringLiteral("Calm"));
    // Night, Sky, Blank is not alphabetical; the details keep their own order.
    EXPECT_EQ(column(schemes->cdsColorSchemeDetails, QStringLiteral("ColorName")),
              (QStringList{"Night", "Sky", "Blank"}));

    // Closing the industries closes every nested level.
    schemes->SetSchemesActive(false);
    EXPECT_FALSE(schemes->cdsCompanies.Active());
    EXPECT_FALSE(schemes->cdsColorSchemes.Active());
    EXPECT_FALSE(schemes->cdsColorSchemeDetails.Active());
}

TEST_F(dmHarmoniesSchemesTest, AnyNonZeroDeletedHidesAHarmonyAndNullShowsIt)
{
    ASSERT_TRUE(schemes->cdsIndustries.Locate(QStringLiteral("Category"), QStringLiteral("Walls")));
    ASSERT_TRUE(schemes->cdsCompanies.Locate(QStringLiteral("CompanyName"), QStringLiteral("Alder")));
    // Alder's deleted harmony "Gone" is hidden, so a Locate on it fails.
    EXPECT_EQ(column(schemes->cdsColorSchemes, QStringLiteral("Description")), (QStringList{"Warm", "Calm"}));
    EXPECT_FALSE(schemes->cdsColorSchemes.Locate(QStringLiteral("Description"), QStringLiteral("Gone")));
    ASSERT_TRUE(schemes->cdsCompanies.Locate(QStringLiteral("CompanyName"), QStringLiteral("Birch")));
    EXPECT_EQ(column(schemes->cdsColorSchemes, QStringLiteral("Description")), (QStringList{"Bright"}));

    // An industry whose only company has nothing but a deleted harmony keeps its company.
    ASSERT_TRUE(schemes->cdsIndustries.Locate(QStringLiteral("Category"), QStringLiteral("Boats")));
    // Cedar stays listed even though its only harmony is hidden.
    EXPECT_EQ(column(schemes->cdsCompanies, QStringLiteral("CompanyName")), (QStringList{"Cedar"}));
    EXPECT_TRUE(schemes->cdsColorSchemes.IsEmpty());

    // Null, false and 0 count as not deleted; true and every non-zero integer, including -1, count
    // as deleted.
    for (const auto &[value, hidden] : std::initializer_list<std::pair<QVariant, bool>>{
             {QVariant(), false}, {QVariant(false), false}, {QVariant(0), false}, {QVariant(true), true},
             {QVariant(1), true}, {QVariant(2), true}, {QVariant(-1), true}})
        EXPECT_EQ(TdmHarmoniesSchemes::IsDeleted(value), hidden) << value.toString().toStdString();
}

TEST_F(dmHarmoniesSchemesTest, ADetailsColourIsItsTrimmedCodesAndNoneWithoutACode)
{
    harmony(QStringLiteral("Walls"), QStringLiteral("Alder"), QStringLiteral("Calm"));
    TClientDataSet &details = schemes->cdsColorSchemeDetails;
    ASSERT_TRUE(details.Locate(QStringLiteral("ColorName"), QStringLiteral("Sky")));
    // Sky's TColor is the fixture's blue code converted with QORtoTColor.
    EXPECT_EQ(details.value(QStringLiteral("TColor")).toInt(), TColorManager::QORtoTColor(blue, true).value());
    ASSERT_TRUE(details.Locate(QStringLiteral("ColorName"), QStringLiteral("Blank")));
    // Blank has no code, so its TColor stays null rather than taking a default colour.
    EXPECT_TRUE(details.isNull(QStringLiteral("TColor")));
}

// The command sees the current record alone; afterwards the rows, the filter and the
// controls are back, whether the command returns or throws.
TEST_F(dmHarmoniesSchemesTest, RunningOnTheCurrentRecordOnlyRestoresTheFilterAfterwards)
{
    harmony(QStringLiteral("Walls"), QStringLiteral("Alder"), QStringLiteral("Calm"));
    TClientDataSet &details = schemes->cdsColorSchemeDetails;
    // The same checks run once with a command that returns and once with one that throws, so the
    // restore must happen on both paths.
    for (const bool throws : {false, true}) {
        SCOPED_TRACE(throws ? "throws" : "returns");
        // Located again on each round so that every round starts on Sky.
        ASSERT_TRUE(details.Locate(QStringLiteral("ColorName"), QStringLiteral("Sky")));
        QStringList seen;
        bool disabled = false;
        // Records what the dataset shows and whether its controls are disabled while the command
        // runs.
        const auto command = [&] {
            seen = column(details, QStringLiteral("ColorName"));
            disabled = details.ControlsDisabled();
            if (throws)
                throw std::runtime_error("dialog failed");
        };
        // It returns true when the command ran; a throw passes through to the caller.
        if (throws)
            EXPECT_THROW(RunOnCurrentRecordOnly(details, QStringLiteral("DetailID"), command), std::runtime_error);
        else
            EXPECT_TRUE(RunOnCurrentRecordOnly(details, QStringLiteral("DetailID"), command));
        // During the command only the current record was visible.
        EXPECT_EQ(seen, QStringList{"Sky"});
        EXPECT_TRUE(disabled);
        // Afterwards the controls are enabled again, the filter is off and all three rows are
        // back, with the cursor still on Sky.
        EXPECT_FALSE(details.ControlsDisabled());
        EXPECT_FALSE(details.Filtered());
        EXPECT_EQ(column(details, QStringLiteral("ColorName")), (QStringList{"Night", "Sky", "Blank"}));
        EXPECT_EQ(details.value(QStringLiteral("ColorName")).toString(), QStringLiteral("Sky"));
    }

    // A dataset filtered before keeps its own filter.
    TClientDataSet &harmonies = schemes->cdsColorSchemes;
    ASSERT_TRUE(harmonies.Locate(QStringLiteral("Description"), QStringLiteral("Calm")));
    // The harmonies are already filtered to hide deleted rows; after a throw that filter must be
    // back and must show Warm and Calm again.
    EXPECT_THROW(RunOnCurrentRecordOnly(harmonies, QStringLiteral("SchemeID"),
                                        [&] {
                                            EXPECT_EQ(column(harmonies, QStringLiteral("Description")),
                                                      QStringList{"Calm"});
                                            throw std::runtime_error("dialog failed");
                                        }),
                 std::runtime_error);
    EXPECT_TRUE(harmonies.Filtered());
    EXPECT_EQ(column(harmonies, QStringLiteral("Description")), (QStringList{"Warm", "Calm"}));
}

TEST_F(dmHarmoniesSchemesTest, NothingRunsWithoutACurrentRecord)
{
    ASSERT_TRUE(schemes->cdsIndustries.Locate(QStringLiteral("Category"), QStringLiteral("Boats")));
    bool ran = false;
    // Boats' only company has no visible harmony, so there are no details and no current record,
    // and the command is not run.
    EXPECT_FALSE(RunOnCurrentRecordOnly(schemes->cdsColorSchemeDetails, QStringLiteral("DetailID"), [&] { ran = true; }));
    schemes->SetSchemesActive(false);
    // A closed dataset has no current record either.
    EXPECT_FALSE(RunOnCurrentRecordOnly(schemes->cdsColorSchemeDetails, QStringLiteral("DetailID"), [&] { ran = true; }));
    EXPECT_FALSE(ran);
}

} // namespace
