/*
 * Keeps rows in memory with a change log, cursors, indexes and master/detail links. Rows live in
 * TCdsTable trees held by a shared TCdsStore; the rows of a Dataset field sit in the owning row's
 * `details`, so nested data forms a tree. Each TClientDataSet is a cursor: `m_view` holds pointers
 * to its visible rows in index order. Edits go through a buffer row that Post writes back, marking
 * rows Inserted, Modified or Deleted and keeping the fetched cells. Packets come in through
 * TRowLoader and go out through packetOf and TDeltaBuilder. After each change, notifyOthers
 * rebuilds the views of the other cursors on the same store.
 */
#include "ClientDataSet.h"

#include "FileReading.h"
#include "SafeFileWriter.h"
#include "UnreadFiles.h"
#include "WallClock.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QVarLengthArray>

#include <memory>
#include <algorithm>
#include <cmath>
#include <iterator>
#include <new>
#include <unordered_map>
#include <unordered_set>

namespace tw {

struct TCdsTable;

// One stored row. Post fills `original` on the first edit of an Unmodified row. Reverting and the
// delta compare against it.
struct TCdsRow
{
    QVariantList cells; // data fields; Dataset cells stay null, their rows are in `details`
    QVariantList original; // the cells as fetched, once the row changed
    // Values of the calculated fields, in the order of m_calcDefs. A size different from that
    // count marks the row as not yet calculated, which rebuildView and appendArrived test for.
    QVariantList calc;
    TRowStatus status = TRowStatus::Unmodified;
    // Per field, the rows of a Dataset field, made when the first is put there: a row
    // whose nested fields hold nothing (most of a large cache) keeps no table.
    std::vector<std::shared_ptr<TCdsTable>> details;
    // Arrival number given by TCdsTable::add. It is the last tie-breaker of every ordering, so
    // rows with equal keys keep their arrival order.
    quint64 seq = 0;
};

struct TCdsTable
{
    std::vector<std::unique_ptr<TCdsRow>> rows; // in arrival order
    quint64 nextSeq = 0;

    // The counter only grows and numbers are not reused after erase, so within one table no two
    // rows share a seq.
    TCdsRow *add(std::unique_ptr<TCdsRow> row)
    {
        row->seq = nextSeq++;
        rows.push_back(std::move(row));
        return rows.back().get();
    }
    void erase(const TCdsRow *row)
    {
        // Linear search, and a row not in this table is ignored. Erasing destroys the row, so
        // views and lookups must have dropped their pointer to it first.
        const auto it = std::find_if(rows.begin(), rows.end(), [&](const auto &r) { return r.get() == row; });
        if (it != rows.end())
            rows.erase(it);
    }
};

// Shared by every cursor opened on the same rows. `defs` are the definitions the rows were loaded
// with, including nested definitions learnt from packets. Nested datasets hold the pointer but are
// not listed in `cursors`.
struct TCdsStore
{
    std::vector<TFieldDef> defs;
    std::shared_ptr<TCdsTable> root = std::make_shared<TCdsTable>();
    std::vector<TClientDataSet *> cursors; // top-level cursors on these rows
};

// A second ordering of the view by `fields`, with ties in view order. lookupInsert and lookupErase
// keep it in step, and every rebuild of the view drops it.
struct TClientDataSet::TLookup
{
    std::vector<int> fields;
    std::vector<TCdsRow *> rows; // visible rows by (fields, view order)
};

namespace {

[[noreturn]] void fail(const QString &message)
{
    throw EClientDataSetError(message);
}

bool isNullCell(const QVariant &v)
{
    // Both an invalid QVariant and a typed null count as null.
    return !v.isValid() || v.isNull();
}

int sign(qint64 v)
{
    return v < 0 ? -1 : (v > 0 ? 1 : 0);
}

// A cell of a data or calculated field, without copying it.
const QVariant &cellAt(const TCdsRow &row, int field, int dataCount)
{
    // A field past the row's lists gets a reference to one static empty value, so a row not yet
    // calculated compares as null without a copy.
    static const QVariant none;
    if (field < dataCount)
        return field < row.cells.size() ? row.cells.at(field) : none;
    return field - dataCount < row.calc.size() ? row.calc.at(field - dataCount) : none;
}

// Three-way compare giving -1, 0 or 1; null sorts before any value, and Dataset fields always
// compare equal. The fast path reads stored qint64 and QString values in place when both sides
// hold the same type.
int compareCells(const QVariant &a, const QVariant &b, TFieldType type)
{
    // Stored integers and texts (never null) compared in place, as an index or a
    // locate does again and again.
    const int ta = a.metaType().id();
    if (ta == b.metaType().id()) {
        if (ta == QMetaType::LongLong && type == TFieldType::Integer) {
            const qint64 x = *static_cast<const qint64 *>(a.constData());
            const qint64 y = *static_cast<const qint64 *>(b.constData());
            return x < y ? -1 : (x > y ? 1 : 0);
        }
        if (ta == QMetaType::QString && (type == TFieldType::Text || type == TFieldType::Memo))
            return sign(static_cast<const QString *>(a.constData())->compare(*static_cast<const QString *>(b.constData())));
    }
    const bool an = isNullCell(a);
    const bool bn = isNullCell(b);
    if (an || bn)
        return an == bn ? 0 : (an ? -1 : 1);
    switch (type) {
    case TFieldType::Integer: {
        const qint64 x = a.toLongLong();
        const qint64 y = b.toLongLong();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    case TFieldType::Boolean:
        // false sorts before true, giving -1, 0 or 1.
        return int(a.toBool()) - int(b.toBool());
    case TFieldType::Float: {
        const double x = a.toDouble();
        const double y = b.toDouble();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    case TFieldType::Text:
    case TFieldType::Memo:
        return sign(a.toString().compare(b.toString()));
    case TFieldType::DateTime: {
        const QDateTime x = a.toDateTime();
        const QDateTime y = b.toDateTime();
        return x < y ? -1 : (y < x ? 1 : 0);
    }
    case TFieldType::Blob:
        return sign(a.toByteArray().compare(b.toByteArray()));
    case TFieldType::Dataset:
        return 0;
    }
    return 0;
}

// The value as the field stores it; throws when it does not convert.
QVariant normalized(const QVariant &value, const TFieldDef &def)
{
    // Null and the packet's unassigned marker both become a null QVariant, whatever the field
    // type.
    if (isNullCell(value) || TDataPacket::isUnassigned(value))
        return {};
    // fail() throws, so this lambda never actually returns a value.
    const auto wrong = [&]() -> QVariant {
        fail(QStringLiteral("'%1' is not a valid value for field '%2'.").arg(value.toString(), def.name));
    };
    switch (def.type) {
    case TFieldType::Integer: {
        if (value.metaType() == QMetaType::fromType<double>()) {
            const double d = value.toDouble();
            // A double is taken only when it is whole and inside the qint64 range: 3.0 becomes 3,
            // while 3.5 and 1e19 are refused. The negated test also refuses NaN, for which every
            // comparison is false.
            if (!(d >= -9.2e18 && d <= 9.2e18) || d != double(qint64(d)))
                return wrong();
            return QVariant(qint64(d));
        }
        bool ok = false;
        const qint64 v = value.toLongLong(&ok);
        return ok ? QVariant(v) : wrong();
    }
    case TFieldType::Boolean:
        if (value.metaType() == QMetaType::fromType<bool>())
            return value;
        // Anything that reads as an integer maps to non-zero: 2 and "1" become true, 0 becomes
        // false. Text that is not a number is refused.
        if (value.canConvert<qint64>()) {
            bool ok = false;
            const qint64 v = value.toLongLong(&ok);
            if (ok)
                return QVariant(v != 0);
        }
        return wrong();
    case TFieldType::Float: {
        bool ok = false;
        const double v = value.toDouble(&ok);
        return ok ? QVariant(v) : wrong();
    }
    case TFieldType::Text:
    case TFieldType::Memo:
        // Every value is stored as its string form, so Text and Memo never refuse a value.
        return QVariant(value.toString());
    case TFieldType::DateTime:
        if (value.metaType() == QMetaType::fromType<QDateTime>())
            return value;
        // A date becomes the start of that day in local time.
        if (value.metaType() == QMetaType::fromType<QDate>())
            return QVariant(value.toDate().startOfDay());
        if (value.metaType() == QMetaType::fromType<QString>()) {
            const auto dt = parseWallClock(value.toString());
            return dt ? QVariant(*dt) : wrong();
        }
        return wrong();
    case TFieldType::Blob:
        if (value.metaType() == QMetaType::fromType<QByteArray>())
            return value;
        return wrong();
    // Dataset cells are never stored; their rows live in the row's `details`.
    case TFieldType::Dataset:
        return {};
    }
    return wrong();
}

// Case-insensitive linear search. The first match wins, and -1 means no match.
int defIndex(const std::vector<TFieldDef> &defs, const QString &name)
{
    for (size_t i = 0; i < defs.size(); ++i)
        if (defs[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

std::shared_ptr<TCdsTable> newTable()
{
    return std::make_shared<TCdsTable>();
}

std::unique_ptr<TCdsRow> emptyRow(const std::vector<TFieldDef> &defs)
{
    auto row = std::make_unique<TCdsRow>();
    // Every cell starts null, one per definition. calc and details stay empty until needed.
    row->cells.resize(qsizetype(defs.size()));
    return row;
}

// The rows of nested field `f` of `row`, none when nothing was ever put there.
TCdsTable *detailsOf(const TCdsRow &row, size_t f)
{
    return f < row.details.size() ? row.details[f].get() : nullptr;
}

// The same, to be read: an empty table when there are none.
const TCdsTable &detailsOrEmpty(const TCdsRow &row, size_t f)
{
    static const TCdsTable none;
    const TCdsTable *table = detailsOf(row, f);
    return table ? *table : none;
}

// The same, to put rows in: made when missing.
TCdsTable &detailsToFill(TCdsRow &row, size_t f, size_t fieldCount)
{
    if (row.details.size() <= f)
        row.details.resize(std::max(fieldCount, f + 1));
    if (!row.details[f])
        row.details[f] = newTable();
    return *row.details[f];
}

// The type a cell of the field is stored as; other values go through normalized().
QMetaType storedType(TFieldType type)
{
    switch (type) {
    case TFieldType::Integer:
        return QMetaType::fromType<qint64>();
    case TFieldType::Boolean:
        return QMetaType::fromType<bool>();
    case TFieldType::Float:
        return QMetaType::fromType<double>();
    case TFieldType::Text:
    case TFieldType::Memo:
        return QMetaType::fromType<QString>();
    case TFieldType::DateTime:
        return QMetaType::fromType<QDateTime>();
    case TFieldType::Blob:
        return QMetaType::fromType<QByteArray>();
    case TFieldType::Dataset:
        break;
    }
    return {};
}

// Puts the rows of a packet into a table while the packet is read, fields matched by
// name. Definitions still unknown (an empty list) are taken from the first packet met,
// so a nested field learns its fields from its first nested packet.
class TRowLoader final : public TPacketSink
{
public:
    // The loader keeps pointers to the table and definitions it fills. beginNested retargets the
    // child loader at each nested table in turn.
    TRowLoader(TCdsTable &table, std::vector<TFieldDef> &defs) noexcept
        : m_table(&table)
        , m_defs(&defs)
    {
    }

    bool changes() const noexcept { return m_changes; }

    // Runs once per packet, before its rows. It learns the definitions when there are none and
    // maps each packet column to a definition. It also caches each field's storage type for the
    // fast path in cell().
    void beginRows(const QList<TPacketField> &fields, qsizetype rowCount) override
    {
        std::vector<TFieldDef> &defs = *m_defs;
        if (defs.empty())
            for (const TPacketField &f : fields)
                defs.push_back({f.name, f.type, f.size, f.key, false, false, {}});
        m_defOf.assign(size_t(fields.size()), -1);
        // Mostly the packet's fields are the definitions in their order; otherwise they are
        // looked up by name (names in a packet are unique without regard to case).
        QHash<QString, qsizetype> byName;
        // With definitions A, B and packet fields B, A: at d = 0 the names differ, so the map is
        // built and A is found at 1; B is then found at 0.
        for (size_t d = 0; d < defs.size(); ++d) {
            qsizetype at = qsizetype(d);
            if (at >= fields.size() || fields[at].name.compare(defs[d].name, Qt::CaseInsensitive) != 0) {
                if (byName.isEmpty())
                    for (qsizetype f = 0; f < fields.size(); ++f)
                        byName.insert(fields[f].name.toCaseFolded(), f);
                at = byName.value(defs[d].name.toCaseFolded(), -1);
            }
            // A definition missing from the packet fails the whole read. Packet columns no
            // definition claims stay -1 and are skipped in cell().
            if (at < 0)
                fail(QStringLiteral("Field '%1' not found.").arg(defs[d].name));
            m_defOf[size_t(at)] = int(d);
        }
        m_stored.clear();
        for (const TFieldDef &d : defs)
            m_stored.push_back(storedType(d.type));
        m_table->rows.reserve(m_table->rows.size() + size_t(rowCount));
    }
    void beginRow() override { m_row = emptyRow(*m_defs); }
    void cell(int field, QVariant &&value) override
    {
        // Columns not kept and Dataset columns are dropped. A value already of the stored type is
        // moved in as it is; anything else goes through normalized(), which may throw.
        const int d = m_defOf[size_t(field)];
        if (d < 0 || (*m_defs)[size_t(d)].type == TFieldType::Dataset)
            return;
        QVariant &target = m_row->cells[d];
        if (value.metaType() == m_stored[size_t(d)])
            target = std::move(value);
        else
            target = normalized(value, (*m_defs)[size_t(d)]);
    }
    TPacketSink *beginNested(int field) override
    {
        const int d = m_defOf[size_t(field)];
        if (d < 0)
            return nullptr;
        TFieldDef &def = (*m_defs)[size_t(d)];
        if (def.type != TFieldType::Dataset)
            fail(QStringLiteral("Field '%1' holds nested rows where a value belongs.").arg(def.name));
        // One child loader serves every nested packet at this level. It is pointed at the current
        // row's details table and at the field's nested definitions, which the first nested packet
        // fills when empty.
        TCdsTable &nested = detailsToFill(*m_row, size_t(d), m_defs->size());
        if (!m_child)
            m_child = std::make_unique<TRowLoader>(nested, def.nested);
        m_child->m_table = &nested;
        m_child->m_defs = &def.nested;
        return m_child.get();
    }
    void endNested(int) override
    {
        // Carries the child's change flag up, so a change status anywhere in the tree is seen at
        // the top.
        if (m_child)
            m_changes = m_changes || m_child->m_changes;
    }
    // The table numbers each row as it finishes, so seq follows packet order.
    void endRow() override { m_table->add(std::move(m_row)); }
    void statuses(const QList<TRowStatus> &status) override
    {
        // Any status other than Unmodified marks the packet as a change set. LoadFromFile refuses
        // such files.
        m_changes = m_changes
            || std::any_of(status.begin(), status.end(), [](TRowStatus s) { return s != TRowStatus::Unmodified; });
    }

private:
    TCdsTable *m_table;
    std::vector<TFieldDef> *m_defs;
    std::vector<int> m_defOf; // packet column -> field, -1 when not kept
    std::vector<QMetaType> m_stored;
    std::unique_ptr<TCdsRow> m_row;
    std::unique_ptr<TRowLoader> m_child;
    bool m_changes = false;
};

// Builds a packet of the current state. Deleted rows are left out, and each Dataset cell is
// replaced by the packet of its details, built recursively. A field whose details were never made
// yields an empty packet that still carries its field list.
TDataPacket packetOf(const TCdsTable &table, const std::vector<TFieldDef> &defs)
{
    TDataPacket packet;
    for (const TFieldDef &d : defs)
        packet.fields.append(d.packetField());
    packet.rows.reserve(qsizetype(table.rows.size()));
    for (const auto &row : table.rows) {
        if (row->status == TRowStatus::Deleted)
            continue;
        TPacketRow prow;
        // Cells go out as they are now, not as they were fetched.
        prow.cells = row->cells;
        for (size_t f = 0; f < defs.size(); ++f)
            if (defs[f].type == TFieldType::Dataset)
                prow.cells[qsizetype(f)] = QVariant::fromValue(packetOf(detailsOrEmpty(*row, f), defs[f].nested));
        packet.rows.append(std::move(prow));
    }
    return packet;
}

// Counts every row that is not Unmodified, at every level: a Modified master with two Inserted
// details counts 3.
int countChanges(const TCdsTable &table)
{
    int n = 0;
    for (const auto &row : table.rows) {
        n += row->status != TRowStatus::Unmodified ? 1 : 0;
        for (const auto &d : row->details)
            if (d)
                n += countChanges(*d);
    }
    return n;
}

void revertRow(TCdsTable &owner, TCdsRow *row)
{
    // An inserted row is erased outright, so the pointer is dead after this. A Deleted row never
    // edited has an empty `original` and keeps its cells.
    if (row->status == TRowStatus::Inserted) {
        owner.erase(row);
        return;
    }
    if (!row->original.isEmpty())
        row->cells = row->original;
    row->original.clear();
    row->status = TRowStatus::Unmodified;
}

void mergeRow(TCdsTable &owner, TCdsRow *row)
{
    // Accepting a change: a deleted row goes for good, and any other row's current cells become
    // its new fetched state.
    if (row->status == TRowStatus::Deleted) {
        owner.erase(row);
        return;
    }
    row->status = TRowStatus::Unmodified;
    row->original.clear();
}

// Calls `settle` on every changed row, details before their master and last rows
// first, so that it may erase the row it is given.
void settleAll(TCdsTable &table, void (*settle)(TCdsTable &, TCdsRow *))
{
    // Walking backwards keeps the indices below i valid when `settle` erases row i. Details are
    // settled before their row, since erasing the master destroys its details with it.
    for (size_t i = table.rows.size(); i-- > 0;) {
        TCdsRow *row = table.rows[i].get();
        for (const auto &d : row->details)
            if (d)
                settleAll(*d, settle);
        if (row->status != TRowStatus::Unmodified)
            settle(table, row);
    }
}

QString keyText(const QVariant &key)
{
    // All null keys map to the same empty text.
    return isNullCell(key) ? QString() : key.toString();
}

// A row sent in a delta: where it lives and how to find it in the error packet.
struct TSentRow
{
    // The table that owns the row, so the row can be reverted or merged there after the apply.
    TCdsTable *owner;
    TCdsRow *row;
};

// Builds the change packet. It takes the rows that are not Unmodified (only those in `only` when
// it is set), plus unchanged masters that carry changed details. `sent` records each row's own
// change for settling after the apply. `byLevel` maps a level name and key text back to a row, so
// the provider's error rows can be matched. `levels` lists the nested field names met.
struct TDeltaBuilder
{
    const std::unordered_set<const TCdsRow *> *only = nullptr;
    std::vector<TSentRow> sent;
    QHash<QString, QHash<QString, TCdsRow *>> byLevel; // level name -> key text -> row
    QStringList levels;

    TDataPacket build(TCdsTable &table, const std::vector<TFieldDef> &defs, const QString &level)
    {
        TDataPacket packet;
        for (const TFieldDef &d : defs)
            packet.fields.append(d.packetField());
        // The root level has an empty name and is not listed.
        if (!level.isEmpty() && !levels.contains(level))
            levels << level;
        for (const auto &owned : table.rows) {
            TCdsRow *row = owned.get();
            // Cells start as the unassigned marker. Only keys, the values of inserted rows and the
            // changed values of modified rows are filled in; everything else stays unassigned.
            QVariantList cells(qsizetype(defs.size()), TDataPacket::unassigned());
            bool nestedChanges = false;
            for (size_t f = 0; f < defs.size(); ++f) {
                // The details of a deleted row are not sent.
                if (defs[f].type != TFieldType::Dataset || row->status == TRowStatus::Deleted)
                    continue;
                TCdsTable none;
                TCdsTable *details = detailsOf(*row, f);
                // When no details table exists, an empty local table is walked and yields no rows.
                TDataPacket nested = build(details ? *details : none, defs[f].nested, defs[f].name);
                if (!nested.rows.isEmpty()) {
                    cells[qsizetype(f)] = QVariant::fromValue(nested);
                    nestedChanges = true;
                }
            }
            // The row's own change is sent only when it has one and, in a retry round, when it is
            // among the rows chosen for retry.
            const bool own = row->status != TRowStatus::Unmodified && (!only || only->count(row));
            if (!own && !nestedChanges)
                continue;
            // A master sent only to carry its details goes as Unmodified.
            const TRowStatus status = own ? row->status : TRowStatus::Unmodified;
            // A field of a Modified row is sent when its value compares different or when exactly
            // one side is null. The null test catches a typed null against 0 or an empty string of
            // the same type, which the in-place compare in compareCells counts as equal.
            for (size_t f = 0; f < defs.size(); ++f) {
                const qsizetype c = qsizetype(f);
                if (defs[f].type == TFieldType::Dataset)
                    continue;
                // Keys are sent for every row. A deleted row that was edited first sends its
                // fetched key, so the provider can find the stored row.
                if (defs[f].key)
                    cells[c] = row->status == TRowStatus::Deleted && !row->original.isEmpty() ? row->original.at(c)
                                                                                            : row->cells.at(c);
                else if (status == TRowStatus::Inserted)
                    cells[c] = row->cells.at(c);
                else if (status == TRowStatus::Modified
                         && compareCells(row->cells.at(c), row->original.at(c), defs[f].type) != 0)
                    cells[c] = row->cells.at(c);
                else if (status == TRowStatus::Modified && isNullCell(row->cells.at(c))
                         != isNullCell(row->original.at(c)))
                    cells[c] = row->cells.at(c);
            }
            // Every sent row is indexed by each of its key values at this level; a composite key
            // gives one entry per key field, and a later row with the same key text replaces the
            // earlier one.
            for (size_t f = 0; f < defs.size(); ++f)
                if (defs[f].key)
                    byLevel[level].insert(keyText(cells.at(qsizetype(f))), row);
            if (own)
                sent.push_back({&table, row});
            packet.rows.append({status, cells});
        }
        return packet;
    }
};

// Marks a change of the view in progress; restores the previous mark.
class TBusy
{
public:
    // The previous value is restored on exit, so a nested busy section does not clear the outer
    // one's mark.
    explicit TBusy(bool &flag)
        : m_flag(flag)
        , m_was(flag)
    {
        flag = true;
    }
    ~TBusy() { m_flag = m_was; }

private:
    bool &m_flag;
    bool m_was;
};

// Hands a packet on to `target` and refuses it once it holds more values (rows, cells and
// nested packets, all levels together) than `left` allows; a row count announced up front
// is refused before the target makes room for it.
class TValueLimit : public TPacketRelay
{
public:
    // `left` is shared by reference with every nested relay made by nestedRelay, so one budget
    // covers all levels. `limit` only goes into the message.
    TValueLimit(TPacketSink &target, qint64 limit, qint64 &left)
        : TPacketRelay(target)
        , m_limit(limit)
        , m_left(left)
    {
    }
    void beginRows(const QList<TPacketField> &fields, qsizetype rowCount) override
    {
        // With 100 values left, a packet announcing 150 rows fails here, before any row arrives.
        if (rowCount > m_left)
            refuse();
        TPacketRelay::beginRows(fields, rowCount);
    }
    void beginRow() override
    {
        take();
        TPacketRelay::beginRow();
    }
    void cell(int field, QVariant &&value) override
    {
        take();
        TPacketRelay::cell(field, std::move(value));
    }
    TPacketSink *beginNested(int field) override
    {
        take();
        return TPacketRelay::beginNested(field);
    }

protected:
    std::unique_ptr<TPacketRelay> nestedRelay(int, TPacketSink &target) override
    {
        return std::make_unique<TValueLimit>(target, m_limit, m_left);
    }

private:
    void take()
    {
        // Each row, cell and nested packet costs one, so a row of three cells costs four.
        if (--m_left < 0)
            refuse();
    }
    [[noreturn]] void refuse() const
    {
        throw EPacketError(QStringLiteral("it holds more than %1 values.").arg(m_limit));
    }

    qint64 m_limit;
    qint64 &m_left;
};

} // namespace

// ---- record views ---------------------------------------------------------------

QVariant TRecordView::value(int field) const
{
    // Indexes past the data definitions read calculated values. Cells missing from the row read as
    // a null QVariant.
    const int n = int(m_dataSet.dataDefs().size());
    if (field < n)
        return field < m_row.cells.size() ? m_row.cells.at(field) : QVariant();
    return field - n < m_row.calc.size() ? m_row.calc.at(field - n) : QVariant();
}

QVariant TRecordView::value(const QString &field) const
{
    const int i = m_dataSet.fieldIndex(field);
    if (i < 0)
        fail(QStringLiteral("Field '%1' not found.").arg(field));
    return value(i);
}

// Only calculated fields may be set. With 4 data fields, field 5 is calc[1]. The value is
// normalized to the field's type, which may throw.
void TCalcRecord::setValue(const QString &calculatedField, const QVariant &value)
{
    const int i = m_dataSet.fieldIndex(calculatedField);
    if (i < 0 || !m_dataSet.isCalculated(i))
        fail(QStringLiteral("Field '%1' is not a calculated field.").arg(calculatedField));
    const int c = i - int(m_dataSet.dataDefs().size());
    m_writable.calc[c] = normalized(value, m_dataSet.fieldDef(i));
}

// ---- definition and sources -------------------------------------------------------

TClientDataSet::TClientDataSet(QObject *parent)
    : QObject(parent)
{
}

TClientDataSet::~TClientDataSet()
{
    // Details lose their master and are marked Inactive directly, without Close, so no signals go
    // to them. Their views are cleared because the rows can no longer be reached through the
    // master.
    for (TClientDataSet *d : m_details) {
        d->m_master = nullptr;
        d->m_state = TDataSetState::Inactive;
        d->m_view.clear();
    }
    // Taken off the master's list, so the master never reaches a destroyed detail.
    if (m_master)
        std::erase(m_master->m_details, this);
    detachStore();
}

void TClientDataSet::addField(TFieldDef field)
{
    // Definitions change only while closed; opening copies them into a new store.
    if (Active())
        fail(QStringLiteral("Cannot perform this operation on an open dataset."));
    m_defs.push_back(std::move(field));
}

void TClientDataSet::addCalculatedField(const QString &name, TFieldType type, int size)
{
    if (Active())
        fail(QStringLiteral("Cannot perform this operation on an open dataset."));
    m_calcDefs.push_back({name, type, size, false, true, false, {}});
}

void TClientDataSet::setOnCalcFields(std::function<void(TCalcRecord &)> callback)
{
    m_onCalc = std::move(callback);
}

void TClientDataSet::clearFields()
{
    if (Active())
        fail(QStringLiteral("Cannot perform this operation on an open dataset."));
    m_defs.clear();
    m_calcDefs.clear();
}

void TClientDataSet::setProvider(std::shared_ptr<TDataProvider> provider)
{
    m_provider = std::move(provider);
}

// Binds this dataset to a Dataset field of `master`. It closes, drops any key-field link and
// registers with the master. If the master is already open it opens at once, reading its rows
// through the master's current row.
void TClientDataSet::setDataSetField(TClientDataSet *master, const QString &datasetField)
{
    if (Active())
        Close();
    if (m_master)
        std::erase(m_master->m_details, this);
    m_master = master;
    m_datasetField = datasetField;
    m_masterFields.clear();
    m_detailFields.clear();
    if (master) {
        master->m_details.push_back(this);
        if (master->Active())
            Open();
    }
}

// Links by key fields: a row shows only when each detail field equals the master's current value.
// Both lists are ';'-separated and pair up in order, for example "Id;Year" with "OrderId;Year".
// When open, the view is rebuilt at once.
void TClientDataSet::setMasterLink(TClientDataSet *master, const QString &masterFields, const QString &detailFields)
{
    if (m_master)
        std::erase(m_master->m_details, this);
    m_master = master;
    m_datasetField.clear();
    m_masterFields = masterFields.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    m_detailFields = detailFields.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    if (m_masterFields.size() != m_detailFields.size())
        fail(QStringLiteral("The master and detail field lists differ in length."));
    if (master)
        master->m_details.push_back(this);
    if (Active())
        rebuildView(false);
}

void TClientDataSet::setOnReconcileError(std::function<TReconcileAction(TClientDataSet &, const TReconcileError &)> handler)
{
    m_onReconcile = std::move(handler);
}

// ---- opening and closing ----------------------------------------------------------

const std::vector<TFieldDef> &TClientDataSet::dataDefs() const
{
    // Closed: the dataset's own definitions. Nested: the master's nested definitions for the
    // field, as learnt from packets. Otherwise: the store's definitions.
    if (!m_store)
        return m_defs;
    if (m_datasetFieldIndex >= 0 && m_master)
        return m_master->dataDefs()[size_t(m_datasetFieldIndex)].nested;
    return m_store->defs;
}

TCdsTable *TClientDataSet::tableToFill() const
{
    // For a nested dataset this makes the details table on the master's current row when it is
    // missing, since Post needs somewhere to put a row. table() only reads, and gives null
    // instead.
    if (m_store && m_datasetFieldIndex >= 0) {
        TCdsRow *masterRow = m_master ? m_master->currentRow() : nullptr;
        return masterRow ? &detailsToFill(*masterRow, size_t(m_datasetFieldIndex), m_master->dataDefs().size()) : nullptr;
    }
    return table();
}

TCdsTable *TClientDataSet::table() const
{
    if (!m_store)
        return nullptr;
    if (m_datasetFieldIndex >= 0) {
        const TCdsRow *masterRow = m_master ? m_master->currentRow() : nullptr;
        return masterRow ? detailsOf(*masterRow, size_t(m_datasetFieldIndex)) : nullptr;
    }
    return m_store->root.get();
}

void TClientDataSet::attachStore(std::shared_ptr<TCdsStore> store)
{
    // Locate's cached columns are field indexes of the old definitions, so they are dropped.
    m_locateFields.clear();
    m_locateCols.clear();
    m_store = std::move(store);
    m_store->cursors.push_back(this);
}

void TClientDataSet::detachStore()
{
    if (m_store)
        std::erase(m_store->cursors, this);
    m_store.reset();
}

void TClientDataSet::CreateDataSet()
{
    if (m_defs.empty())
        fail(QStringLiteral("The dataset has no field definitions."));
    if (Active())
        Close();
    auto store = std::make_shared<TCdsStore>();
    store->defs = m_defs;
    attachStore(store);
    // A new empty store has no provider rows pending.
    m_providerEof = true;
    finishOpen();
}

// Shows the rows and opens the nested datasets with their master.
void TClientDataSet::finishOpen()
{
    // An index named while closed orders the rows from the first showing.
    m_indexFields = parseFields(m_indexFieldNames);
    setState(TDataSetState::Browse);
    rebuildView(false);
    emit opened();
    // Nested datasets open after the master is shown, so each reads through the master's current
    // row.
    for (TClientDataSet *d : m_details)
        if (!d->m_datasetField.isEmpty())
            d->Open();
}

void TClientDataSet::Open()
{
    if (Active())
        return;
    // Picks the source. A nested field reads through its master. A named file is read when there
    // is no provider or the file exists. Otherwise the provider is asked for the first packet.
    if (!m_datasetField.isEmpty()) {
        if (!m_master || !m_master->Active())
            fail(QStringLiteral("The master dataset of %1 is not open.").arg(m_datasetField));
        const int i = m_master->fieldIndex(m_datasetField);
        if (i < 0 || m_master->fieldDef(i).type != TFieldType::Dataset)
            fail(QStringLiteral("Field '%1' not found.").arg(m_datasetField));
        m_datasetFieldIndex = i;
        m_store = m_master->m_store;
        finishOpen();
        return;
    }
    // With a file named and a provider set, a file that does not exist yet falls through to the
    // provider.
    if (!m_fileName.isEmpty() && (!m_provider || QFileInfo::exists(m_fileName))) {
        LoadFromFile(m_fileName);
        return;
    }
    if (!m_provider)
        fail(QStringLiteral("Missing data provider or data packet."));
    bool eof = true;
    auto store = readStore([&](TPacketSink &sink) { readFromProvider(true, eof, sink); });
    // A negative packet size counts as having read to the end, so no further packet is asked for.
    m_providerEof = m_packetRecords < 0 || eof;
    openStore(std::move(store));
}

void TClientDataSet::Open(const TWorkRunner &runner)
{
    if (Active())
        return;
    // Cases that need no reading off the caller's side, or that cannot be read that way, go to
    // plain Open(): nested fields, no provider, an existing file, or no field definitions.
    if (!m_datasetField.isEmpty() || !m_provider || (!m_fileName.isEmpty() && QFileInfo::exists(m_fileName))
        || m_defs.empty()) {
        Open();
        return;
    }
    m_provider->prepareRead();
    // What the work reads of this dataset stays as it is until the work has ended.
    const std::vector<int> index = parseFields(m_indexFieldNames);
    std::shared_ptr<TCdsStore> store;
    std::vector<TCdsRow *> ordered;
    bool eof = true;
    runner([&] {
        store = readStore([&](TPacketSink &sink) { readFromProvider(true, eof, sink); });
        calculateAll(*store->root);
        ordered = inIndexOrder(store->root->rows, index);
    });
    if (Active())
        return; // opened meanwhile
    m_providerEof = m_packetRecords < 0 || eof;
    attachStore(std::move(store));
    // rebuildView uses this order only when the index is unchanged and the row count still
    // matches.
    m_presorted = std::move(ordered);
    m_presortedIndex = index;
    finishOpen();
}

std::vector<TCdsRow *> TClientDataSet::inIndexOrder(const std::vector<std::unique_ptr<TCdsRow>> &rows,
                                                    const std::vector<int> &index) const
{
    // Stable sort by the index fields with seq as the final tie, the same order compareOrder
    // gives. A presorted list can therefore replace the sort in rebuildView. Field types are
    // looked up once, outside the comparator.
    std::vector<TCdsRow *> ordered;
    ordered.reserve(rows.size());
    for (const auto &row : rows)
        ordered.push_back(row.get());
    const std::vector<TFieldDef> &defs = dataDefs();
    const int n = int(defs.size());
    std::vector<TFieldType> types;
    for (const int f : index)
        types.push_back(f < n ? defs[size_t(f)].type : m_calcDefs[size_t(f - n)].type);
    std::stable_sort(ordered.begin(), ordered.end(), [&](const TCdsRow *a, const TCdsRow *b) {
        for (size_t i = 0; i < index.size(); ++i) {
            const int c = compareCells(cellAt(*a, index[i], n), cellAt(*b, index[i], n), types[i]);
            if (c != 0)
                return c < 0;
        }
        return a->seq < b->seq;
    });
    return ordered;
}

void TClientDataSet::readFromProvider(bool restart, bool &eof, TPacketSink &sink)
{
    // A provider that cannot stream into a sink returns false. It hands back a whole packet
    // instead, which is replayed into the same sink.
    if (!m_provider->readRecords(m_params, m_packetRecords, restart, eof, sink))
        replayPacket(m_provider->getRecords(m_params, m_packetRecords, restart, eof), sink);
}

std::shared_ptr<TCdsStore> TClientDataSet::readStore(const std::function<void(TPacketSink &)> &read,
                                                     bool *changes) const
{
    // Starts from the dataset's own definitions. Definitions still empty are learnt from the first
    // packet. `changes` reports whether any row came with a change status.
    auto store = std::make_shared<TCdsStore>();
    store->defs = m_defs;
    TRowLoader loader(*store->root, store->defs);
    read(loader);
    if (changes)
        *changes = loader.changes();
    return store;
}

void TClientDataSet::openStore(std::shared_ptr<TCdsStore> store)
{
    attachStore(std::move(store));
    // Rows are calculated before the view is built, so rebuildView finds them done.
    calculateAll(*m_store->root);
    finishOpen();
}

void TClientDataSet::openFromPacket(const TDataPacket &packet)
{
    openStore(readStore([&](TPacketSink &sink) { replayPacket(packet, sink); }));
}

void TClientDataSet::Close()
{
    m_locateFields.clear();
    m_locateCols.clear();
    m_presorted.clear();
    if (!Active())
        return;
    // Nested details close first, as they read through this dataset's rows.
    for (TClientDataSet *d : m_details)
        if (!d->m_datasetField.isEmpty())
            d->Close();
    // An edit not yet posted is discarded.
    m_buffer.reset();
    if (signalsOn())
        emit aboutToReset();
    m_view.clear();
    m_lookups.clear();
    m_walkedLookup.clear();
    m_walkedRows = 0;
    m_pos = -1;
    m_bof = m_eof = true;
    // A nested dataset was never listed among the store's cursors, so it only drops its reference.
    if (m_datasetFieldIndex >= 0) {
        m_store.reset();
        m_datasetFieldIndex = -1;
    } else {
        detachStore();
    }
    m_state = TDataSetState::Inactive;
    if (signalsOn())
        emit reset();
    emit stateChanged(m_state);
    emit closed();
    // Key-linked details stay open. Rebuilt now, they show no rows, since visible() hides every
    // row while the master is closed.
    for (TClientDataSet *d : m_details)
        if (d->m_datasetField.isEmpty() && d->Active())
            d->rebuildView(false);
}

void TClientDataSet::setActive(bool active)
{
    if (active)
        Open();
    else
        Close();
}

bool TClientDataSet::hasMorePackets() const noexcept
{
    // Nested datasets never fetch; their rows come with the master's.
    return Active() && m_provider && !m_providerEof && m_datasetFieldIndex < 0;
}

bool TClientDataSet::GetNextPacket()
{
    // Listeners of the row signals may ask for more while the view is changing.
    if (!hasMorePackets() || m_busy)
        return false;
    const TBusy busy(m_busy);
    // Read aside first, so that a refused packet adds no row.
    TCdsTable arrived;
    // Numbering continues from the table's counter, so seq stays unique once the rows are moved
    // in.
    arrived.nextSeq = m_store->root->nextSeq;
    bool eof = true;
    TRowLoader loader(arrived, m_store->defs);
    readFromProvider(false, eof, loader);
    // An empty packet also ends fetching, so fetchAll stops even when the provider never reports
    // the end.
    m_providerEof = eof || arrived.rows.empty();
    // True when rows were added, whether or not any of them is visible.
    return appendArrived(arrived);
}

void TClientDataSet::AppendData(const TDataPacket &packet)
{
    checkBrowse();
    if (m_datasetFieldIndex >= 0)
        fail(QStringLiteral("Rows cannot be added to a nested dataset."));
    TCdsTable arrived;
    arrived.nextSeq = m_store->root->nextSeq;
    TRowLoader loader(arrived, m_store->defs);
    replayPacket(packet, loader);
    appendArrived(arrived);
}

void TClientDataSet::AppendData(const std::function<void(TPacketSink &)> &read, const TWorkRunner &runner)
{
    checkBrowse();
    if (m_datasetFieldIndex >= 0)
        fail(QStringLiteral("Rows cannot be added to a nested dataset."));
    // The store and index are taken before the work runs. If the dataset closes, moves to another
    // store or changes its index meanwhile, the result is dropped or sorted again.
    const std::shared_ptr<TCdsStore> store = m_store;
    TCdsTable arrived;
    arrived.nextSeq = store->root->nextSeq;
    const std::vector<int> index = m_indexFields;
    std::vector<TCdsRow *> ordered;
    runner([&] {
        TRowLoader loader(arrived, store->defs);
        read(loader);
        calculateAll(arrived);
        ordered = inIndexOrder(arrived.rows, index);
    });
    if (!Active() || m_store != store)
        return; // closed meanwhile: the rows belong to nothing shown
    // The index changed while the work ran. An empty `ordered` makes appendArrived sort again by
    // the current index.
    if (index != m_indexFields)
        ordered.clear();
    appendArrived(arrived, std::move(ordered));
}

bool TClientDataSet::appendArrived(TCdsTable &arrived, std::vector<TCdsRow *> ordered)
{
    TCdsTable &t = *m_store->root;
    const size_t first = t.rows.size();
    // Rows calculated during the work are left as they are; the others are calculated now.
    for (const auto &row : arrived.rows)
        if (m_calcDefs.size() != size_t(row->calc.size()))
            calculate(*row);
    // `ordered` must hold exactly the arrived rows; otherwise it is built again.
    if (ordered.size() != arrived.rows.size())
        ordered = inIndexOrder(arrived.rows, m_indexFields);
    t.rows.reserve(first + arrived.rows.size());
    // After the move, `arrived` holds empty pointers, but `ordered` still points at the rows,
    // which t now owns.
    std::move(arrived.rows.begin(), arrived.rows.end(), std::back_inserter(t.rows));
    t.nextSeq = arrived.nextSeq;
    const size_t end = t.rows.size();
    std::erase_if(ordered, [this](const TCdsRow *row) { return !visible(*row); });
    if (ordered.size() == 1) {
        insertIntoView(ordered.front(), true);
    } else if (!ordered.empty()) {
        // Look-ups are made again when next needed.
        m_lookups.clear();
        m_walkedLookup.clear();
        m_walkedRows = 0;
        const bool tell = signalsOn();
        const int shown = int(m_view.size());
        // If the view ends with key 10 and the arrivals begin at 12, they are appended. If they
        // begin at 5, they are merged.
        if (m_view.empty() || compareOrder(m_view.back(), ordered.front()) < 0) {
            if (tell)
                emit rowsAboutToBeInserted(shown, shown + int(ordered.size()) - 1);
            m_view.insert(m_view.end(), ordered.begin(), ordered.end());
            if (tell)
                emit rowsInserted(shown, int(m_view.size()) - 1);
        } else {
            const TBusy busy(m_busy);
            const TCdsRow *current = currentRow();
            if (tell)
                emit aboutToReset();
            std::vector<TCdsRow *> merged;
            merged.reserve(m_view.size() + ordered.size());
            std::merge(m_view.begin(), m_view.end(), ordered.begin(), ordered.end(), std::back_inserter(merged),
                       [&](const TCdsRow *a, const TCdsRow *b) { return compareOrder(a, b) < 0; });
            m_view = std::move(merged);
            // The current row is found again by pointer; its index has grown by the number of rows
            // merged in before it.
            if (current)
                m_pos = int(std::find(m_view.begin(), m_view.end(), current) - m_view.begin());
            m_bof = m_pos <= 0;
            m_eof = m_view.empty();
            if (tell) {
                emit reset();
                emit currentChanged(m_pos);
            }
        }
    }
    // A view that was empty and now has rows gets its first row as current.
    if (m_pos < 0 && !m_view.empty())
        setCurrent(0);
    notifyOthers();
    return end > first;
}

void TClientDataSet::fetchAll()
{
    while (GetNextPacket()) {
    }
}

// ---- fields -----------------------------------------------------------------------

int TClientDataSet::fieldCount() const
{
    // Data fields come first, then calculated fields, in one index range.
    return int(dataDefs().size() + m_calcDefs.size());
}

const TFieldDef &TClientDataSet::fieldDef(int field) const
{
    const auto &defs = dataDefs();
    if (field < 0 || field >= fieldCount())
        fail(QStringLiteral("Field index %1 out of range.").arg(field));
    return field < int(defs.size()) ? defs[size_t(field)] : m_calcDefs[size_t(field) - defs.size()];
}

int TClientDataSet::fieldIndex(const QString &name) const
{
    const int i = defIndex(dataDefs(), name);
    if (i >= 0)
        return i;
    const int c = defIndex(m_calcDefs, name);
    return c < 0 ? -1 : int(dataDefs().size()) + c;
}

bool TClientDataSet::isCalculated(int field) const
{
    return field >= int(dataDefs().size()) && field < fieldCount();
}

void TClientDataSet::calculate(TCdsRow &row) const
{
    // calc is reset to nulls of the right size first, so the size checks elsewhere see the row as
    // calculated even without a callback.
    row.calc = QVariantList(qsizetype(m_calcDefs.size()));
    if (m_onCalc && !m_calcDefs.empty()) {
        TCalcRecord record(*this, row);
        m_onCalc(record);
    }
}

void TClientDataSet::calculateAll(TCdsTable &t) const
{
    // With no calculated fields, every row's empty calc already matches the count of zero.
    if (m_calcDefs.empty())
        return;
    for (const auto &row : t.rows)
        calculate(*row);
}

void TClientDataSet::checkActive() const
{
    if (!Active())
        fail(QStringLiteral("Cannot perform this operation on a closed dataset."));
}

void TClientDataSet::checkBrowse() const
{
    // Only checks that the dataset is open.
    checkActive();
}

std::vector<int> TClientDataSet::parseFields(const QString &fields) const
{
    std::vector<int> out;
    // Names are trimmed: "Name; Id" gives the indexes of Name and Id. An unknown name fails.
    for (const QString &name : fields.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const int i = fieldIndex(name.trimmed());
        if (i < 0)
            fail(QStringLiteral("Field '%1' not found.").arg(name.trimmed()));
        out.push_back(i);
    }
    return out;
}

// ---- cursor -----------------------------------------------------------------------

TCdsRow *TClientDataSet::currentRow() const
{
    return m_pos >= 0 && m_pos < int(m_view.size()) ? m_view[size_t(m_pos)] : nullptr;
}

int TClientDataSet::RecordCount() const
{
    return int(m_view.size());
}

int TClientDataSet::RecNo() const noexcept
{
    // One-based; 0 when there is no current row.
    return m_pos + 1;
}

void TClientDataSet::setCurrent(int pos, bool announce)
{
    const int n = int(m_view.size());
    // Clamped into the view: 7 in a view of 5 rows becomes 4, and any value in an empty view
    // becomes -1. Details are rebuilt on every call; the signal goes out only on a move.
    pos = n == 0 ? -1 : std::clamp(pos, 0, n - 1);
    const bool moved = pos != m_pos;
    m_pos = pos;
    m_bof = pos <= 0;
    m_eof = n == 0;
    refreshDetails();
    if (announce && signalsOn() && moved)
        emit currentChanged(m_pos);
}

void TClientDataSet::setRecNo(int recNo)
{
    checkActive();
    // A pending edit is posted first, so moving never drops it.
    if (m_state != TDataSetState::Browse)
        Post();
    setCurrent(recNo - 1);
    m_bof = m_pos <= 0;
    m_eof = m_view.empty();
}

void TClientDataSet::First()
{
    setRecNo(1);
    m_bof = true;
}

void TClientDataSet::Last()
{
    checkActive();
    if (m_state != TDataSetState::Browse)
        Post();
    // Every remaining packet is fetched first, so the last row shown is the true last row.
    fetchAll();
    setCurrent(int(m_view.size()) - 1);
    m_eof = true;
}

void TClientDataSet::Next()
{
    checkActive();
    if (m_state != TDataSetState::Browse)
        Post();
    // At the end of what is loaded, one more packet is asked for before eof is set.
    if (m_pos + 1 >= int(m_view.size()))
        GetNextPacket();
    if (m_pos + 1 < int(m_view.size())) {
        setCurrent(m_pos + 1);
        m_bof = false;
        m_eof = false;
    } else {
        m_eof = true;
    }
}

void TClientDataSet::Prior()
{
    checkActive();
    if (m_state != TDataSetState::Browse)
        Post();
    if (m_pos > 0) {
        setCurrent(m_pos - 1);
        m_eof = false;
        m_bof = false;
    } else {
        m_bof = true;
    }
}

QVariant TClientDataSet::value(int field) const
{
    checkActive();
    // While editing, reads come from the buffer, so values not yet posted are seen.
    const TCdsRow *row = m_buffer ? m_buffer.get() : currentRow();
    if (!row)
        return {};
    if (field < 0 || field >= fieldCount())
        fail(QStringLiteral("Field index %1 out of range.").arg(field));
    return TRecordView(*this, *row).value(field);
}

QVariant TClientDataSet::value(const QString &field) const
{
    const int i = fieldIndex(field);
    if (i < 0)
        fail(QStringLiteral("Field '%1' not found.").arg(field));
    return value(i);
}

QVariant TClientDataSet::valueAt(int row, int field) const
{
    // Out of range gives null instead of throwing. The edit buffer is not consulted here.
    if (row < 0 || row >= int(m_view.size()) || field < 0 || field >= fieldCount())
        return {};
    return TRecordView(*this, *m_view[size_t(row)]).value(field);
}

bool TClientDataSet::isNull(const QString &field) const
{
    return isNullCell(value(field));
}

void TClientDataSet::setValue(const QString &field, const QVariant &value)
{
    const int i = fieldIndex(field);
    if (i < 0)
        fail(QStringLiteral("Field '%1' not found.").arg(field));
    setValue(i, value);
}

void TClientDataSet::setValue(int field, const QVariant &value)
{
    checkActive();
    if (!m_buffer)
        fail(QStringLiteral("Dataset not in edit or insert mode."));
    const TFieldDef &def = fieldDef(field);
    if (isCalculated(field) || def.readOnly || def.autoIncrement || def.type == TFieldType::Dataset)
        fail(QStringLiteral("Field '%1' cannot be modified.").arg(def.name));
    // Only the buffer changes; Post writes it to the stored row.
    m_buffer->cells[field] = normalized(value, def);
}

// ---- order, filter and view ----------------------------------------------------------

bool TClientDataSet::visible(const TCdsRow &row) const
{
    // A row shows when it is not deleted and, when linked by key fields, matches the master's
    // current values. A null master value hides every row. It must also pass the filter when
    // filtering is on.
    if (row.status == TRowStatus::Deleted)
        return false;
    if (!m_masterFields.isEmpty()) {
        if (!m_master || !m_master->Active() || !m_master->currentRow())
            return false;
        for (qsizetype i = 0; i < m_masterFields.size(); ++i) {
            const int d = fieldIndex(m_detailFields.at(i));
            const QVariant mv = m_master->value(m_masterFields.at(i));
            if (d < 0 || isNullCell(mv) || compareCells(TRecordView(*this, row).value(d), mv, fieldDef(d).type) != 0)
                return false;
        }
    }
    return !m_filtered || !m_filter || m_filter(TRecordView(*this, row));
}

int TClientDataSet::compareOrder(const TCdsRow *a, const TCdsRow *b) const
{
    // Compares the index fields in turn, then seq. Two different rows of one table never compare
    // 0, which is what lowerBound and viewPosition rely on to find a row by pointer.
    const int n = int(dataDefs().size());
    for (const int f : m_indexFields) {
        const int c = compareCells(cellAt(*a, f, n), cellAt(*b, f, n), fieldDef(f).type);
        if (c != 0)
            return c;
    }
    return a->seq < b->seq ? -1 : (a->seq > b->seq ? 1 : 0);
}

int TClientDataSet::lowerBound(const TCdsRow *row) const
{
    const auto it = std::lower_bound(m_view.begin(), m_view.end(), row,
                                     [&](const TCdsRow *x, const TCdsRow *y) { return compareOrder(x, y) < 0; });
    return int(it - m_view.begin());
}

int TClientDataSet::viewPosition(const TCdsRow *row) const
{
    const int pos = lowerBound(row);
    // -1 when the row is not in the view. The search assumes the row's values have not changed
    // since it was placed.
    return pos < int(m_view.size()) && m_view[size_t(pos)] == row ? pos : -1;
}

bool TClientDataSet::lookupLess(const TLookup &lookup, const TCdsRow *x, const TCdsRow *y) const
{
    const int n = int(dataDefs().size());
    for (const int f : lookup.fields) {
        const int c = compareCells(cellAt(*x, f, n), cellAt(*y, f, n), fieldDef(f).type);
        if (c != 0)
            return c < 0;
    }
    // Ties go by view order, so among rows with equal keys the first in the lookup is also the
    // first in the view.
    return compareOrder(x, y) < 0;
}

void TClientDataSet::lookupErase(const TCdsRow *row)
{
    // Must run before a row's values change, since the search uses those values to find it.
    for (const auto &l : m_lookups) {
        const auto less = [&](const TCdsRow *x, const TCdsRow *y) { return lookupLess(*l, x, y); };
        const auto it = std::lower_bound(l->rows.begin(), l->rows.end(), row, less);
        if (it != l->rows.end() && *it == row)
            l->rows.erase(it);
    }
}

void TClientDataSet::lookupInsert(TCdsRow *row)
{
    for (const auto &l : m_lookups) {
        const auto less = [&](const TCdsRow *x, const TCdsRow *y) { return lookupLess(*l, x, y); };
        l->rows.insert(std::lower_bound(l->rows.begin(), l->rows.end(), row, less), row);
    }
}

void TClientDataSet::insertIntoView(TCdsRow *row, bool announce)
{
    const int pos = lowerBound(row);
    const bool tell = announce && signalsOn();
    if (tell)
        emit rowsAboutToBeInserted(pos, pos);
    m_view.insert(m_view.begin() + pos, row);
    // The current position moves down one when a row goes in at or before it, so the same row
    // stays current.
    if (m_pos >= pos)
        ++m_pos;
    lookupInsert(row);
    if (tell)
        emit rowsInserted(pos, pos);
}

// Puts a row whose values just changed where it now belongs; `oldPos` is where it was
// (-1 when it was hidden). Lookups must have dropped it before the change.
void TClientDataSet::reposition(TCdsRow *row, int oldPos)
{
    // Busy while the view is reordered, so a listener's GetNextPacket does nothing during it.
    const TBusy busy(m_busy);
    const bool show = visible(*row);
    const bool tell = signalsOn();
    if (oldPos >= 0) {
        m_view.erase(m_view.begin() + oldPos);
        // The row is taken out before the search: left in its old place with new values, the view
        // would not be sorted for lowerBound.
        const int newPos = show ? lowerBound(row) : -1;
        if (newPos == oldPos) {
            m_view.insert(m_view.begin() + oldPos, row);
            lookupInsert(row);
            if (tell)
                emit rowChanged(oldPos);
            return;
        }
        // Put back for a moment, so the removal signals describe the view that listeners still
        // see.
        m_view.insert(m_view.begin() + oldPos, row);
        if (tell)
            emit rowsAboutToBeRemoved(oldPos, oldPos);
        m_view.erase(m_view.begin() + oldPos);
        if (m_pos > oldPos)
            --m_pos;
        else if (m_pos == oldPos)
            m_pos = -1;
        if (tell)
            emit rowsRemoved(oldPos, oldPos);
    }
    if (show)
        insertIntoView(row, true);
}

void TClientDataSet::rebuildView(bool keepCurrent, bool emitReset)
{
    const TBusy busy(m_busy);
    const TCdsRow *current = keepCurrent ? currentRow() : nullptr;
    const int oldPos = m_pos;
    const bool tell = emitReset && signalsOn();
    if (tell)
        emit aboutToReset();
    m_view.clear();
    m_lookups.clear();
    m_walkedLookup.clear();
    m_walkedRows = 0;
    TCdsTable *t = Active() ? table() : nullptr;
    // The rows of an open that came in index order already.
    std::vector<TCdsRow *> presorted = std::exchange(m_presorted, {});
    // The open's presorted list is used only for the root table, with the same row count and index
    // it was sorted by. It is taken either way, so it serves at most one rebuild.
    if (t && presorted.size() == t->rows.size() && t == m_store->root.get() && m_presortedIndex == m_indexFields) {
        for (TCdsRow *row : presorted) {
            if (m_calcDefs.size() != size_t(row->calc.size()))
                calculate(*row);
            if (visible(*row))
                m_view.push_back(row);
        }
    } else if (t) {
        for (const auto &row : t->rows) {
            if (m_calcDefs.size() != size_t(row->calc.size()))
                calculate(*row);
            if (visible(*row))
                m_view.push_back(row.get());
        }
        if (!m_indexFields.empty())
            std::stable_sort(m_view.begin(), m_view.end(),
                             [&](const TCdsRow *a, const TCdsRow *b) { return compareOrder(a, b) < 0; });
    }
    int pos = m_view.empty() ? -1 : 0;
    if (current) {
        const auto it = std::find(m_view.begin(), m_view.end(), current);
        if (it != m_view.end())
            pos = int(it - m_view.begin());
        else
            pos = std::min(oldPos, int(m_view.size()) - 1);
    }
    m_pos = pos;
    m_bof = pos <= 0;
    m_eof = m_view.empty();
    if (tell)
        emit reset();
    refreshDetails();
    if (tell)
        emit currentChanged(m_pos);
}

void TClientDataSet::refreshDetails()
{
    for (TClientDataSet *d : m_details) {
        if (!d->Active())
            continue;
        // A detail's pending edit is dropped, not posted, when the master moves.
        d->m_buffer.reset();
        if (d->m_state != TDataSetState::Browse)
            d->setState(TDataSetState::Browse);
        d->rebuildView(false);
    }
}

void TClientDataSet::setIndexFieldNames(const QString &fields)
{
    // While closed, the names are kept and parsed at open by finishOpen, since the fields may not
    // be known yet.
    m_indexFields = Active() ? parseFields(fields) : std::vector<int>{};
    m_indexFieldNames = fields;
    if (Active())
        rebuildView(true);
}

void TClientDataSet::setFilter(TRecordFilter filter)
{
    m_filter = std::move(filter);
    if (Active() && m_filtered)
        rebuildView(true);
}

void TClientDataSet::setFiltered(bool filtered)
{
    if (m_filtered == filtered)
        return;
    m_filtered = filtered;
    if (Active())
        rebuildView(true);
}

void TClientDataSet::setFilterState(const TFilterState &state)
{
    m_filter = state.filter;
    m_filtered = state.filtered;
    if (Active())
        rebuildView(true);
}

bool TClientDataSet::Locate(const QString &fields, const QVariantList &values)
{
    checkActive();
    if (m_state != TDataSetState::Browse)
        Post();
    // The fields of the last call are kept: a search locates by the same ones again and again.
    if (fields != m_locateFields || m_locateCols.empty()) {
        m_locateCols = parseFields(fields);
        m_locateFields = fields;
    }
    const std::vector<int> &cols = m_locateCols;
    if (cols.size() != size_t(values.size()))
        fail(QStringLiteral("Locate needs one value per field."));
    // Every packet is fetched first, so all rows are searched.
    fetchAll();
    QVarLengthArray<QVariant, 4> wanted;
    QVarLengthArray<TFieldType, 4> types;
    for (size_t i = 0; i < cols.size(); ++i) {
        types.append(fieldDef(cols[i]).type);
        // The wanted values are normalized like stored ones, so 5.0 and "5" both match an integer
        // 5.
        wanted.append(normalized(values.at(qsizetype(i)), fieldDef(cols[i])));
    }

    const int n = int(dataDefs().size());
    const auto cmpRow = [&](const TCdsRow *row) {
        for (size_t i = 0; i < cols.size(); ++i) {
            const int c = compareCells(cellAt(*row, cols[i], n), wanted[qsizetype(i)], types[qsizetype(i)]);
            if (c != 0)
                return c;
        }
        return 0;
    };
    TLookup *lookup = nullptr;
    for (const auto &l : m_lookups)
        if (l->fields == cols)
            lookup = l.get();
    if (!lookup) {
        // Look-ups walk the rows until the rows walked come to what an index costs (a
        // sort of them all): a cache looked up once or twice after it is read is never
        // sorted, one looked up again and again is, and neither costs more than twice
        // what it would had it been known beforehand. The first row found in view order
        // is the one the index gives.
        if (m_walkedLookup != cols) {
            m_walkedLookup = cols;
            m_walkedRows = 0;
        }
        // With 1000 rows the cost is about 1000 × log2(1001), near 9967 rows walked, before an
        // index is built.
        const double sortCost = double(m_view.size()) * std::log2(double(m_view.size()) + 1.0);
        if (double(m_walkedRows) < sortCost) {
            const auto it =
                std::find_if(m_view.begin(), m_view.end(), [&](const TCdsRow *row) { return cmpRow(row) == 0; });
            // The walk counts the row found; a walk that finds nothing counts every row plus one.
            m_walkedRows += std::size_t(it - m_view.begin()) + 1;
            if (it == m_view.end())
                return false;
            setCurrent(int(it - m_view.begin()));
            m_eof = false;
            return true;
        }
    }
    if (!lookup) {
        auto l = std::make_unique<TLookup>();
        l->fields = cols;
        l->rows = m_view;
        // A stable sort on the fields alone keeps equal keys in view order, the same order
        // lookupLess gives.
        std::stable_sort(l->rows.begin(), l->rows.end(), [&](const TCdsRow *x, const TCdsRow *y) {
            for (const int f : cols) {
                const int c = compareCells(cellAt(*x, f, n), cellAt(*y, f, n), fieldDef(f).type);
                if (c != 0)
                    return c < 0;
            }
            return false;
        });
        m_lookups.push_back(std::move(l));
        lookup = m_lookups.back().get();
    }
    // The first row not below the wanted values. The binary search needs the lookup sorted by
    // exactly these fields.
    const auto it = std::partition_point(lookup->rows.begin(), lookup->rows.end(),
                                         [&](const TCdsRow *row) { return cmpRow(row) < 0; });
    if (it == lookup->rows.end() || cmpRow(*it) != 0)
        return false;
    // Ordered by the same fields, the lookup and the view hold the rows in one order.
    const size_t at = size_t(it - lookup->rows.begin());
    const bool sameOrder = m_indexFields == cols && at < m_view.size() && m_view[at] == *it;
    setCurrent(sameOrder ? int(at) : viewPosition(*it));
    m_eof = false;
    return true;
}

// ---- editing ----------------------------------------------------------------------

void TClientDataSet::setState(TDataSetState state)
{
    if (m_state == state)
        return;
    m_state = state;
    emit stateChanged(state);
}

TClientDataSet *TClientDataSet::root()
{
    TClientDataSet *ds = this;
    // Climbs through Dataset-field masters only; a key-linked master reads a store of its own.
    while (ds->m_datasetFieldIndex >= 0 && ds->m_master)
        ds = ds->m_master;
    return ds;
}

void TClientDataSet::notifyOthers()
{
    if (!m_store)
        return;
    TClientDataSet *mine = root();
    // The list is copied, since listeners of a rebuild's signals may change it. The top of this
    // dataset's own chain is skipped.
    const std::vector<TClientDataSet *> cursors = m_store->cursors;
    for (TClientDataSet *c : cursors)
        if (c != mine && c->Active())
            c->rebuildView(true);
}

void TClientDataSet::rebuildStore()
{
    if (!m_store)
        return;
    // Every open cursor on the store is rebuilt, this one included.
    const std::vector<TClientDataSet *> cursors = m_store->cursors;
    for (TClientDataSet *c : cursors)
        if (c->Active())
            c->rebuildView(true);
}

void TClientDataSet::Append()
{
    checkActive();
    if (m_state != TDataSetState::Browse)
        Post();
    if (m_datasetFieldIndex >= 0) {
        if (m_master->State() != TDataSetState::Browse)
            m_master->Post();
        if (!m_master->currentRow())
            fail(QStringLiteral("Cannot insert into a detail dataset without a master record."));
    }
    const auto &defs = dataDefs();
    m_buffer = emptyRow(defs);
    TCdsTable *t = table();
    for (size_t f = 0; f < defs.size(); ++f) {
        if (!defs[f].autoIncrement)
            continue;
        // Auto-increment takes the highest value in the table plus one, deleted rows included:
        // rows 1 and 4 and a deleted 7 give 8. With no table the value is 1.
        qint64 top = 0;
        if (t)
            for (const auto &row : t->rows)
                top = std::max(top, row->cells.at(qsizetype(f)).toLongLong());
        m_buffer->cells[qsizetype(f)] = QVariant(top + 1);
    }
    // Key-linked details copy the master's current key values into the new row, so it stays
    // visible after Post.
    for (qsizetype i = 0; i < m_detailFields.size(); ++i) {
        const int d = fieldIndex(m_detailFields.at(i));
        if (d >= 0 && d < int(defs.size()) && m_master && m_master->currentRow())
            m_buffer->cells[d] = normalized(m_master->value(m_masterFields.at(i)), defs[size_t(d)]);
    }
    m_buffer->calc = QVariantList(qsizetype(m_calcDefs.size()));
    setState(TDataSetState::Insert);
}

void TClientDataSet::Edit()
{
    checkActive();
    // When already editing, the buffer is kept.
    if (m_state == TDataSetState::Edit || m_state == TDataSetState::Insert)
        return;
    const TCdsRow *row = currentRow();
    if (!row)
        fail(QStringLiteral("Cannot perform this operation on an empty dataset."));
    m_buffer = std::make_unique<TCdsRow>();
    m_buffer->cells = row->cells;
    m_buffer->calc = row->calc;
    setState(TDataSetState::Edit);
}

void TClientDataSet::Post()
{
    checkActive();
    if (m_state == TDataSetState::Browse)
        return;
    // For a nested dataset this makes the details table when it is missing, and fails without a
    // master row.
    TCdsTable *t = tableToFill();
    if (!t)
        fail(QStringLiteral("Cannot insert into a detail dataset without a master record."));
    std::unique_ptr<TCdsRow> buffer = std::move(m_buffer);
    if (m_state == TDataSetState::Insert) {
        buffer->status = TRowStatus::Inserted;
        calculate(*buffer);
        TCdsRow *row = t->add(std::move(buffer));
        setState(TDataSetState::Browse);
        if (visible(*row)) {
            insertIntoView(row, true);
            // The new row becomes current only if it shows. A row the filter hides is stored, but
            // the cursor stays where it was.
            setCurrent(viewPosition(row));
        }
    } else {
        TCdsRow *row = currentRow();
        const int oldPos = m_pos;
        // Dropped from the lookups while it still has the old values they are sorted by.
        lookupErase(row);
        // `original` is taken on the first edit only, so a second edit is still compared with the
        // fetched cells.
        if (row->status == TRowStatus::Unmodified) {
            row->original = row->cells;
            row->status = TRowStatus::Modified;
        }
        row->cells = buffer->cells;
        calculate(*row);
        setState(TDataSetState::Browse);
        reposition(row, oldPos);
        const int pos = viewPosition(row);
        // If the edited row is now hidden at position 3 of a view now of 3 rows, position 2
        // becomes current.
        setCurrent(pos >= 0 ? pos : std::min(oldPos, int(m_view.size()) - 1));
    }
    notifyOthers();
}

void TClientDataSet::Cancel()
{
    if (m_state != TDataSetState::Edit && m_state != TDataSetState::Insert)
        return;
    m_buffer.reset();
    setState(TDataSetState::Browse);
}

void TClientDataSet::Delete()
{
    checkActive();
    // While inserting, Delete only cancels the insert.
    if (m_state == TDataSetState::Insert) {
        Cancel();
        return;
    }
    m_buffer.reset();
    setState(TDataSetState::Browse);
    TCdsRow *row = currentRow();
    if (!row)
        fail(QStringLiteral("Cannot perform this operation on an empty dataset."));
    const int pos = m_pos;
    const TBusy busy(m_busy);
    lookupErase(row);
    const bool tell = signalsOn();
    if (tell)
        emit rowsAboutToBeRemoved(pos, pos);
    m_view.erase(m_view.begin() + pos);
    // An Inserted row is erased outright, as the provider never had it. Any other row stays in the
    // table, marked Deleted, until the change log is merged or applied.
    if (row->status == TRowStatus::Inserted) {
        table()->erase(row);
    } else {
        row->status = TRowStatus::Deleted;
    }
    if (tell)
        emit rowsRemoved(pos, pos);
    // Reset first, so setCurrent treats the position as moved and signals even when the number is
    // the same.
    m_pos = -1;
    setCurrent(std::min(pos, int(m_view.size()) - 1));
    notifyOthers();
}

// ---- change log -------------------------------------------------------------------

int TClientDataSet::ChangeCount() const
{
    // Counts changes at every level of the shared store, whichever cursor asks.
    if (!m_store)
        return 0;
    return countChanges(*m_store->root);
}

void TClientDataSet::CancelUpdates()
{
    checkActive();
    m_buffer.reset();
    setState(TDataSetState::Browse);
    // Reverts every change at every level and recalculates. All cursors of the store are rebuilt,
    // since reverted inserts are freed.
    settleAll(*m_store->root, revertRow);
    calculateAll(*m_store->root);
    root()->rebuildStore();
}

void TClientDataSet::MergeChangeLog()
{
    checkActive();
    // Accepts every change, so erased deleted rows drop out of all views.
    settleAll(*m_store->root, mergeRow);
    root()->rebuildStore();
}

TDataPacket TClientDataSet::delta() const
{
    if (!m_store)
        return {};
    TDeltaBuilder builder;
    return builder.build(*m_store->root, m_store->defs, QString());
}

int TClientDataSet::ApplyUpdates(int maxErrors)
{
    checkActive();
    if (m_state != TDataSetState::Browse)
        Post();
    TClientDataSet *top = root();
    // A nested dataset forwards to the top of its chain, so the whole tree goes out once.
    if (top != this)
        return top->ApplyUpdates(maxErrors);
    return applyRound(maxErrors, nullptr);
}

int TClientDataSet::applyRound(int maxErrors, const void *onlyRows)
{
    if (!m_provider)
        fail(QStringLiteral("Missing data provider or data packet."));
    TDeltaBuilder builder;
    builder.only = static_cast<const std::unordered_set<const TCdsRow *> *>(onlyRows);
    const TDataPacket delta = builder.build(*m_store->root, m_store->defs, QString());
    if (delta.rows.isEmpty())
        return 0;
    const TApplyResult result = m_provider->applyUpdates(delta, maxErrors);
    // A negative maxErrors sets no limit.
    if (maxErrors >= 0 && result.errorCount > maxErrors)
        fail(QStringLiteral("%1 changes were refused, more than the %2 allowed; none was applied.")
                 .arg(result.errorCount)
                 .arg(maxErrors));

    // Error packet columns are found by name; a missing column reads as empty.
    const int datasetCol = result.errors.fieldIndex(QStringLiteral("Dataset"));
    const int keyCol = result.errors.fieldIndex(QStringLiteral("Key"));
    const int messageCol = result.errors.fieldIndex(QStringLiteral("Message"));
    std::vector<std::pair<TCdsRow *, TReconcileError>> failures;
    std::unordered_set<const TCdsRow *> failed;
    for (const TPacketRow &e : result.errors.rows) {
        TReconcileError err;
        const QString level = datasetCol >= 0 ? e.cells.at(datasetCol).toString() : QString();
        // A level name not met in this delta is treated as the root level.
        err.dataset = builder.levels.contains(level) ? level : QString();
        err.key = keyCol >= 0 ? e.cells.at(keyCol) : QVariant();
        err.message = messageCol >= 0 ? e.cells.at(messageCol).toString() : QString();
        // Matched by level and key text. An error whose key matches no sent row leaves a null row;
        // it reaches the handler, but nothing is settled for it.
        TCdsRow *row = builder.byLevel.value(err.dataset).value(keyText(err.key));
        failures.emplace_back(row, err);
        if (row)
            failed.insert(row);
    }

    std::vector<TReconcileAction> actions;
    for (const auto &f : failures)
        actions.push_back(m_onReconcile ? m_onReconcile(*this, f.second) : TReconcileAction::Skip);

    std::unordered_set<const TCdsRow *> retry;
    std::unordered_set<const TCdsRow *> cancel;
    for (size_t i = 0; i < failures.size(); ++i) {
        if (!failures[i].first)
            continue;
        if (actions[i] == TReconcileAction::Retry)
            retry.insert(failures[i].first);
        else if (actions[i] == TReconcileAction::Cancel)
            cancel.insert(failures[i].first);
    }
    // Children before their masters: `sent` lists masters first.
    for (auto it = builder.sent.rbegin(); it != builder.sent.rend(); ++it) {
        // Rows that failed and were not cancelled keep their change, whether skipped or retried.
        if (cancel.count(it->row))
            revertRow(*it->owner, it->row);
        else if (!failed.count(it->row))
            mergeRow(*it->owner, it->row);
    }
    calculateAll(*m_store->root);
    rebuildStore();
    if (!retry.empty())
        applyRound(maxErrors, &retry);
    return result.errorCount;
}

// ---- clones and files ------------------------------------------------------------------

void TClientDataSet::CloneCursor(TClientDataSet &source)
{
    // Shares the source's store as a second cursor on the same rows, with its own view and with
    // filter and index cleared. Changes through either cursor reach the other through
    // notifyOthers.
    source.checkActive();
    if (source.m_datasetFieldIndex >= 0)
        fail(QStringLiteral("Only a top-level dataset can be cloned."));
    if (Active())
        Close();
    m_defs = source.m_defs;
    m_calcDefs = source.m_calcDefs;
    m_onCalc = source.m_onCalc;
    m_provider = source.m_provider;
    m_providerEof = true;
    m_onReconcile = source.m_onReconcile;
    m_filter = nullptr;
    m_filtered = false;
    m_indexFields.clear();
    m_indexFieldNames.clear();
    attachStore(source.m_store);
    setState(TDataSetState::Browse);
    rebuildView(false);
    emit opened();
}

TDataPacket TClientDataSet::data() const
{
    checkActive();
    return packetOf(*m_store->root, m_store->defs);
}

void TClientDataSet::setData(const TDataPacket &packet)
{
    if (Active())
        Close();
    // A packet brings every row at once, so no provider packet is pending.
    m_providerEof = true;
    openFromPacket(packet);
}

void TClientDataSet::SaveToFile(const QString &path) const
{
    const QString target = path.isEmpty() ? m_fileName : path;
    if (target.isEmpty())
        fail(QStringLiteral("No file name given."));
    if (!Active())
        fail(QStringLiteral("Cannot perform this operation on a closed dataset."));
    if (wasUnread(target))
        fail(QStringLiteral("The file \"%1\" could not be read when it was opened: it is left as it is.")
                 .arg(QDir::toNativeSeparators(target)));
    // Written from data(): deleted rows are left out, and edits are written as current values, not
    // as a change log.
    writeFileAtomically(target, data().toCbor());
}

void TClientDataSet::LoadFromFile(const QString &path)
{
    const QString source = path.isEmpty() ? m_fileName : path;
    const auto refuse = [&](const QString &why) {
        fail(QStringLiteral("The file \"%1\" cannot be read: %2").arg(QDir::toNativeSeparators(source), why));
    };
    // A file that could not be read is not written over for the rest of the run (see
    // SaveToFile); a damaged one was read, and what replaces it is the user's choice.
    const QString outOfMemory = QStringLiteral("there is not enough memory to load it.");
    TWholeFile file;
    try {
        file = readWholeFile(source, maxFileBytes);
    } catch (const std::bad_alloc &) {
        refuse(outOfMemory);
    }
    // A missing file is refused but not marked unread, so it may still be written later.
    if (file.outcome == TWholeFile::Outcome::Missing)
        refuse(QStringLiteral("it does not exist."));
    if (file.unreadable()) {
        markUnread(source, QString());
        refuse(file.reason + QLatin1Char('.'));
    }
    markRead(source);
    // Read straight into new rows; the open dataset stays as it is until they are whole.
    std::shared_ptr<TCdsStore> store;
    QString why;
    try {
        const QByteArray &bytes = file.bytes;
        bool changes = false;
        store = readStore(
            [&](TPacketSink &sink) {
                qint64 left = maxFileValues;
                TValueLimit limited(sink, maxFileValues, left);
                readPacket(bytes, limited);
            },
            &changes);
        // A file holding a change set is refused rather than loaded as rows.
        if (changes)
            why = QStringLiteral("it holds changes, not rows.");
    } catch (const EPacketError &e) {
        why = e.message();
    } catch (const EClientDataSetError &e) {
        why = e.message();
    } catch (const std::bad_alloc &) {
        why = outOfMemory;
    }
    if (!why.isEmpty())
        refuse(why);
    if (Active())
        Close();
    m_providerEof = true;
    try {
        openStore(std::move(store));
    } catch (const EClientDataSetError &e) {
        // Closed again on failure, so no half-open dataset is left.
        if (Active())
            Close();
        refuse(e.message());
    } catch (const std::bad_alloc &) {
        if (Active())
            Close();
        refuse(outOfMemory);
    }
}

void TClientDataSet::DisableControls()
{
    // Calls nest: two disables need two enables, and only the outermost pair sends the reset
    // signals.
    if (m_disabled++ == 0)
        emit aboutToReset();
}

void TClientDataSet::EnableControls()
{
    if (m_disabled == 0)
        return;
    if (--m_disabled == 0) {
        emit reset();
        emit currentChanged(m_pos);
    }
}

void CopyBlobField(TClientDataSet *srcDataSet, const QString &srcField, TClientDataSet *destDataSet,
                   const QString &destField, bool truncate)
{
    // Both datasets must be given. The destination must be in edit or insert mode, as setValue
    // requires.
    if (!srcDataSet)
        throw Exception(QStringLiteral("srcDataSet"));
    if (!destDataSet)
        throw Exception(QStringLiteral("destDataSet"));
    const QVariant source = srcDataSet->value(srcField);
    // The destination blob is opened for writing, which starts it empty; with
    // `truncate` it is emptied again before anything is copied.
    if (truncate || isNullCell(source))
        destDataSet->setValue(destField, QVariant());
    // A null source leaves the destination null. Otherwise the value is written as bytes, after
    // clearing it first when `truncate` is set.
    if (!isNullCell(source))
        destDataSet->setValue(destField, source.toByteArray());
}

} // namespace tw
