/*
 * Tests TDataPacket's CBOR form: a packet is a map holding a field list of [name, type, size, key]
 * arrays and a list of rows, and fromCbor must rebuild exactly what toCbor wrote. Nested Dataset
 * cells, null cells, row statuses and unassigned cells of a delta must survive the round trip.
 * Helper builders assemble raw CBOR maps so the reader can be fed input its own writer would never
 * produce, and each refusal is checked against its exact EPacketError message. Further cases cover
 * the limits on fields and nesting depth, containers of unstated length, unknown keys, and headers
 * that claim more bytes than follow.
 */
#include "DataPacket.h"

#include <gtest/gtest.h>

#include <QCborArray>
#include <QCborMap>
#include <QCborStreamWriter>
#include <QCborValue>
#include <QDateTime>

namespace {

using tw::EPacketError;
using tw::TDataPacket;
using tw::TFieldType;
using tw::TPacketField;
using tw::TPacketRow;
using tw::TRowStatus;

// A two-field packet whose second row has a null Name; it is reused as a nested dataset and as the
// base of the deltas.
TDataPacket colours()
{
    TDataPacket p;
    p.fields = {{QStringLiteral("ColorID"), TFieldType::Integer, 0, true},
                {QStringLiteral("Name"), TFieldType::Text, 50, false}};
    p.rows = {{TRowStatus::Unmodified, {qint64(7), QStringLiteral("Sienna")}},
              {TRowStatus::Unmodified, {qint64(8), QVariant()}}};
    return p;
}

// One column per field type with edge values: an integer of magnitude 2^53 + 1 that a double could
// not hold exactly, text outside the basic plane, a NUL byte in the blob, a time with milliseconds
// on a leap day and a nested packet; the second row leaves most cells null.
TDataPacket everyType()
{
    TDataPacket p;
    p.fields = {{QStringLiteral("ID"), TFieldType::Integer, 0, true},
                {QStringLiteral("Flag"), TFieldType::Boolean, 0, false},
                {QStringLiteral("Ratio"), TFieldType::Float, 0, false},
                {QStringLiteral("Name"), TFieldType::Text, 50, false},
                {QStringLiteral("Notes"), TFieldType::Memo, 0, false},
                {QStringLiteral("When"), TFieldType::DateTime, 0, false},
                {QStringLiteral("Picture"), TFieldType::Blob, 0, false},
                {QStringLiteral("qryColors"), TFieldType::Dataset, 0, false}};
    const QDateTime when(QDate(2024, 2, 29), QTime(23, 59, 58, 125), Qt::UTC);
    p.rows = {{TRowStatus::Unmodified,
               {qint64(-9007199254740993LL), true, 0.1, QStringLiteral("\u00c4rger \U0001F3A8"),
                QStringLiteral("line\nline"), when, QByteArray("\0\xff", 2), QVariant::fromValue(colours())}},
              {TRowStatus::Unmodified,
               {qint64(2), false, QVariant(), QString(), QVariant(), QVariant(), QVariant(), QVariant()}}};
    return p;
}

TEST(DataPacket, RoundTripsEveryTypeWithNestedDatasetsAndNulls)
{
    const TDataPacket p = everyType();
    // Comparing whole packets checks every cell; the lines after pick out values a lossy encoding
    // would change.
    const TDataPacket back = TDataPacket::fromCbor(p.toCbor());
    EXPECT_EQ(back, p);
    // A packet of only Unmodified rows with every cell assigned is not read back as a delta.
    EXPECT_FALSE(back.isDelta());
    const TDataPacket nested = back.rows.at(0).cells.at(7).value<TDataPacket>();
    EXPECT_EQ(nested.rows.at(0).cells.at(1).toString(), QStringLiteral("Sienna"));
    EXPECT_TRUE(nested.rows.at(1).cells.at(1).isNull());
    EXPECT_EQ(back.rows.at(0).cells.at(5).toDateTime().time().msec(), 125);
}

TEST(DataPacket, DeltaKeepsRowStatusAndUnassignedCells)
{
    TDataPacket d = colours();
    // One row of each status; the Modified row leaves its Name unassigned while the Deleted row
    // holds an ordinary null.
    d.rows = {{TRowStatus::Inserted, {qint64(9), QStringLiteral("Umber")}},
              {TRowStatus::Modified, {qint64(7), TDataPacket::unassigned()}},
              {TRowStatus::Deleted, {qint64(8), QVariant()}},
              {TRowStatus::Unmodified, {qint64(1), TDataPacket::unassigned()}}};
    const TDataPacket back = TDataPacket::fromCbor(d.toCbor());
    EXPECT_EQ(back, d);
    EXPECT_TRUE(back.isDelta());
    EXPECT_TRUE(TDataPacket::isUnassigned(back.rows.at(1).cells.at(1)));
    // A null and an unassigned cell must stay distinct after reading.
    EXPECT_FALSE(TDataPacket::isUnassigned(back.rows.at(2).cells.at(1)));

    // A delta that only carries keys of unchanged rows stays a delta.
    TDataPacket carrier = colours();
    carrier.rows = {{TRowStatus::Unmodified, {qint64(7), TDataPacket::unassigned()}}};
    EXPECT_EQ(TDataPacket::fromCbor(carrier.toCbor()), carrier);
}

TEST(DataPacket, FieldLookupIgnoresCase)
{
    // Lookup ignores letter case and gives -1 for a name that is not there.
    EXPECT_EQ(colours().fieldIndex(QStringLiteral("colorid")), 0);
    EXPECT_EQ(colours().fieldIndex(QStringLiteral("Pwd")), -1);
}

QByteArray cbor(const QCborValue &v)
{
    return v.toCbor();
}

// A raw field definition with size 0 and the key flag off.
QCborArray field(const char *name, const char *type)
{
    return QCborArray{QString::fromLatin1(name), QString::fromLatin1(type), 0, false};
}

// Lists of arrays spelled out, since QCborArray{anArray} would copy instead of nest.
QCborMap packet(std::initializer_list<QCborArray> fields, std::initializer_list<QCborArray> rows)
{
    QCborArray f;
    for (const QCborArray &a : fields)
        f.append(a);
    QCborArray r;
    for (const QCborArray &a : rows)
        r.append(a);
    QCborMap m;
    m.insert(QStringLiteral("fields"), f);
    m.insert(QStringLiteral("rows"), r);
    return m;
}

// Wraps an empty packet maxNesting + 1 times, each time as the one cell of a one-row Dataset
// packet, one level more than the reader accepts.
QByteArray nestedTooDeep()
{
    QCborValue inner = packet({}, {});
    for (int i = 0; i <= TDataPacket::maxNesting; ++i)
        inner = packet({field("d", "Dataset")}, {QCborArray{inner}});
    return cbor(inner);
}

// Rows are inserted before fields, an order the reader refuses even though both keys are present.
QByteArray rowsFirst()
{
    QCborMap m;
    m.insert(QStringLiteral("rows"), QCborArray());
    m.insert(QStringLiteral("fields"), QCborArray());
    return cbor(m);
}

QByteArray longStatus()
{
    // {"fields": [], "rows": [], "status": <an array header claiming 2^40 entries>}
    return QByteArray::fromHex("a3" "666669656c6473" "80" "64726f7773" "80" "66737461747573" "9b0000010000000000");
}

// A named malformed input and the exact message fromCbor must throw for it.
struct BadCase
{
    const char *name;
    QByteArray bytes;
    const char *message;
};

// One row of `count` Integer fields, written by the packet's own writer.
TDataPacket manyFields(qsizetype count)
{
    TDataPacket p;
    p.fields.reserve(count);
    TPacketRow row;
    for (qsizetype i = 0; i < count; ++i) {
        // The generated names Field0, Field1 and so on are distinct, so only an explicit rename
        // makes a repeat.
        p.fields.append({QStringLiteral("Field%1").arg(i), TFieldType::Integer, 0, false});
        row.cells.append(qint64(i));
    }
    p.rows.append(row);
    return p;
}

TEST(DataPacket, AsManyFieldsAsAPacketMayHaveAreRead)
{
    // Exactly maxFields fields is the widest packet that must still round-trip.
    const TDataPacket widest = manyFields(TDataPacket::maxFields);
    EXPECT_EQ(TDataPacket::fromCbor(widest.toCbor()), widest);
}

TEST(DataPacket, RefusesMalformedInputWithAClearMessage)
{
    // Repeated names are found in one pass, also among the most fields a packet may have;
    // more fields than that are refused before any row is read.
    TDataPacket repeatedLast = manyFields(TDataPacket::maxFields);
    // Renamed to differ from Field17 only in case, the last field repeats a name that is only
    // found after all other names have been seen.
    repeatedLast.fields.last().name = QStringLiteral("FIELD17");
    const QByteArray good = colours().toCbor();
    // Two rows but a status list with one entry.
    QCborMap withStatus = packet({field("ID", "Integer")}, {QCborArray{1}, QCborArray{2}});
    withStatus.insert(QStringLiteral("status"), QCborArray{1});
    // The CBOR Undefined value marks an unassigned cell, here in a packet that is not a delta.
    const QCborMap unassignedPlain = packet({field("ID", "Integer")}, {QCborArray{QCborValue(QCborSimpleType::Undefined)}});
    // The wrong cell type is text where an Integer belongs, and the impossible date is a 29
    // February in a year that has none, so a well-formed string must still be refused; the two
    // long lists claim more entries than bytes remain, which the message reports.
    const BadCase cases[] = {
        {"empty", QByteArray(), "Malformed data packet: Unexpected end of input data (more bytes needed)"},
        {"truncated", good.left(good.size() - 3), "Malformed data packet: Unexpected end of input data (more bytes needed)"},
        {"trailing bytes", good + '\0', "Malformed data packet: bytes after the end of the packet"},
        {"not a map", cbor(QCborArray{1, 2}), "Malformed data packet: a packet is not a map"},
        {"no rows", cbor(QCborMap{{QStringLiteral("fields"), QCborArray{}}}),
         "Malformed data packet: fields or rows missing"},
        {"short field", cbor(packet({QCborArray{QStringLiteral("ID")}}, {})),
         "Malformed data packet: a field definition is not [name, type, size, key]"},
        {"unknown type", cbor(packet({field("ID", "Money")}, {})),
         "Malformed data packet: field \"ID\" has the unknown type \"Money\""},
        {"negative size", cbor(packet({QCborArray{QStringLiteral("N"), QStringLiteral("Text"), -1, false}}, {})),
         "Malformed data packet: field \"N\" has the size -1"},
        {"repeated field", cbor(packet({field("ID", "Integer"), field("id", "Text")}, {})),
         "Malformed data packet: field name \"id\" is empty or repeated"},
        {"short row", cbor(packet({field("ID", "Integer"), field("N", "Text")}, {QCborArray{1}})),
         "Malformed data packet: row 0 does not have 2 cells"},
        {"wrong cell type", cbor(packet({field("ID", "Integer")}, {QCborArray{QStringLiteral("1; drop")}})),
         "Malformed data packet: a cell of field \"ID\" does not hold a value of type Integer"},
        {"impossible date", cbor(packet({field("When", "DateTime")}, {QCborArray{QStringLiteral("2023-02-29T00:00:00.000")}})),
         "Malformed data packet: a cell of field \"When\" does not hold a value of type DateTime"},
        {"nested not a packet", cbor(packet({field("d", "Dataset")}, {QCborArray{5}})),
         "Malformed data packet: a packet is not a map"},
        {"status count", cbor(withStatus), "Malformed data packet: the status list does not match the rows"},
        {"unassigned outside a delta", cbor(unassignedPlain),
         "Malformed data packet: row 0 leaves a cell unassigned outside a delta"},
        {"too deep", nestedTooDeep(), "Malformed data packet: datasets nested deeper than 16 levels"},
        {"rows before fields", rowsFirst(), "Malformed data packet: \"rows\" is repeated or out of order"},
        {"long field list", QByteArray::fromHex("a1" "666669656c6473" "9b0000000100000000"),
         "Malformed data packet: the field list claims 4294967296 entries, more than the data holds"},
        {"long status list", longStatus(),
         "Malformed data packet: the status list claims 1099511627776 entries, more than the data holds"},
        {"repeated among many", repeatedLast.toCbor(),
         "Malformed data packet: field name \"FIELD17\" is empty or repeated"},
        {"one field too many", manyFields(TDataPacket::maxFields + 1).toCbor(),
         "Malformed data packet: more than 1024 fields"},
        {"a hundred thousand fields", manyFields(100000).toCbor(), "Malformed data packet: more than 1024 fields"},
    };
    // SCOPED_TRACE labels any failure with the case name, and a case that does not throw is
    // reported as accepted.
    for (const BadCase &c : cases) {
        SCOPED_TRACE(c.name);
        try {
            TDataPacket::fromCbor(c.bytes);
            ADD_FAILURE() << "accepted";
        } catch (const EPacketError &e) {
            EXPECT_EQ(e.message().toStdString(), c.message);
        }
    }
}

TEST(DataPacket, ContainersOfUnstatedLengthAndUnknownKeysAreRead)
{
    QByteArray bytes;
    // startMap and startArray without a count write containers of unstated length, which the
    // reader must accept.
    QCborStreamWriter w(&bytes);
    w.startMap();
    // An unknown key with an array value comes first and must be skipped.
    w.append(QLatin1String("note"));
    w.startArray();
    w.append(1);
    w.endArray();
    w.append(QLatin1String("fields"));
    w.startArray();
    for (const char *name : {"ColorID", "Name"}) {
        w.startArray();
        w.append(QLatin1String(name));
        w.append(QLatin1String(name == QByteArray("Name") ? "Text" : "Integer"));
        w.append(name == QByteArray("Name") ? 50 : 0);
        w.append(name == QByteArray("ColorID"));
        w.endArray();
    }
    w.endArray();
    w.append(QLatin1String("rows"));
    w.startArray();
    w.startArray();
    w.append(7);
    // Only the first four bytes are written, so the expected packet's Name is changed to match.
    w.appendTextString("Sien", 4);
    w.endArray();
    w.startArray();
    w.append(8);
    // A CBOR null is read back as a null cell, as in colours().
    w.append(nullptr);
    w.endArray();
    w.endArray();
    w.endMap();
    TDataPacket expected = colours();
    expected.rows[0].cells[1] = QStringLiteral("Sien");
    EXPECT_EQ(TDataPacket::fromCbor(bytes), expected);
}

TEST(DataPacket, HugeDeclaredLengthIsRefusedWithoutAllocating)
{
    // A text string header claiming 2^62 bytes followed by nothing.
    QByteArray bytes("\xa2\x66" "fields" "\x80\x64" "rows\x81\x81\x7b", 17);
    bytes += QByteArray("\x40\x00\x00\x00\x00\x00\x00\x00", 8);
    // The reader must throw EPacketError rather than try to reserve the claimed size.
    EXPECT_THROW(TDataPacket::fromCbor(bytes), EPacketError);
    // The same text in a Text cell, read as a value.
    QByteArray cell = cbor(packet({field("N", "Text")}, {})).chopped(1); // without the empty row list
    cell += QByteArray("\x81\x81\x7b\x40\x00\x00\x00\x00\x00\x00\x00", 11);
    EXPECT_THROW(TDataPacket::fromCbor(cell), EPacketError);
}

} // namespace

