#include "DataPacket.h"

#include "WallClock.h"

#include <QCborArray>
#include <QCborMap>
#include <QCborStreamReader>
#include <QCborStreamWriter>
#include <QCborValue>
#include <QDateTime>

#include <algorithm>
#include <array>
#include <limits>

namespace tw {

namespace {

struct TUnassignedCell
{
    bool operator==(const TUnassignedCell &) const { return true; }
};

constexpr std::array<const char *, 8> typeNames = {
    "Integer", "Boolean", "Float", "Text", "Memo", "DateTime", "Blob", "Dataset"};

const QString kFields = QStringLiteral("fields");
const QString kRows = QStringLiteral("rows");
const QString kStatus = QStringLiteral("status");

[[noreturn]] void malformed(const QString &what)
{
    throw EPacketError(QStringLiteral("Malformed data packet: %1").arg(what));
}

// Streamed straight into the bytes: a packet of thousands of nested rows never
// exists as a second tree of CBOR values.
void writePacket(QCborStreamWriter &w, const TDataPacket &packet);

void writeCell(QCborStreamWriter &w, const QVariant &cell, TFieldType type)
{
    if (TDataPacket::isUnassigned(cell)) {
        w.append(QCborSimpleType::Undefined);
        return;
    }
    if (!cell.isValid() || cell.isNull()) {
        w.append(nullptr);
        return;
    }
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
    w.append(nullptr);
}

void writePacket(QCborStreamWriter &w, const TDataPacket &packet)
{
    bool anyStatus = false;
    for (const TPacketRow &row : packet.rows)
        anyStatus = anyStatus || row.status != TRowStatus::Unmodified
            || std::any_of(row.cells.begin(), row.cells.end(), TDataPacket::isUnassigned);
    w.startMap(anyStatus ? 3 : 2);
    w.append(QLatin1String("fields"));
    w.startArray(quint64(packet.fields.size()));
    for (const TPacketField &f : packet.fields) {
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

TDataPacket decodePacket(const QCborValue &value, int depth);

QVariant decodeCell(const QCborValue &v, const TPacketField &field, int depth)
{
    if (v.isUndefined())
        return TDataPacket::unassigned();
    if (v.isNull())
        return QVariant();
    const auto wrong = [&] {
        malformed(QStringLiteral("a cell of field \"%1\" does not hold a value of type %2")
                      .arg(field.name, fieldTypeName(field.type)));
    };
    switch (field.type) {
    case TFieldType::Integer:
        if (!v.isInteger())
            wrong();
        return QVariant(v.toInteger());
    case TFieldType::Boolean:
        if (!v.isBool())
            wrong();
        return QVariant(v.toBool());
    case TFieldType::Float:
        if (v.isInteger())
            return QVariant(static_cast<double>(v.toInteger()));
        if (!v.isDouble())
            wrong();
        return QVariant(v.toDouble());
    case TFieldType::Text:
    case TFieldType::Memo:
        if (!v.isString())
            wrong();
        return QVariant(v.toString());
    case TFieldType::DateTime: {
        const auto dt = v.isString() ? parseWallClock(v.toString()) : std::nullopt;
        if (!dt)
            wrong();
        return QVariant(*dt);
    }
    case TFieldType::Blob:
        if (!v.isByteArray())
            wrong();
        return QVariant(v.toByteArray());
    case TFieldType::Dataset:
        return QVariant::fromValue(decodePacket(v, depth + 1));
    }
    wrong();
    return {};
}

TDataPacket decodePacket(const QCborValue &value, int depth)
{
    if (depth > TDataPacket::maxNesting)
        malformed(QStringLiteral("datasets nested deeper than %1 levels").arg(TDataPacket::maxNesting));
    if (!value.isMap())
        malformed(QStringLiteral("a packet is not a map"));
    const QCborMap map = value.toMap();
    const QCborValue fieldsValue = map.value(kFields);
    const QCborValue rowsValue = map.value(kRows);
    if (!fieldsValue.isArray() || !rowsValue.isArray())
        malformed(QStringLiteral("fields or rows missing"));

    TDataPacket packet;
    const QCborArray fields = fieldsValue.toArray();
    for (const QCborValue &fv : fields) {
        const QCborArray f = fv.toArray();
        if (!fv.isArray() || f.size() != 4 || !f.at(0).isString() || !f.at(1).isString() || !f.at(2).isInteger()
            || !f.at(3).isBool())
            malformed(QStringLiteral("a field definition is not [name, type, size, key]"));
        TPacketField field;
        field.name = f.at(0).toString();
        const QString typeName = f.at(1).toString();
        qsizetype t = 0;
        while (t < qsizetype(typeNames.size()) && typeName != QLatin1String(typeNames[t]))
            ++t;
        if (t == qsizetype(typeNames.size()))
            malformed(QStringLiteral("field \"%1\" has the unknown type \"%2\"").arg(field.name, typeName));
        field.type = static_cast<TFieldType>(t);
        const qint64 size = f.at(2).toInteger();
        if (size < 0 || size > std::numeric_limits<int>::max())
            malformed(QStringLiteral("field \"%1\" has the size %2").arg(field.name).arg(size));
        field.size = static_cast<int>(size);
        field.key = f.at(3).toBool();
        if (field.name.isEmpty() || packet.fieldIndex(field.name) >= 0)
            malformed(QStringLiteral("field name \"%1\" is empty or repeated").arg(field.name));
        packet.fields.append(field);
    }

    const QCborArray rows = rowsValue.toArray();
    QCborArray status;
    if (map.contains(kStatus)) {
        const QCborValue sv = map.value(kStatus);
        if (!sv.isArray() || sv.toArray().size() != rows.size())
            malformed(QStringLiteral("the status list does not match the rows"));
        status = sv.toArray();
    }
    packet.rows.reserve(rows.size());
    for (qsizetype r = 0; r < rows.size(); ++r) {
        const QCborValue rv = rows.at(r);
        const QCborArray cells = rv.toArray();
        if (!rv.isArray() || cells.size() != packet.fields.size())
            malformed(QStringLiteral("row %1 does not have %2 cells").arg(r).arg(packet.fields.size()));
        TPacketRow row;
        if (!status.isEmpty()) {
            const QCborValue s = status.at(r);
            if (!s.isInteger() || s.toInteger() < 0 || s.toInteger() > static_cast<int>(TRowStatus::Deleted))
                malformed(QStringLiteral("row %1 has an unknown status").arg(r));
            row.status = static_cast<TRowStatus>(s.toInteger());
        }
        row.cells.reserve(cells.size());
        for (qsizetype c = 0; c < cells.size(); ++c) {
            QVariant cell = decodeCell(cells.at(c), packet.fields.at(c), depth);
            if (TDataPacket::isUnassigned(cell) && status.isEmpty())
                malformed(QStringLiteral("row %1 leaves a cell unassigned outside a delta").arg(r));
            row.cells.append(std::move(cell));
        }
        packet.rows.append(std::move(row));
    }
    return packet;
}

bool cellsEqual(const QVariant &a, const QVariant &b)
{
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

int TDataPacket::fieldIndex(const QString &name) const
{
    for (qsizetype i = 0; i < fields.size(); ++i)
        if (fields.at(i).name.compare(name, Qt::CaseInsensitive) == 0)
            return static_cast<int>(i);
    return -1;
}

bool TDataPacket::isDelta() const
{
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

TDataPacket TDataPacket::fromCbor(const QByteArray &bytes)
{
    QCborStreamReader reader(bytes);
    const QCborValue value = QCborValue::fromCbor(reader);
    if (reader.lastError() != QCborError::NoError)
        malformed(reader.lastError().toString());
    if (reader.currentOffset() != bytes.size())
        malformed(QStringLiteral("bytes after the end of the packet"));
    return decodePacket(value, 0);
}

QVariant TDataPacket::unassigned()
{
    return QVariant::fromValue(TUnassignedCell{});
}

bool TDataPacket::isUnassigned(const QVariant &cell)
{
    return cell.metaType() == QMetaType::fromType<TUnassignedCell>();
}

bool TDataPacket::operator==(const TDataPacket &other) const
{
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

