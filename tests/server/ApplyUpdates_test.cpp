/*
 * Drives the session's ApplyUpdates with deltas built in the test. Each delta is a users packet
 * that nests each user's projects, which in turn nest each project's colours; every row is tagged
 * inserted, modified, deleted or unmodified. The session applies the delta through a named
 * provider and returns an error count plus a CBOR packet with one row per failure: table, key,
 * message and query level. The helpers decode that packet and read the database back with scalar
 * queries. The tests cover link fields taken from master rows, unassigned cells, the maxErrors
 * threshold, integer ranges, size and row bounds, refused fields and providers, and the
 * per-harmony colour limit.
 */
#include "ServerFixture.h"

#include "ServerError.h"

namespace {

using namespace tw;

// Builds a field description. The arguments are ordered name, type, key, size, but the brace
// initialiser fills name, type, size, key. Size defaults to 0 for fields with no length.
TPacketField f(const char *name, TFieldType type, bool key = false, int size = 0)
{
    return {QLatin1String(name), type, size, key};
}

// Field lists for the three query levels. The first field of each list is its key, and each parent
// carries its child level as a Dataset field (qryProjects, qryUserColors).
const QList<TPacketField> colourFields{f("ColorID", TFieldType::Integer, true), f("ProjectID", TFieldType::Integer),
                                       f("Name", TFieldType::Text, false, 50), f("QOR", TFieldType::Text, false, 15)};
const QList<TPacketField> projectFields{f("ProjectID", TFieldType::Integer, true), f("UserID", TFieldType::Integer),
                                        f("Name", TFieldType::Text, false, 50), f("Deleted", TFieldType::Integer),
                                        f("qryUserColors", TFieldType::Dataset)};
const QList<TPacketField> userFields{f("UserID", TFieldType::Integer, true), f("Name", TFieldType::Text, false, 50),
                                     f("Deleted", TFieldType::Integer), f("qryProjects", TFieldType::Dataset)};

// Wraps fields and rows into a TDataPacket held in a QVariant, the form a Dataset cell takes
// inside a parent row.
QVariant packet(const QList<TPacketField> &fields, const QList<TPacketRow> &rows)
{
    TDataPacket p;
    p.fields = fields;
    p.rows = rows;
    return QVariant::fromValue(p);
}

// Every delta here is rooted at the users level and serialised to CBOR, as a client sends it.
QByteArray delta(const QList<TPacketRow> &users)
{
    return packet(userFields, users).value<TDataPacket>().toCbor();
}

// U marks a cell that was never assigned, so its column keeps its stored value. N is an ordinary
// null QVariant.
const QVariant U = TDataPacket::unassigned();
const QVariant N;
constexpr auto Ins = TRowStatus::Inserted;
constexpr auto Mod = TRowStatus::Modified;
constexpr auto Del = TRowStatus::Deleted;
constexpr auto Keep = TRowStatus::Unmodified;

class ApplyUpdates : public test::SampleServerTest
{
protected:
    // Decodes the error packet and formats each failure as "table key: message" from its first
    // three cells. The order of the list follows the order of the error rows.
    QStringList errorMessages(const TUpdateResult &r)
    {
        QStringList list;
        for (const TPacketRow &row : TDataPacket::fromCbor(r.errors).rows)
            list << QStringLiteral("%1 %2: %3").arg(row.cells.at(0).toString(), row.cells.at(1).toString(),
                                                   row.cells.at(2).toString());
        return list;
    }
    // The query level of each failure, so that a client finds the row among its nested datasets.
    QStringList errorLevels(const TUpdateResult &r)
    {
        QStringList list;
        for (const TPacketRow &row : TDataPacket::fromCbor(r.errors).rows)
            list << row.cells.at(3).toString();
        return list;
    }
    // Row count of a whole table, read with plain SQL through the fixture's scalar.
    int count(const char *table)
    {
        return scalar(QStringLiteral("SELECT count(*) FROM %1").arg(QLatin1String(table))).toInt();
    }

};

TEST_F(ApplyUpdates, InsertsChangesAndDeletesAcrossThreeLevels)
{
    // User 2 is new, with new project 5 and new colour 50. User 1 is unchanged, but its project 4
    // is renamed and its colour 40 deleted. Project 5's UserID is unassigned and colour 50's
    // ProjectID is null, so both must be filled from their master rows.
    const QByteArray d = delta({
        {Ins, {qint64(2), QStringLiteral("Bea"), qint64(0),
               packet(projectFields,
                      {{Ins, {qint64(5), U, QStringLiteral("Hall"), qint64(0),
                              packet(colourFields, {{Ins, {qint64(50), N, QStringLiteral("Door"), QStringLiteral("Q")}}})}}})}},
        {Keep, {qint64(1), QStringLiteral("Ann"), qint64(0),
                packet(projectFields,
                       {{Mod, {qint64(4), U, QStringLiteral("Kitchen 2"), U,
                               packet(colourFields, {{Del, {qint64(40), N, N, N}}})}}})}},
    });
    // The last argument is maxErrors; 0 tolerates no failure.
    const TUpdateResult r = session->ApplyUpdates(QStringLiteral("pvUsers"), d, 0);
    EXPECT_EQ(r.errorCount, 0) << errorMessages(r).join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(scalar(QStringLiteral("SELECT Name FROM Users WHERE UserID = 2")).toString(), QStringLiteral("Bea"));
    // Link fields come from the master row.
    EXPECT_EQ(scalar(QStringLiteral("SELECT UserID FROM UserProjects WHERE ProjectID = 5")).toInt(), 2);
    EXPECT_EQ(scalar(QStringLiteral("SELECT ProjectID FROM UserColors WHERE ColorID = 50")).toInt(), 5);
    EXPECT_EQ(scalar(QStringLiteral("SELECT Name || Deleted FROM UserProjects WHERE ProjectID = 4")).toString(),
              QStringLiteral("Kitchen 20")); // unassigned Deleted kept its value
    // With colour 40 deleted and 50 added, the table holds one colour.
    EXPECT_EQ(count("UserColors"), 1);
}

TEST_F(ApplyUpdates, FailedRowsAreReportedAndTheRestCommitsWithinMaxErrors)
{
    // Rows meant to fail for different reasons: a 51-character name over the limit of 50, which
    // also sinks its nested project 6; a modify of missing user 77; an insert of existing key 1;
    // and project 4 claiming user 9 while sitting under user 1. The modify of user 1 to Anne is
    // the one row that can succeed.
    const QByteArray d = delta({
        {Ins, {qint64(3), QString(51, QLatin1Char('n')), qint64(0),
               packet(projectFields, {{Ins, {qint64(6), U, QStringLiteral("Orphan"), qint64(0), N}}})}},
        {Mod, {qint64(77), QStringLiteral("Nobody"), U, N}},
        {Ins, {qint64(1), QStringLiteral("Duplicate"), qint64(0), N}},
        {Mod, {qint64(1), QStringLiteral("Anne"), U, N}},
        {Keep, {qint64(1), U, U,
                packet(projectFields, {{Mod, {qint64(4), qint64(9), QStringLiteral("Moved"), U, N}}})}},
    });
    // Failures are listed in apply order, with a nested project reported right after its user.
    const QStringList expected{
        "Users 3: The value of Name is longer than 50 characters.",
        "UserProjects 6: The master record was not applied.",
        "Users 77: Record not found or changed by another user",
        "Users 1: UNIQUE constraint failed: Users.UserID",
        "UserProjects 4: The record does not belong to its master record.",
    };
    // One error more than allowed: nothing stays.
    TUpdateResult r = session->ApplyUpdates(QStringLiteral("pvUsers"), d, 4);
    // With maxErrors 4, five failures roll back the whole delta, so user 1 is still Ann.
    EXPECT_EQ(r.errorCount, 5);
    EXPECT_EQ(errorMessages(r), expected);
    EXPECT_EQ(errorLevels(r), QStringList({"qryUsers", "qryProjects", "qryUsers", "qryUsers", "qryProjects"}));
    EXPECT_EQ(scalar(QStringLiteral("SELECT Name FROM Users WHERE UserID = 1")).toString(), QStringLiteral("Ann"));

    // The same delta with maxErrors 5 commits its one good row. User 1 becomes Anne, and the
    // failed inserts leave one user and one project.
    r = session->ApplyUpdates(QStringLiteral("pvUsers"), d, 5);
    EXPECT_EQ(r.errorCount, 5);
    EXPECT_EQ(scalar(QStringLiteral("SELECT Name FROM Users WHERE UserID = 1")).toString(), QStringLiteral("Anne"));
    EXPECT_EQ(count("Users"), 1);
    EXPECT_EQ(count("UserProjects"), 1);

    r = session->ApplyUpdates(QStringLiteral("pvUsers"), delta({{Mod, {qint64(88), U, U, N}}}), -1);
    EXPECT_EQ(r.errorCount, 1); // -1 allows any number
}

TEST_F(ApplyUpdates, IntegersOutsideTheirColumnAreRefusedLikeOverlongTexts)
{
    // 2^40 = 1099511627776, far above the 32-bit range the UserID column accepts.
    const qint64 big = qint64(1) << 40;
    // Users' Deleted takes 32-bit values and projects' Deleted 0 to 65535. Each bound is tried
    // just outside and just inside: -2147483649 fails and -2147483648 passes; 65536 and -1 fail
    // and 65535 passes.
    const QByteArray d = delta({
        {Ins, {big, QStringLiteral("Huge"), qint64(0), N}},
        {Ins, {qint64(2), QStringLiteral("Flagged"), qint64(1) << 62, N}},
        {Ins, {qint64(3), QStringLiteral("Below"), qint64(-2147483649), N}},
        {Keep, {qint64(1), U, U,
                packet(projectFields, {{Mod, {qint64(4), U, U, qint64(-70000), N}},
                                       {Ins, {qint64(5), U, QStringLiteral("Word"), qint64(65536), N}},
                                       {Ins, {qint64(6), U, QStringLiteral("Edge"), qint64(65535), N}},
                                       {Ins, {qint64(7), U, QStringLiteral("Low"), qint64(-1), N}}})}},
        {Ins, {qint64(8), QStringLiteral("Lowest"), qint64(-2147483648), N}},
    });
    // maxErrors 25 is well above the six failures, so the rows within range commit.
    const TUpdateResult r = session->ApplyUpdates(QStringLiteral("pvUsers"), d, 25);
    EXPECT_EQ(errorMessages(r), (QStringList{
                                    "Users 1099511627776: The value of UserID must be a whole number from -2147483648 to 2147483647.",
                                    "Users 2: The value of Deleted must be a whole number from -2147483648 to 2147483647.",
                                    "Users 3: The value of Deleted must be a whole number from -2147483648 to 2147483647.",
                                    "UserProjects 4: The value of Deleted must be a whole number from 0 to 65535.",
                                    "UserProjects 5: The value of Deleted must be a whole number from 0 to 65535.",
                                    "UserProjects 7: The value of Deleted must be a whole number from 0 to 65535.",
                                }));
    EXPECT_EQ(r.errorCount, 6);
    // The rows within range were stored; the ids of every table are still there to hand out.
    EXPECT_EQ(scalar(QStringLiteral("SELECT group_concat(UserID) FROM Users")).toString(), QStringLiteral("1,8"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT group_concat(ProjectID || ':' || Deleted) FROM UserProjects")).toString(),
              QStringLiteral("4:0,6:65535"));
    // The next ids follow the largest stored ids, 8 and 6. The refused 2^40 user id did not
    // advance the user counter.
    EXPECT_EQ(session->GetNextUserID(), 9);
    EXPECT_EQ(session->GetNextProjectID(), 7);
}

TEST_F(ApplyUpdates, TheErrorPacketIsBoundedAndAHugeDeltaRefused)
{
    // Rows that do not exist fail one by one; applying stops past maxErrors.
    QList<TPacketRow> missing;
    // Ids from 1000 on are not in the sample data, so every one of these modifies fails.
    for (qint64 id = 1000; id < 1000 + TQORUniversalColorLib::maxDeltaRows; ++id)
        missing.append({Mod, {id, QStringLiteral("Nobody"), U, N}});
    const QByteArray d = delta(missing);
    TUpdateResult r = session->ApplyUpdates(QStringLiteral("pvUsers"), d, 25);
    // maxErrors 25 tolerates 25 failures and the 26th stops the apply. Ids 1000 to 1025 are
    // reported, none after, and the last error row's key is 1025.
    EXPECT_EQ(r.errorCount, 26);
    const TDataPacket errors = TDataPacket::fromCbor(r.errors);
    ASSERT_EQ(errors.rows.size(), 26);
    EXPECT_EQ(errors.rows.last().cells.at(1).toLongLong(), 1025);

    // Any number allowed: every failure is counted and kept, up to the most rows a delta holds.
    missing.removeLast();
    // Dropping the last missing row and adding a modify of user 1 keeps the delta at exactly
    // maxDeltaRows rows, all but one of which fail.
    missing.append({Mod, {qint64(1), QStringLiteral("Anne"), U, N}});
    r = session->ApplyUpdates(QStringLiteral("pvUsers"), delta(missing), -1);
    EXPECT_EQ(r.errorCount, TQORUniversalColorLib::maxDeltaRows - 1);
    EXPECT_EQ(TDataPacket::fromCbor(r.errors).rows.size(), TQORUniversalColorLib::maxDeltaRows - 1);
    EXPECT_EQ(scalar(QStringLiteral("SELECT Name FROM Users WHERE UserID = 1")).toString(), QStringLiteral("Anne"));

    try {
        // One byte over 16 MiB (16 × 1024 × 1024 = 16777216) is refused on size alone. It raises
        // an exception rather than producing an error row.
        session->ApplyUpdates(QStringLiteral("pvUsers"), QByteArray(16 * 1024 * 1024 + 1, '\0'), 25);
        ADD_FAILURE() << "accepted";
    } catch (const EServerError &e) {
        EXPECT_EQ(e.kind(), TServerErrorKind::InvalidArgs);
        EXPECT_EQ(e.message(), QStringLiteral("The changes are too large: 16777217 bytes, at most 16777216 at a time. "
                                              "Send them in parts."));
    }
}

// More rows than one call takes, counted over every level and whether the lists announce
// their length or not, are refused with nothing applied; so are fields the provider does
// not have, before a row of the delta is read.
TEST_F(ApplyUpdates, DeltasOfTooManyRowsOrForeignFieldsAreRefusedBeforeTheirRowsAreRead)
{
    // Builds count inserted users from id 5000 on, with no nested dataset.
    const auto insertedUsers = [](qsizetype count) {
        QList<TPacketRow> rows;
        for (qsizetype i = 0; i < count; ++i)
            rows.append({Ins, {qint64(5000 + i), QStringLiteral("user %1").arg(i), qint64(0), N}});
        return rows;
    };
    // One user holding projects in its nested dataset: the rows of both levels count.
    QList<TPacketRow> projects;
    // maxDeltaRows projects under one user give one row over the bound once the user row is
    // counted too.
    for (qint64 id = 0; id < TQORUniversalColorLib::maxDeltaRows; ++id)
        projects.append({Ins, {9000 + id, qint64(4999), QStringLiteral("p"), qint64(0), N}});
    // The same rows with a list of unannounced length (an indefinite CBOR array).
    QByteArray unannounced = delta(insertedUsers(TQORUniversalColorLib::maxDeltaRows + 1));
    // Offset just past the text "rows", where the header of the rows array begins.
    const qsizetype rowsAt = unannounced.indexOf("rows") + 4;
    ASSERT_EQ(quint8(unannounced.at(rowsAt)), 0x99); // an array of a 16-bit length
    // Removes the 0x99 header and its two length bytes, and puts 0x9F, the CBOR start of an
    // indefinite-length array, in their place.
    unannounced.remove(rowsAt, 3);
    unannounced.insert(rowsAt, char(0x9F));
    // Inserts 0xFF, the CBOR break that closes an indefinite array, one byte before the first
    // occurrence of the text "status".
    unannounced.insert(unannounced.indexOf("status") - 1, char(0xFF));
    const QString tooMany = QStringLiteral("The changes hold more than 10000 rows, at most 10000 at a time. "
                                           "Send them in parts.");
    struct Case
    {
        const char *what;
        QByteArray delta;
        QString message;
    };
    QList<TPacketField> foreign;
    // 1024 integer fields, F0000 to F1023, that pvUsers does not have, with one inserted row of
    // nulls. The message names only the first field.
    for (int i = 0; i < 1024; ++i)
        foreign.append(f(qPrintable(QStringLiteral("F%1").arg(i, 4, 10, QLatin1Char('0'))), TFieldType::Integer));
    TDataPacket foreignRows;
    foreignRows.fields = foreign;
    foreignRows.rows.append({Ins, QVariantList(1024)});
    const Case cases[] = {
        {"one row more than the bound", delta(insertedUsers(TQORUniversalColorLib::maxDeltaRows + 1)), tooMany},
        {"rows of two levels", delta({{Ins, {qint64(4999), QStringLiteral("u"), qint64(0), packet(projectFields, projects)}}}),
         tooMany},
        {"rows in a list of unannounced length", unannounced, tooMany},
        {"fields the provider does not have", foreignRows.toCbor(),
         QStringLiteral("The field \"F0000\" cannot be updated through pvUsers.")},
    };
    // Every case must be refused as InvalidArgs with nothing applied, so no user with an id from
    // 4999 on may appear.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        try {
            session->ApplyUpdates(QStringLiteral("pvUsers"), c.delta, -1);
            ADD_FAILURE() << "accepted";
        } catch (const EServerError &e) {
            EXPECT_EQ(e.kind(), TServerErrorKind::InvalidArgs);
            EXPECT_EQ(e.message(), c.message);
        }
        EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM Users WHERE UserID >= 4999")).toInt(), 0);
    }
    // At the bound the delta is applied whole.
    const TUpdateResult r =
        session->ApplyUpdates(QStringLiteral("pvUsers"), delta(insertedUsers(TQORUniversalColorLib::maxDeltaRows)), -1);
    EXPECT_EQ(r.errorCount, 0);
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM Users WHERE UserID >= 5000")).toInt(),
              TQORUniversalColorLib::maxDeltaRows);
}

TEST_F(ApplyUpdates, RefusesColumnsProvidersAndMalformedDeltas)
{
    // Each packet breaks one rule: a password-hash column, a known column declared with another
    // type, a delta without its key, or an unknown column inside a nested level.
    TDataPacket pwd;
    pwd.fields = {f("UserID", TFieldType::Integer, true), f("PwdHash", TFieldType::Text)};
    pwd.rows = {{Mod, {qint64(1), QStringLiteral("$y$j9T$known")}}};
    TDataPacket retyped;
    retyped.fields = {f("UserID", TFieldType::Integer, true), f("Name", TFieldType::Integer)};
    TDataPacket keyless;
    keyless.fields = {f("Name", TFieldType::Text)};
    keyless.rows = {{Mod, {QStringLiteral("x")}}};
    TDataPacket nestedBad;
    nestedBad.fields = {f("UserID", TFieldType::Integer, true), f("qryProjects", TFieldType::Dataset)};
    TDataPacket proj;
    proj.fields = {f("ProjectID", TFieldType::Integer, true), f("Pwd", TFieldType::Text)};
    nestedBad.rows = {{Keep, {qint64(1), QVariant::fromValue(proj)}}};

    // Each case gives the provider, the delta, the error kind and the exact message. The single
    // byte 0xa0 is an empty CBOR map, a packet with neither fields nor rows. pvColors and
    // pvSearchColors are refused as read-only even though pwd's field would also be refused.
    const struct
    {
        const char *provider;
        QByteArray delta;
        TServerErrorKind kind;
        const char *message;
    } cases[] = {
        {"pvUsers", pwd.toCbor(), TServerErrorKind::InvalidArgs, "The field \"PwdHash\" cannot be updated through pvUsers."},
        {"pvUsers", retyped.toCbor(), TServerErrorKind::InvalidArgs, "The field \"Name\" cannot be updated through pvUsers."},
        {"pvUsers", keyless.toCbor(), TServerErrorKind::InvalidArgs, "The changes of qryUsers do not carry its key."},
        {"pvUsers", nestedBad.toCbor(), TServerErrorKind::InvalidArgs, "The field \"Pwd\" cannot be updated through pvUsers."},
        {"pvUsers", QByteArray("\xa0", 1), TServerErrorKind::InvalidArgs, "Malformed data packet: fields or rows missing"},
        {"pvColors", pwd.toCbor(), TServerErrorKind::NotSupported, "The provider pvColors is read-only."},
        {"pvSearchColors", pwd.toCbor(), TServerErrorKind::NotSupported, "The provider pvSearchColors is read-only."},
        {"Users", pwd.toCbor(), TServerErrorKind::InvalidArgs, "There is no provider Users."},
    };
    for (const auto &c : cases) {
        try {
            session->ApplyUpdates(QLatin1String(c.provider), c.delta, 25);
            ADD_FAILURE() << c.message;
        } catch (const EServerError &e) {
            EXPECT_EQ(e.kind(), c.kind) << c.message;
            EXPECT_EQ(e.message().toStdString(), c.message);
        }
    }
    // None of the refused deltas wrote a password hash.
    EXPECT_TRUE(scalar(QStringLiteral("SELECT PwdHash FROM Users WHERE UserID = 1")).isNull());
}

// Two clients that each see room in the harmony cannot fill it past five between them.
TEST_F(ApplyUpdates, AHarmonyHoldsFiveColoursWhateverEachClientCounted)
{
    // Wraps colour rows under user 1 and its project 4, both unchanged, so only the colour level
    // changes.
    const auto colours = [](const QList<TPacketRow> &rows) {
        return delta({{Keep, {qint64(1), U, U,
                              packet(projectFields, {{Keep, {qint64(4), U, U, U, packet(colourFields, rows)}}})}}});
    };
    // A colour row with a null ProjectID, which is filled from project 4 as the master.
    const auto colour = [](TRowStatus status, qint64 id, const char *name) {
        return TPacketRow{status, {id, N, QLatin1String(name), QStringLiteral("Q")}};
    };
    // The other client fills the harmony up to four.
    const auto other = connect();
    TUpdateResult r = other->ApplyUpdates(
        QStringLiteral("pvUsers"), colours({colour(Ins, 41, "b"), colour(Ins, 42, "c"), colour(Ins, 43, "d")}), 25);
    ASSERT_EQ(r.errorCount, 0) << errorMessages(r).join(QLatin1Char('\n')).toStdString();

    // This one still counts one and adds three: the fifth goes in, the others come back.
    r = session->ApplyUpdates(QStringLiteral("pvUsers"),
                              colours({colour(Ins, 44, "e"), colour(Ins, 45, "f"), colour(Ins, 46, "g")}), 25);
    // The harmony already holds Wall plus b, c and d from the other client, so e becomes the fifth
    // colour. f and g each fail with the limit message at the colour level.
    EXPECT_EQ(r.errorCount, 2);
    const QString full = QStringLiteral("You have reached the maximum number of colors for this harmony.");
    EXPECT_EQ(errorMessages(r), (QStringList{QStringLiteral("UserColors 45: ") + full,
                                             QStringLiteral("UserColors 46: ") + full}));
    EXPECT_EQ(errorLevels(r), (QStringList{"qryUserColors", "qryUserColors"}));
    // Names sorted and joined without a separator: Wall, b, c, d, e.
    EXPECT_EQ(scalar(QStringLiteral("SELECT group_concat(Name, '') FROM (SELECT Name FROM UserColors "
                                    "WHERE ProjectID = 4 ORDER BY Name)"))
                  .toString(),
              QStringLiteral("Wallbcde"));

    // A full harmony still takes changes, and a place freed earlier in the same delta.
    r = session->ApplyUpdates(QStringLiteral("pvUsers"),
                              colours({{Mod, {qint64(41), U, QStringLiteral("B"), U}}, colour(Del, 42, "c"),
                                       colour(Ins, 47, "h")}),
                              25);
    // The modify renames 41, the delete frees 42's place and the insert takes it, so the harmony
    // stays at five: Wall, B, d, e, h.
    EXPECT_EQ(r.errorCount, 0) << errorMessages(r).join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(count("UserColors"), 5);
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM UserColors WHERE Name IN ('B', 'h')")).toInt(), 2);
}

} // namespace
