/*
 * Converts data packets (a field list, rows of typed cells and an optional per-row status list) to
 * and from CBOR. Writing streams a TDataPacket straight into a QCborStreamWriter. Reading walks
 * the bytes once and drives a TPacketSink in document order: beginRows, then beginRow, cell or
 * beginNested/endNested per cell, endRow, and statuses last. TPacketBuilder assembles those calls
 * into a TDataPacket, TDroppingSink discards them, TPacketRelay forwards them, and replayPacket
 * makes the same calls from a packet already in memory. Any malformed input throws EPacketError,
 * possibly after the sink has already received some calls.
 */
#include "DataPacket.h"

#include "MessageExcerpt.h"
#include "WallClock.h"

#include <QCborStreamReader>
#include <QCborStreamWriter>
#include <QDateTime>
#include <QSet>

#include <algorithm>
#include <array>
#include <limits>
#include <memory>
#include <optional>

namespace tw {

namespace {

// Marks a cell left unassigned, which is distinct from null: it is written as CBOR undefined and
// is accepted on reading only in a packet that carries a status list.
struct TUnassignedCell
{
    // The type holds no state, so any two unassigned markers compare equal.
    bool operator==(const TUnassignedCell &) const { return true; }
};

// The position in this table is the TFieldType value: the reader turns the index of a matching
// name into the type (for example "Text" at index 3 becomes the type with value 3), so the enum's
// order must match this list.
constexpr std::array<const char *, 8> typeNames = {
    "Integer", "Boolean", "Float", "Text", "Memo", "DateTime", "Blob", "Dataset"};

const QString kFields = QStringLiteral("fields");
const QString kRows = QStringLiteral("rows");
const QString kStatus = QStringLiteral("status");

// Every reading failure ends here, so a packet that fails partway is never returned.
[[noreturn]] void malformed(const QString &what)
{
    throw EPacketError(QStringLiteral("Malformed data packet: %1").arg(what));
}

// Streamed straight into the bytes: a packet of thousands of nested rows never
// exists as a second tree of CBOR values.
void writePacket(QCborStreamWriter &w, const TDataPacket &packet);

void writeCell(QCborStreamWriter &w, const QVariant &cell, TFieldType type)
{
    // Unassigned is tested apart from null so that the two stay distinct in the output.
    if (TDataPacket::isUnassigned(cell)) {
        w.append(QCborSimpleType::Undefined);
        return;
    }
    if (!cell.isValid() || cell.isNull()) {
        w.append(nullptr);
        return;
    }
    // Values are converted to the field's declared type rather than written in the QVariant's own
    // type, so the reader's per-type checks accept what is written here.
    switch (type) {
    case TFieldType::Integer:
        w.append(cell.toLongLong());
        return;
    case TFieldType::Boolean:
        w.append(cell.toBool());
        return;
    case TFieldType::Float:
        w.append(cell.toDouble());
        return;
    case TFieldType::Text:
    case TFieldType::Memo:
        w.append(cell.toString());
        return;
    case TFieldType::DateTime:
        w.append(formatWallClock(cell.toDateTime()));
        return;
    case TFieldType::Blob:
        w.append(cell.toByteArray());
        return;
    case TFieldType::Dataset:
        writePacket(w, cell.value<TDataPacket>());
        return;
    }
    // Reached only when the type holds a value outside the enumerators listed.
    w.append(nullptr);
}

void writePacket(QCborStreamWriter &w, const TDataPacket &packet)
{
    // The status key is written only when some row is modified or leaves a cell unassigned;
    // without it the reader refuses unassigned cells, and the map length must be fixed before any
    // key is written.
    bool anyStatus = false;
    for (const TPacketRow &row : packet.rows)
        anyStatus = anyStatus || row.status != TRowStatus::Unmodified
            || std::any_of(row.cells.begin(), row.cells.end(), TDataPacket::isUnassigned);
    w.startMap(anyStatus ? 3 : 2);
    w.append(QLatin1String("fields"));
    w.startArray(quint64(packet.fields.size()));
    for (const TPacketField &f : packet.fields) {
        // Each field is a fixed four-item array [name, type name, size, key], the exact form
        // readFields requires.
        w.startArray(4);
        w.append(f.name);
        w.append(QLatin1String(typeNames.at(static_cast<size_t>(f.type))));
        w.append(qint64(f.size));
        w.append(f.key);
        w.endArray();
    }
    w.endArray();
    w.append(QLatin1String("rows"));
    w.startArray(quint64(packet.rows.size()));
    for (const TPacketRow &row : packet.rows) {
        // Every row is written with exactly one cell per field, matching the reader's length
        // check: missing trailing cells become null and surplus cells are dropped.
        w.startArray(quint64(packet.fields.size()));
        for (qsizetype i = 0; i < packet.fields.size(); ++i)
            writeCell(w, i < row.cells.size() ? row.cells.at(i) : QVariant(), packet.fields.at(i).type);
        w.endArray();
    }
    w.endArray();
    if (anyStatus) {
        w.append(QLatin1String("status"));
        w.startArray(quint64(packet.rows.size()));
        for (const TPacketRow &row : packet.rows)
            w.append(qint64(static_cast<int>(row.status)));
        w.endArray();
    }
    w.endMap();
}

// Checks a packet it is not asked to keep.
class TDroppingSink final : public TPacketSink
{
public:
    void beginRows(const QList<TPacketField> &, qsizetype) override {}
    void beginRow() override {}
    void cell(int, QVariant &&) override {}
    // Returning itself means a nested dataset that nobody wants is still read and checked in full,
    // then discarded.
    TPacketSink *beginNested(int) override { return this; }
    void endNested(int) override {}
    void endRow() override {}
    void statuses(const QList<TRowStatus> &) override {}
};

// Walks the bytes once with a stream reader. Every count in the data is checked
// against the bytes left before anything is reserved for it.
class TPacketReader
{
public:
    // The total size is kept for bytesLeft and for the trailing-bytes check in read.
    explicit TPacketReader(const QByteArray &bytes)
        : m_size(bytes.size())
        , m_r(bytes)
    {
    }

    void read(TPacketSink &sink)
    {
        readPacket(sink, 0);
        // Exactly one top-level packet must cover the whole buffer.
        if (m_r.currentOffset() != m_size)
            malformed(QStringLiteral("bytes after the end of the packet"));
    }

private:
    // Depth passed to next() when skipping a value, so skipping a deeply nested unknown item is
    // bounded.
    static constexpr int maxSkipNesting = 64;

    void check()
    {
        // The stream reader records errors instead of throwing, so each step calls this to turn a
        // pending error into EPacketError.
        if (m_r.lastError() != QCborError::NoError)
            malformed(m_r.lastError().toString());
    }
    // The type of the next item, after any error met on the way to it.
    QCborStreamReader::Type type()
    {
        check();
        return m_r.type();
    }
    qint64 bytesLeft() { return m_size - m_r.currentOffset(); }
    void advance()
    {
        m_r.next(maxSkipNesting);
        check();
    }
    void enter()
    {
        if (!m_r.enterContainer())
            check();
    }
    void leave()
    {
        if (!m_r.leaveContainer())
            check();
        check();
    }
    bool hasNext()
    {
        const bool more = m_r.hasNext();
        check();
        return more;
    }

    // A text or byte string, whole, however many chunks it comes in.
    template <class T>
    T readChunks(QCborStreamReader::StringResult<T> (QCborStreamReader::*read)())
    {
        T whole;
        auto chunk = (m_r.*read)();
        // An Ok chunk is appended and the next one read; any other status ends the loop, and only
        // Error is refused.
        while (chunk.status == QCborStreamReader::Ok) {
            whole += chunk.data;
            chunk = (m_r.*read)();
        }
        check();
        if (chunk.status == QCborStreamReader::Error)
            malformed(QStringLiteral("a string cannot be read"));
        return whole;
    }
    QString readText() { return readChunks(&QCborStreamReader::readString); }
    QByteArray readBytes() { return readChunks(&QCborStreamReader::readByteArray); }
    qint64 readInteger()
    {
        const qint64 v = m_r.toInteger();
        advance();
        return v;
    }

    // An array's declared length, refused when even its smallest items could not fit.
    qsizetype checkedLength(qint64 minItemBytes, const QString &what)
    {
        // An indefinite-length array reserves nothing; its items are then counted one by one as
        // they are read.
        if (!m_r.isLengthKnown())
            return 0;
        const quint64 length = m_r.length();
        // Dividing the bytes left rather than multiplying the length avoids overflow: with 100
        // bytes left and at least 5 bytes per item, a claim of 21 entries exceeds 100/5 = 20 and
        // is refused.
        if (length > quint64(bytesLeft() / minItemBytes))
            malformed(QStringLiteral("%1 claims %2 entries, more than the data holds").arg(what).arg(length));
        return qsizetype(length);
    }

    QList<TPacketField> readFields()
    {
        if (type() != QCborStreamReader::Array)
            malformed(QStringLiteral("fields or rows missing"));
        QList<TPacketField> fields;
        fields.reserve(checkedLength(5, QStringLiteral("the field list")));
        // Case-folded, so that a repeated name is found without comparing every pair.
        QSet<QString> foldedNames;
        enter();
        while (hasNext()) {
            // The limit is checked before each further definition, so the list never grows beyond
            // maxFields.
            if (fields.size() == TDataPacket::maxFields)
                malformed(QStringLiteral("more than %1 fields").arg(TDataPacket::maxFields));
            const auto bad = [] { malformed(QStringLiteral("a field definition is not [name, type, size, key]")); };
            // An indefinite-length definition passes this test; its item count is then enforced by
            // the hasNext checks that follow.
            if (type() != QCborStreamReader::Array || (m_r.isLengthKnown() && m_r.length() != 4))
                bad();
            enter();
            TPacketField field;
            if (!hasNext() || type() != QCborStreamReader::String)
                bad();
            field.name = readText();
            if (!hasNext() || type() != QCborStreamReader::String)
                bad();
            const QString typeName = readText();
            if (!hasNext() || !m_r.isInteger())
                bad();
            const qint64 size = readInteger();
            if (!hasNext() || !m_r.isBool())
                bad();
            field.key = m_r.toBool();
            advance();
            // A fifth item in the definition is refused.
            if (hasNext())
                bad();
            leave();
            qsizetype t = 0;
            // Linear search of the name table; the index found becomes the enum value.
            while (t < qsizetype(typeNames.size()) && typeName != QLatin1String(typeNames[t]))
                ++t;
            if (t == qsizetype(typeNames.size()))
                malformed(QStringLiteral("field \"%1\" has the unknown type \"%2\"")
                              .arg(messageExcerpt(field.name), messageExcerpt(typeName)));
            field.type = static_cast<TFieldType>(t);
            // Sizes must fit a non-negative int, since the field stores an int.
            if (size < 0 || size > std::numeric_limits<int>::max())
                malformed(QStringLiteral("field \"%1\" has the size %2").arg(messageExcerpt(field.name)).arg(size));
            field.size = static_cast<int>(size);
            // A name repeats when inserting its case-folded form leaves the set size unchanged, so
            // "ID" and "id" collide, in line with fieldIndex's case-insensitive lookup.
            const qsizetype namesBefore = foldedNames.size();
            foldedNames.insert(field.name.toCaseFolded());
            if (field.name.isEmpty() || foldedNames.size() == namesBefore)
                malformed(QStringLiteral("field name \"%1\" is empty or repeated").arg(messageExcerpt(field.name)));
            fields.append(field);
        }
        leave();
        return fields;
    }

    [[noreturn]] static void wrongCell(const TPacketField &field)
    {
        malformed(QStringLiteral("a cell of field \"%1\" does not hold a value of type %2")
                      .arg(messageExcerpt(field.name), fieldTypeName(field.type)));
    }

    // Returns true when the cell was left unassigned.
    bool readCell(TPacketSink &sink, int c, const TPacketField &field, int depth)
    {
        // Reading the type first raises any pending error; the type is also reused by the Float
        // and string cases.
        const QCborStreamReader::Type t = type();
        if (m_r.isUndefined()) {
            advance();
            // The caller is told true so readRows can remember the first row holding such a cell.
            sink.cell(c, TDataPacket::unassigned());
            return true;
        }
        // Null is accepted for any field type, Dataset included.
        if (m_r.isNull()) {
            advance();
            sink.cell(c, QVariant());
            return false;
        }
        QVariant value;
        switch (field.type) {
        case TFieldType::Integer:
            if (!m_r.isInteger())
                wrongCell(field);
            value = QVariant(readInteger());
            break;
        case TFieldType::Boolean:
            if (!m_r.isBool())
                wrongCell(field);
            value = QVariant(m_r.toBool());
            advance();
            break;
        case TFieldType::Float:
            // A Float field accepts an integer or any of the three CBOR float widths, all stored
            // as double; the integer 3 becomes 3.0.
            if (m_r.isInteger())
                value = QVariant(double(readInteger()));
            else if (t == QCborStreamReader::Double || t == QCborStreamReader::Float
                     || t == QCborStreamReader::Float16) {
                value = QVariant(t == QCborStreamReader::Double ? m_r.toDouble()
                                                                : (t == QCborStreamReader::Float ? double(m_r.toFloat())
                                                                                                 : double(m_r.toFloat16())));
                advance();
            } else
                wrongCell(field);
            break;
        case TFieldType::Text:
        case TFieldType::Memo:
            if (t != QCborStreamReader::String)
                wrongCell(field);
            value = QVariant(readText());
            break;
        case TFieldType::DateTime: {
            if (t != QCborStreamReader::String)
                wrongCell(field);
            // A DateTime cell must be text that parseWallClock accepts; other text is refused as a
            // wrong cell.
            const auto dt = parseWallClock(readText());
            if (!dt)
                wrongCell(field);
            value = QVariant(*dt);
            break;
        }
        case TFieldType::Blob:
            if (t != QCborStreamReader::ByteArray)
                wrongCell(field);
            value = QVariant(readBytes());
            break;
        case TFieldType::Dataset: {
            // A sink may answer null to decline the nested rows; they are then read and checked by
            // a dropping sink, endNested is called either way, and no cell() call is made here,
            // leaving the sink to supply that cell in endNested.
            TPacketSink *nested = sink.beginNested(c);
            TDroppingSink dropped;
            // The depth grows by one per nested dataset, so readPacket enforces maxNesting across
            // the whole tree.
            readPacket(nested ? *nested : dropped, depth + 1);
            sink.endNested(c);
            return false;
        }
        }
        sink.cell(c, std::move(value));
        return false;
    }

    // Returns the number of rows read; `firstUnassigned` the first row leaving a cell unassigned.
    qsizetype readRows(TPacketSink &sink, const QList<TPacketField> &fields, int depth, qsizetype &firstUnassigned)
    {
        if (type() != QCborStreamReader::Array)
            malformed(QStringLiteral("fields or rows missing"));
        const qsizetype n = fields.size();
        // Each row needs at least one byte for its array header plus one per cell: with 3 fields a
        // row takes at least 4 bytes.
        sink.beginRows(fields, checkedLength(1 + n, QStringLiteral("the row list")));
        enter();
        qsizetype r = 0;
        for (; hasNext(); ++r) {
            // The row number in the message is zero-based.
            const auto bad = [&] { malformed(QStringLiteral("row %1 does not have %2 cells").arg(r).arg(n)); };
            if (type() != QCborStreamReader::Array || (m_r.isLengthKnown() && m_r.length() != quint64(n)))
                bad();
            enter();
            sink.beginRow();
            for (qsizetype c = 0; c < n; ++c) {
                if (!hasNext())
                    bad();
                // Only the first row with an unassigned cell is kept, for the error raised when no
                // status list follows.
                if (readCell(sink, int(c), fields.at(c), depth) && firstUnassigned < 0)
                    firstUnassigned = r;
            }
            if (hasNext())
                bad();
            leave();
            sink.endRow();
        }
        leave();
        return r;
    }

    QList<TRowStatus> readStatus()
    {
        if (type() != QCborStreamReader::Array)
            malformed(QStringLiteral("the status list does not match the rows"));
        QList<TRowStatus> status;
        status.reserve(checkedLength(1, QStringLiteral("the status list")));
        enter();
        while (hasNext()) {
            // A non-integer status maps to -1 so it fails the same range check as an unknown
            // number.
            const qint64 s = m_r.isInteger() ? readInteger() : -1;
            if (s < 0 || s > static_cast<int>(TRowStatus::Deleted))
                malformed(QStringLiteral("row %1 has an unknown status").arg(status.size()));
            status.append(static_cast<TRowStatus>(s));
        }
        leave();
        return status;
    }

    void readPacket(TPacketSink &sink, int depth)
    {
        // The top-level packet is depth 0, so maxNesting levels of nesting below it are allowed.
        if (depth > TDataPacket::maxNesting)
            malformed(QStringLiteral("datasets nested deeper than %1 levels").arg(TDataPacket::maxNesting));
        if (type() != QCborStreamReader::Map)
            malformed(QStringLiteral("a packet is not a map"));
        enter();
        std::optional<QList<TPacketField>> fields;
        std::optional<QList<TRowStatus>> status;
        qsizetype rowCount = -1;
        qsizetype firstUnassigned = -1;
        while (hasNext()) {
            // A non-string key is skipped and leaves the key empty, so its value is skipped too by
            // the final branch.
            QString key;
            if (type() == QCborStreamReader::String)
                key = readText();
            else
                advance();
            if (!hasNext())
                malformed(QStringLiteral("a key has no value"));
            // Fields must come once and before rows, because rows are streamed into the sink and
            // need the field types; status may come once anywhere; unknown keys are skipped.
            if (key == kFields && !fields && rowCount < 0)
                fields = readFields();
            else if (key == kRows && fields && rowCount < 0)
                rowCount = readRows(sink, *fields, depth, firstUnassigned);
            else if (key == kStatus && !status)
                status = readStatus();
            else if (key == kFields || key == kRows || key == kStatus)
                malformed(QStringLiteral("\"%1\" is repeated or out of order").arg(key));
            else
                advance();
        }
        leave();
        if (!fields || rowCount < 0)
            malformed(QStringLiteral("fields or rows missing"));
        // Statuses reach the sink only after every row, and must give exactly one per row.
        if (status) {
            if (status->size() != rowCount)
                malformed(QStringLiteral("the status list does not match the rows"));
            sink.statuses(*status);
        } else if (firstUnassigned >= 0) {
            malformed(QStringLiteral("row %1 leaves a cell unassigned outside a delta").arg(firstUnassigned));
        }
    }

    qint64 m_size;
    QCborStreamReader m_r;
};

bool cellsEqual(const QVariant &a, const QVariant &b)
{
    // Null and invalid count as the same value; unassigned equals only unassigned; nested packets
    // compare with TDataPacket::operator==, recursively; everything else uses QVariant equality.
    const bool aNull = !a.isValid() || a.isNull();
    const bool bNull = !b.isValid() || b.isNull();
    if (aNull || bNull)
        return aNull == bNull;
    if (TDataPacket::isUnassigned(a) || TDataPacket::isUnassigned(b))
        return TDataPacket::isUnassigned(a) && TDataPacket::isUnassigned(b);
    if (a.canConvert<TDataPacket>() && a.metaType() == QMetaType::fromType<TDataPacket>())
        return b.metaType() == a.metaType() && a.value<TDataPacket>() == b.value<TDataPacket>();
    return a == b;
}

} // namespace

QString fieldTypeName(TFieldType type)
{
    return QLatin1String(typeNames.at(static_cast<size_t>(type)));
}

// First case-insensitive match wins; -1 when no field has the name.
int TDataPacket::fieldIndex(const QString &name) const
{
    for (qsizetype i = 0; i < fields.size(); ++i)
        if (fields.at(i).name.compare(name, Qt::CaseInsensitive) == 0)
            return static_cast<int>(i);
    return -1;
}

bool TDataPacket::isDelta() const
{
    // Only row statuses are consulted here, whereas writePacket also emits a status list for
    // unassigned cells.
    for (const TPacketRow &row : rows)
        if (row.status != TRowStatus::Unmodified)
            return true;
    return false;
}

QByteArray TDataPacket::toCbor() const
{
    QByteArray bytes;
    QCborStreamWriter writer(&bytes);
    writePacket(writer, *this);
    return bytes;
}

void TPacketBuilder::beginRows(const QList<TPacketField> &fields, qsizetype rowCount)
{
    packet.fields = fields;
    // The count comes from checkedLength, so it is 0 for an indefinite-length row list.
    packet.rows.reserve(rowCount);
}

void TPacketBuilder::beginRow()
{
    packet.rows.emplace_back();
    // Cells are reserved for one per field, the count the reader requires per row.
    packet.rows.back().cells.reserve(packet.fields.size());
}

void TPacketBuilder::cell(int, QVariant &&value)
{
    packet.rows.back().cells.append(std::move(value));
}

// One child builder is reused and cleared for each nested dataset; this works because a nested
// packet is read completely before the next beginNested at this level.
TPacketSink *TPacketBuilder::beginNested(int)
{
    if (!m_child)
        m_child = std::make_unique<TPacketBuilder>();
    m_child->packet = {};
    return m_child.get();
}

void TPacketBuilder::endNested(int field)
{
    // The finished nested packet is moved into the parent row as a single cell value.
    cell(field, QVariant::fromValue(std::move(m_child->packet)));
}

void TPacketBuilder::statuses(const QList<TRowStatus> &status)
{
    // The reader calls this only after checking that there is one status per row read.
    for (qsizetype r = 0; r < status.size(); ++r)
        packet.rows[r].status = status.at(r);
}

TPacketSink *TPacketRelay::beginNested(int field)
{
    TPacketSink *nested = m_target.beginNested(field);
    // When the target declines the nested rows the relay returns null too, so the reader drops
    // them; when nestedRelay gives no wrapper the target's nested sink is used directly.
    m_child = nested ? nestedRelay(field, *nested) : nullptr;
    return m_child ? m_child.get() : nested;
}

void TPacketRelay::endNested(int field)
{
    // The nested relay is released before the target hears that the nested dataset has ended.
    m_child.reset();
    m_target.endNested(field);
}

// Throws EPacketError on any malformed input; the builder's packet is moved out only on success.
TDataPacket TDataPacket::fromCbor(const QByteArray &bytes)
{
    TPacketBuilder builder;
    readPacket(bytes, builder);
    return std::move(builder.packet);
}

void readPacket(const QByteArray &bytes, TPacketSink &sink)
{
    TPacketReader(bytes).read(sink);
}

void replayPacket(const TDataPacket &packet, TPacketSink &sink)
{
    // Mirrors the reader's call order; cells beyond the field count are skipped, and a row with
    // fewer cells yields fewer cell calls.
    sink.beginRows(packet.fields, packet.rows.size());
    QList<TRowStatus> status;
    bool changed = false;
    for (const TPacketRow &row : packet.rows) {
        sink.beginRow();
        for (qsizetype c = 0; c < row.cells.size() && c < packet.fields.size(); ++c) {
            const QVariant &cell = row.cells.at(c);
            // Only a Dataset cell that actually holds a packet is replayed as nested rows; a null
            // dataset cell is passed on as an ordinary cell.
            if (packet.fields.at(c).type == TFieldType::Dataset && cell.metaType() == QMetaType::fromType<TDataPacket>()) {
                if (TPacketSink *nested = sink.beginNested(int(c)))
                    replayPacket(cell.value<TDataPacket>(), *nested);
                sink.endNested(int(c));
            } else {
                sink.cell(int(c), QVariant(cell));
            }
        }
        sink.endRow();
        status.append(row.status);
        changed = changed || row.status != TRowStatus::Unmodified;
    }
    // Statuses are sent only when some row is not Unmodified, as a reader would see them.
    if (changed)
        sink.statuses(status);
}

QVariant TDataPacket::unassigned()
{
    return QVariant::fromValue(TUnassignedCell{});
}

bool TDataPacket::isUnassigned(const QVariant &cell)
{
    // An unassigned cell is recognised by its metatype alone, never by a value.
    return cell.metaType() == QMetaType::fromType<TUnassignedCell>();
}

bool TDataPacket::operator==(const TDataPacket &other) const
{
    // Packets are equal when fields match and each row has the same status and cells equal under
    // cellsEqual.
    if (fields != other.fields || rows.size() != other.rows.size())
        return false;
    for (qsizetype r = 0; r < rows.size(); ++r) {
        const TPacketRow &a = rows.at(r);
        const TPacketRow &b = other.rows.at(r);
        if (a.status != b.status || a.cells.size() != b.cells.size())
            return false;
        for (qsizetype c = 0; c < a.cells.size(); ++c)
            if (!cellsEqual(a.cells.at(c), b.cells.at(c)))
                return false;
    }
    return true;
}

} // namespace tw

