/*
 * Tests the named data providers that a session serves: which ones exist, their field layouts,
 * nested datasets, required parameters, paging cursors and searches, and the texts of refused
 * calls. The fixture helpers read a cell by field name from a TDataPacket, unwrap a nested dataset
 * held in a cell, list one field across all rows, and run a search setup followed by a read of its
 * provider. records() from the base fixture fetches a provider, optionally with a row limit,
 * parameters and an end-of-data flag. Each refusal is an EServerError whose kind and message are
 * compared exactly.
 */
#include "ServerFixture.h"

#include "ServerError.h"
#include "WallClock.h"

#include <functional>

namespace {

using namespace tw;

class Providers : public test::SampleServerTest
{
protected:

    // The column is found by field name through fieldIndex, so the checks do not depend on column
    // order.
    static QVariant cell(const TDataPacket &p, int row, const char *field)
    {
        return p.rows.at(row).cells.at(p.fieldIndex(QLatin1String(field)));
    }
    // A Dataset cell holds a whole TDataPacket inside its QVariant.
    static TDataPacket nested(const TDataPacket &p, int row, const char *field)
    {
        return cell(p, row, field).value<TDataPacket>();
    }
    static QStringList names(const TDataPacket &p, const char *field)
    {
        QStringList list;
        for (int r = 0; r < p.rows.size(); ++r)
            list << cell(p, r, field).toString();
        return list;
    }
    // Taking a pointer to a member function lets one helper drive both SetupColorChartsSearch and
    // SetupHarmoniesSearch. Sorting makes the comparison ignore row order.
    QStringList search(void (TQORUniversalColorLib::*setup)(const QString &, const QString &), const QString &provider,
                       const QString &field, const QString &value)
    {
        ((*session).*setup)(field, value);
        QStringList found = names(records(*session, provider), "ColorName");
        found.sort();
        return found;
    }

};

TEST_F(Providers, ListsEveryProvider)
{
    // The list is compared in order, so a change in the order of providers also fails the test.
    EXPECT_EQ(session->GetProviderNames(),
              (QStringList{"pvUsers", "pvColorCharts", "pvColorCharts1", "pvCategories", "pvCompanies", "pvProducts",
                           "pvColors", "pvSearchColors", "pvSearchColorSchemeDetails"}));
}

// Field names in order, a nested dataset with its own fields in brackets.
TEST_F(Providers, EachProviderCarriesItsColumnsAndNesting)
{
    // Nesting is described only from the first row, so an empty packet shows its fields without
    // brackets. This is why the parameters below pick IDs that return rows.
    const std::function<QString(const TDataPacket &)> describe = [&](const TDataPacket &p) {
        QStringList parts;
        for (int c = 0; c < p.fields.size(); ++c) {
            QString part = p.fields.at(c).name;
            if (p.fields.at(c).type == TFieldType::Dataset && !p.rows.isEmpty())
                part += QLatin1Char('[') + describe(p.rows.at(0).cells.at(c).value<TDataPacket>()) + QLatin1Char(']');
            parts << part;
        }
        return parts.join(QLatin1Char(' '));
    };
    const QString colours = QStringLiteral("ColorID LineID HexValue QOR ColorName SortID Rating GamutWarning");
    const QString products = QStringLiteral("ProductID CompanyID ProductName LineID");
    const QMap<QString, QString> expected{
        {"pvUsers", "UserID Name Email Deleted "
                    "qryJobs[JobID UserID JobRefNo StartDate JobName Description ClientName Completed "
                    "qryJobColors[ColorID JobID ColorName Description ColorDate GoalQOR FormulaQOR Formula "
                    "OriginalFormula PigmentSetID]] "
                    "qryProjects[ProjectID ParentID UserID Name AllowGuestAccess Comments Deleted "
                    "qryUserColors[ColorID ProjectID Name QOR OriginalMaterialName IndustryID CreationDate "
                    "ModifiedDate]]"},
        {"pvColorCharts", "CategoryID Category qryCompanies[CompanyID CompanyName Phone URL qryProducts["
                              + products + " qryColors[" + colours + "]]]"},
        {"pvColorCharts1", "CategoryID Category ModifiedDate qryCompanies1[CompanyID CompanyName Phone URL ModifiedDate "
                           "qryColorSchemes[SchemeID CompanyID Description Comments SortOrder Downloadable Deleted "
                           "ModifiedDate qryColorSchemeDetails[DetailID SchemeID Downloadable SortOrder HexValue QOR "
                           "ColorName ModifiedDate]]]"},
        {"pvCategories", "CategoryID Category"},
        {"pvCompanies", "CompanyID CompanyName Phone URL CategoryID"},
        {"pvProducts", products},
        {"pvColors", colours},
        {"pvSearchColors", "ColorID QOR ColorName Rating ProductID LineID ProductName CompanyID CompanyName CategoryID "
                           "Category"},
        {"pvSearchColorSchemeDetails", "DetailID QOR ColorName SchemeID Description CompanyID CompanyName CategoryID "
                                       "Category"},
    };
    for (auto it = expected.begin(); it != expected.end(); ++it) {
        // Only these three providers need a parameter; each value is an ID that exists in the
        // sample data.
        const QMap<QString, QVariantMap> required{{"pvColors", {{QStringLiteral("LineID"), 1000}}},
                                                  {"pvCompanies", {{QStringLiteral("CategoryID"), 1}}},
                                                  {"pvProducts", {{QStringLiteral("CompanyID"), 10}}}};
        // For every other provider, value() returns an empty map, so no parameters are sent.
        const QVariantMap params = required.value(it.key());
        EXPECT_EQ(describe(records(*session, it.key(), -1, params)).toStdString(), it.value().toStdString())
            << it.key().toStdString();
    }
}

TEST_F(Providers, ColourChartsNestFourLevels)
{
    const TDataPacket charts = records(*session, QStringLiteral("pvColorCharts"));
    EXPECT_EQ(names(charts, "Category"), (QStringList{"Paint", "Tiles"}));
    // The first field is marked as the key field.
    EXPECT_TRUE(charts.fields.at(0).key);
    const TDataPacket paint = nested(charts, 0, "qryCompanies");
    EXPECT_EQ(names(paint, "CompanyName"), (QStringList{"Alder", "Birch"}));
    EXPECT_EQ(names(nested(charts, 1, "qryCompanies"), "CompanyName"), (QStringList{"Birch"}));
    const TDataPacket colours = nested(nested(paint, 0, "qryProducts"), 0, "qryColors");
    EXPECT_EQ(names(colours, "ColorName"), (QStringList{"Sienna", "White 100%"}));
    EXPECT_EQ(cell(colours, 1, "GamutWarning"), QVariant(true)); // stored as -1
    // Integers arrive as qint64, so the test compares with that type.
    EXPECT_EQ(cell(colours, 0, "Rating"), QVariant(qint64(3)));
    const TPacketField qor = colours.fields.at(colours.fieldIndex(QStringLiteral("QOR")));
    EXPECT_EQ(qor.type, TFieldType::Text);
    // QOR is described as text with a size of 50.
    EXPECT_EQ(qor.size, 50);
}

TEST_F(Providers, HarmonyTreeCarriesDatesAndFlags)
{
    const TDataPacket cats = records(*session, QStringLiteral("pvColorCharts1"));
    ASSERT_EQ(cats.rows.size(), 1);
    // wallClock turns the stored date into a QDateTime, which is compared here.
    EXPECT_EQ(cell(cats, 0, "ModifiedDate").toDateTime(), wallClock(QDate(2025, 1, 2), QTime(0, 0)));
    const TDataPacket schemes = nested(nested(cats, 0, "qryCompanies1"), 0, "qryColorSchemes");
    EXPECT_EQ(names(schemes, "Description"), (QStringList{"Autumn", "Gone"})); // the tree shows flagged ones too
    EXPECT_EQ(cell(schemes, 1, "Deleted"), QVariant(true));
    EXPECT_EQ(names(nested(schemes, 0, "qryColorSchemeDetails"), "ColorName"), (QStringList{"Rust", "Silver"}));
}

TEST_F(Providers, UsersCarryJobsAndProjectsWithTheirColours)
{
    const TDataPacket users = records(*session, QStringLiteral("pvUsers"));
    ASSERT_EQ(users.rows.size(), 1);
    const TDataPacket jobs = nested(users, 0, "qryJobs");
    EXPECT_EQ(cell(jobs, 0, "StartDate").toDateTime(), wallClock(QDate(2025, 5, 6), QTime(7, 8, 9)));
    EXPECT_EQ(names(nested(jobs, 0, "qryJobColors"), "ColorName"), (QStringList{"Wall"}));
    const TDataPacket projects = nested(users, 0, "qryProjects");
    // AllowGuestAccess arrives as a boolean.
    EXPECT_EQ(cell(projects, 0, "AllowGuestAccess"), QVariant(true));
    const TDataPacket colours = nested(projects, 0, "qryUserColors");
    EXPECT_EQ(names(colours, "Name"), (QStringList{"Wall"}));
    // A NULL date stays a null value.
    EXPECT_TRUE(cell(colours, 0, "ModifiedDate").isNull());
}

TEST_F(Providers, FlatProvidersForTheIndustryPalette)
{
    EXPECT_EQ(names(records(*session, QStringLiteral("pvCategories")), "Category"), (QStringList{"Paint", "Tiles"}));
    // Companies come by industry and products by company, as the palette's tree opens them.
    const TDataPacket paint = records(*session, QStringLiteral("pvCompanies"), -1, {{QStringLiteral("CategoryID"), 1}});
    EXPECT_EQ(names(paint, "CompanyName"), (QStringList{"Alder", "Birch"}));
    EXPECT_EQ(names(records(*session, QStringLiteral("pvCompanies"), -1, {{QStringLiteral("CategoryID"), 2}}),
                    "CompanyName"),
              (QStringList{"Birch"}));
    // CategoryID arrives as a qint64, like the other integers.
    EXPECT_EQ(cell(paint, 1, "CategoryID"), QVariant(qint64(1)));
    EXPECT_EQ(names(records(*session, QStringLiteral("pvProducts"), -1, {{QStringLiteral("CompanyID"), 11}}),
                    "ProductName"),
              (QStringList{"Birch Gloss"}));
    EXPECT_EQ(names(records(*session, QStringLiteral("pvColors"), -1, {{QStringLiteral("LineID"), 1001}}), "ColorName"),
              (QStringList{"Black_Tar"}));
}

TEST_F(Providers, RefusesUnknownProvidersAndParameters)
{
    const struct
    {
        const char *provider;
        QVariantMap params;
        int maxRows;
        const char *message;
    } cases[] = {
        {"pvNope", {}, -1, "There is no provider pvNope."},
        {"pvColors", {}, -1, "pvColors needs the parameter LineID."},
        {"pvCompanies", {}, -1, "pvCompanies needs the parameter CategoryID."},
        {"pvProducts", {{QStringLiteral("CompanyID"), QStringLiteral("10; DROP TABLE Products")}}, -1,
         "The parameter CompanyID must be an integer."},
        {"pvColors", {{QStringLiteral("LineID"), QStringLiteral("1 OR 1=1")}}, -1, "The parameter LineID must be an integer."},
        {"pvUsers", {{QStringLiteral("UserID"), 1}}, -1, "pvUsers takes no parameter UserID."},
        {"pvUsers", {}, -2, "maxRows must be -1 or more."},
    };
    for (const auto &c : cases) {
        try {
            session->GetRecords(QLatin1String(c.provider), c.params, c.maxRows);
            ADD_FAILURE() << c.message;
        } catch (const EServerError &e) {
            EXPECT_EQ(e.kind(), TServerErrorKind::InvalidArgs);
            EXPECT_EQ(e.message().toStdString(), c.message);
        }
    }
}

// A refusal quotes the start of what the client sent, never the whole of it: an answer
// echoing a huge argument would cost the bus and every other client as much again.
TEST_F(Providers, RefusalsQuoteOnlyTheStartOfAHugeArgument)
{
    // The huge value is 200000 characters.
    constexpr int huge = 200000;
    const QString p(huge, QLatin1Char('p'));
    // A quoted value is cut to 39 characters followed by an ellipsis, which makes 40 characters in
    // the message.
    const auto cut = [](char c) { return QString(39, QLatin1Char(c)) + QChar(0x2026); };
    const QString cut39 = cut('p');
    TDataPacket foreign;
    // The second field has a huge name that pvUsers does not have.
    foreign.fields = {{QStringLiteral("UserID"), TFieldType::Integer, 0, true},
                      {QString(huge, QLatin1Char('f')), TFieldType::Text, 0, false}};
    // A field whose type is a huge unknown name; the packet reader refuses it.
    QByteArray badType("\xA2\x66"
                       "fields\x81\x84\x61"
                       "F",
                       12);
    badType += "\x7A" + QByteArray(1, 0) + QByteArray(1, char((huge >> 16) & 0xFF)) + QByteArray(1, char((huge >> 8) & 0xFF))
        + QByteArray(1, char(huge & 0xFF)) + QByteArray(huge, 't') + QByteArray("\x00\xF4\x64rows\x80", 8);
    // The calls line up with the expected messages by index.
    const std::function<void()> calls[] = {
        [&] { session->GetRecords(p, {}, -1); },
        [&] { session->ApplyUpdates(p, QByteArray(), 25); },
        [&] { session->SetupColorChartsSearch(QString(huge, QLatin1Char('x')), QStringLiteral("a")); },
        [&] { session->SetupHarmoniesSearch(QString(huge, QLatin1Char('x')), QStringLiteral("a")); },
        [&] { session->GetRecords(QStringLiteral("pvUsers"), {{QString(huge, QLatin1Char('k')), 1}}, -1); },
        [&] { session->GetRecords(QStringLiteral("pvColors"), {{QStringLiteral("LineID"), QString(huge, QLatin1Char('1'))}}, -1); },
        [&] { session->ApplyUpdates(QStringLiteral("pvUsers"), foreign.toCbor(), 25); },
        [&] { session->ApplyUpdates(QStringLiteral("pvUsers"), badType, 25); },
    };
    const QString expected[] = {
        QStringLiteral("There is no provider %1.").arg(cut39),
        QStringLiteral("There is no provider %1.").arg(cut39),
        QStringLiteral("Cannot search by \"%1\": the search field is ColorName or QOR.").arg(cut('x')),
        QStringLiteral("Cannot search by \"%1\": the search field is ColorName or QOR.").arg(cut('x')),
        QStringLiteral("pvUsers takes no parameter %1.").arg(cut('k')),
        QStringLiteral("The parameter LineID must be an integer."),
        QStringLiteral("The field \"%1\" cannot be updated through pvUsers.").arg(cut('f')),
        QStringLiteral("Malformed data packet: field \"F\" has the unknown type \"%1\"").arg(cut('t')),
    };
    for (size_t i = 0; i < std::size(calls); ++i) {
        // The index is traced so that a failure names the call.
        SCOPED_TRACE(i);
        try {
            calls[i]();
            ADD_FAILURE() << "taken";
        } catch (const EServerError &e) {
            EXPECT_EQ(e.kind(), TServerErrorKind::InvalidArgs);
            EXPECT_EQ(e.message().toStdString(), expected[i].toStdString());
        }
    }
}

TEST_F(Providers, PagesThroughACursorPerProvider)
{
    // 22 more colours: 26 rows in all, with the one listed under two categories.
    for (int i = 0; i < 22; ++i)
        run(QStringLiteral("INSERT INTO Colors (ColorID, LineID, ColorName) VALUES (%1, 1000, 'C%1')").arg(1000 + i));
    // An empty value matches every colour.
    session->SetupColorChartsSearch(QStringLiteral("ColorName"), QString());
    QList<qsizetype> sizes;
    QList<bool> eofs;
    bool eof = false;
    while (!eof) {
        // With 10 rows per page, the flag becomes true on the page that reaches the end.
        sizes << records(*session, QStringLiteral("pvSearchColors"), 10, {}, &eof).rows.size();
        eofs << eof;
        // Another provider's reads do not disturb this cursor.
        records(*session, QStringLiteral("pvCategories"), 1);
    }
    // 26 rows come back as pages of 10, 10 and 6.
    EXPECT_EQ(sizes, (QList<qsizetype>{10, 10, 6}));
    EXPECT_EQ(eofs, (QList<bool>{false, false, true}));
    // After the end, the next read starts from the first row again: 30 rows are asked for, all 26
    // come back and the flag is set.
    EXPECT_EQ(records(*session, QStringLiteral("pvSearchColors"), 30, {}, &eof).rows.size(), 26); // starts again
    EXPECT_TRUE(eof);
    // A maxRows of 0 returns only the layout, which has the 11 fields of pvSearchColors.
    const TDataPacket meta = records(*session, QStringLiteral("pvSearchColors"), 0, {}, &eof);
    EXPECT_TRUE(meta.rows.isEmpty());
    EXPECT_EQ(meta.fields.size(), 11);
}

TEST_F(Providers, AnOpenPageDoesNotBlockWritesAfterAnotherSessionWrote)
{
    for (int i = 0; i < 30; ++i)
        run(QStringLiteral("INSERT INTO Colors (ColorID, LineID, ColorName) VALUES (%1, 1000, 'C%1')").arg(1000 + i));
    bool eof = false;
    // After this first page, the cursor stays open.
    EXPECT_EQ(records(*session, QStringLiteral("pvSearchColors"), 10, {}, &eof).rows.size(), 10);
    const auto other = connect();
    EXPECT_EQ(other->GetNextUserID(), 2);
    EXPECT_EQ(session->GetNextUserID(), 3);
    // This write by the session itself must not be blocked by its own open cursor, after another
    // session has written.
    session->SetUserPassword(1, QStringLiteral("pw"));
    int rest = 0;
    while (!eof)
        rest += int(records(*session, QStringLiteral("pvSearchColors"), 10, {}, &eof).rows.size());
    // There are 34 rows in all (30 inserted plus the sample's 4); 34 minus the 10 already read
    // leaves 24.
    EXPECT_EQ(rest, 24);
}

TEST_F(Providers, SearchesBindHostileValuesLiterally)
{
    const auto charts = &TQORUniversalColorLib::SetupColorChartsSearch;
    const QString pv = QStringLiteral("pvSearchColors");
    const struct
    {
        const char *field;
        const char *value;
        QStringList found;
    } cases[] = {
        {"ColorName", "", {"Black_Tar", "Black_Tar", "Sienna", "White 100%"}}, // Birch is in two categories
        {"ColorName", "%", {"White 100%"}},
        {"ColorName", "_", {"Black_Tar", "Black_Tar"}},
        {"ColorName", "k_t", {"Black_Tar", "Black_Tar"}},
        {"ColorName", "\\", {}},
        {"ColorName", "' OR 1=1 --", {}},
        {"colorname", "SIEN", {"Sienna"}},
        {"QOR", "bbbb", {"Sienna"}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(search(charts, pv, QLatin1String(c.field), QString::fromUtf8(c.value)), c.found) << c.value;

    const QString hpv = QStringLiteral("pvSearchColorSchemeDetails");
    EXPECT_EQ(search(&TQORUniversalColorLib::SetupHarmoniesSearch, hpv, QStringLiteral("ColorName"), QStringLiteral("Rust")),
              (QStringList{"Rust"})); // "Rust too" belongs to a deleted harmony

    // An unsupported column, an injected field name and an empty name are all refused with the
    // same message.
    for (const char *bad : {"HexValue", "ColorName; DROP TABLE Colors", ""}) {
        try {
            session->SetupColorChartsSearch(QLatin1String(bad), QString());
            ADD_FAILURE() << bad;
        } catch (const EServerError &e) {
            EXPECT_EQ(e.kind(), TServerErrorKind::InvalidArgs);
            EXPECT_EQ(e.message(),
                      QStringLiteral("Cannot search by \"%1\": the search field is ColorName or QOR.").arg(QLatin1String(bad)));
        }
    }
    // A refused field leaves the previous search in place.
    EXPECT_EQ(names(records(*session, pv), "ColorName"), (QStringList{"Sienna"}));
}

TEST_F(Providers, ClientSqlIsNotSupported)
{
    try {
        // Passing SQL text is refused as NotSupported, whatever the text holds.
        session->SetupColorCharts(QStringLiteral("select * from Users"));
        ADD_FAILURE();
    } catch (const EServerError &e) {
        EXPECT_EQ(e.kind(), TServerErrorKind::NotSupported);
        EXPECT_EQ(e.message(), QStringLiteral("SetupColorCharts is not supported: the server runs no SQL text from a client."));
    }
    // SetupColorSchemes also throws, whatever its two arguments are.
    EXPECT_THROW(session->SetupColorSchemes(QStringLiteral("x"), QStringLiteral("y")), EServerError);
}

} // namespace
