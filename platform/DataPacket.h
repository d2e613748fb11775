#pragma once

#include "Exception.h"

#include <QByteArray>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QVariant>

#include <memory>

// Tabular data on the wire and in cache files: field definitions and rows, where a
// field of type Dataset holds a whole packet per row (a nested detail table).
// Deltas are packets whose rows carry a change status; a cell left unassigned is one
// the client did not change (or, in an unchanged row, does not send).
//
// Cells are QVariant: invalid = null, qint64 for Integer, bool, double, QString for
// Text and Memo, QDateTime (a wall-clock value, see WallClock.h; on the wire the text
// "yyyy-MM-ddTHH:mm:ss.zzz"), QByteArray for Blob, TDataPacket for Dataset, and
// TDataPacket::unassigned() in deltas only.
//
// CBOR layout: a map {"fields": [[name, type name, size, key], ...],
// "rows": [[cell, ...], ...], "status": [row status, ...]}; "status" only in deltas,
// a null cell is CBOR null, an unassigned one CBOR undefined, a Dataset cell a map
// of the same layout.
namespace tw {

enum class TFieldType : quint8 { Integer, Boolean, Float, Text, Memo, DateTime, Blob, Dataset };

struct TPacketField
{
    QString name;
    TFieldType type = TFieldType::Integer;
    int size = 0; // characters for Text, 0 where it does not apply
    bool key = false;

    bool operator==(const TPacketField &) const = default;
};

enum class TRowStatus : quint8 { Unmodified, Inserted, Modified, Deleted };

struct TPacketRow
{
    TRowStatus status = TRowStatus::Unmodified;
    QVariantList cells;
};

class EPacketError : public Exception
{
public:
    using Exception::Exception;
};

class TDataPacket
{
public:
    QList<TPacketField> fields;
    QList<TPacketRow> rows;

    // Index of the field, compared without regard to case as the databases do; -1 if absent.
    int fieldIndex(const QString &name) const;
    bool isDelta() const;

    QByteArray toCbor() const;
    // Throws EPacketError naming what is wrong; never trusts a count in the data.
    // Streams through readPacket: no tree of CBOR values is built.
    static TDataPacket fromCbor(const QByteArray &bytes);

    static QVariant unassigned();
    static bool isUnassigned(const QVariant &cell);

    bool operator==(const TDataPacket &other) const;

    static constexpr int maxNesting = 16;
    // Far more columns than any table has; more would only cost time in every lookup.
    static constexpr qsizetype maxFields = 1024;
};

QString fieldTypeName(TFieldType type);

// Receives a packet while it is read, so that no tree of it is built first: the
// fields with the number of rows announced (already checked against the bytes left),
// then each row's cells in field order, each already checked against its field's type.
// A Dataset cell holding a packet goes to the sink beginNested gives.
class TPacketSink
{
public:
    virtual ~TPacketSink() = default;
    virtual void beginRows(const QList<TPacketField> &fields, qsizetype rowCount) = 0;
    virtual void beginRow() = 0;
    virtual void cell(int field, QVariant &&value) = 0;
    // The sink of the nested packet in this cell; nullptr checks it and drops it.
    // endNested follows either way.
    virtual TPacketSink *beginNested(int field) = 0;
    virtual void endNested(int field) = 0;
    virtual void endRow() = 0;
    // A delta's row changes, one per row, once all rows are read.
    virtual void statuses(const QList<TRowStatus> &status) = 0;
};

// Builds a TDataPacket from what a reader gives it; fromCbor reads into one.
class TPacketBuilder final : public TPacketSink
{
public:
    TDataPacket packet;

    void beginRows(const QList<TPacketField> &fields, qsizetype rowCount) override;
    void beginRow() override;
    void cell(int field, QVariant &&value) override;
    TPacketSink *beginNested(int field) override;
    void endNested(int field) override;
    void endRow() override {}
    void statuses(const QList<TRowStatus> &status) override;

private:
    std::unique_ptr<TPacketBuilder> m_child; // kept for reuse by every nested packet
};

// Passes a packet on to another sink while it is read, for a sink that checks or bounds
// what passes (throwing to refuse it) in the same read. A nested packet passes through
// the relay that nestedRelay makes for it.
class TPacketRelay : public TPacketSink
{
public:
    explicit TPacketRelay(TPacketSink &target) noexcept
        : m_target(target)
    {
    }

    void beginRows(const QList<TPacketField> &fields, qsizetype rowCount) override
    {
        m_target.beginRows(fields, rowCount);
    }
    void beginRow() override { m_target.beginRow(); }
    void cell(int field, QVariant &&value) override { m_target.cell(field, std::move(value)); }
    TPacketSink *beginNested(int field) override;
    void endNested(int field) override;
    void endRow() override { m_target.endRow(); }
    void statuses(const QList<TRowStatus> &status) override { m_target.statuses(status); }

protected:
    // The relay of the nested packet in `field`, passing it on to `target`.
    virtual std::unique_ptr<TPacketRelay> nestedRelay(int field, TPacketSink &target) = 0;

private:
    TPacketSink &m_target;
    std::unique_ptr<TPacketRelay> m_child;
};

// Reads the CBOR of one packet into `sink`; throws EPacketError as fromCbor does.
void readPacket(const QByteArray &bytes, TPacketSink &sink);
// Gives a packet in memory to `sink` as readPacket would give its bytes.
void replayPacket(const TDataPacket &packet, TPacketSink &sink);

} // namespace tw

Q_DECLARE_METATYPE(tw::TDataPacket)
