#pragma once

#include "DataPacket.h"
#include "Exception.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <vector>

namespace tw {

struct TCdsRow;
struct TCdsStore;
class TClientDataSet;

class EClientDataSetError : public Exception
{
public:
    using Exception::Exception;
};

enum class TDataSetState { Inactive, Browse, Edit, Insert };

// A field of a client dataset: a packet field plus what the client does with it.
// A Dataset field carries the definitions of its nested rows in `nested`.
struct TFieldDef
{
    TFieldDef() = default;
    TFieldDef(QString name_, TFieldType type_, int size_ = 0, bool key_ = false, bool readOnly_ = false,
              bool autoIncrement_ = false, std::vector<TFieldDef> nested_ = {})
        : name(std::move(name_))
        , type(type_)
        , size(size_)
        , key(key_)
        , readOnly(readOnly_)
        , autoIncrement(autoIncrement_)
        , nested(std::move(nested_))
    {
    }

    QString name;
    TFieldType type = TFieldType::Integer;
    int size = 0;
    bool key = false;
    bool readOnly = false;
    bool autoIncrement = false; // filled with the table's largest value + 1 on append
    std::vector<TFieldDef> nested;

    TPacketField packetField() const { return {name, type, size, key}; }
};

// One record as a filter or a calculated-field callback sees it.
class TRecordView
{
public:
    TRecordView(const TClientDataSet &dataSet, const TCdsRow &row) noexcept
        : m_dataSet(dataSet)
        , m_row(row)
    {
    }
    QVariant value(const QString &field) const;
    QVariant value(int field) const;

protected:
    const TClientDataSet &m_dataSet;
    const TCdsRow &m_row;
};

// The record whose calculated fields are being filled.
class TCalcRecord : public TRecordView
{
public:
    TCalcRecord(const TClientDataSet &dataSet, TCdsRow &row) noexcept
        : TRecordView(dataSet, row)
        , m_writable(row)
    {
    }
    void setValue(const QString &calculatedField, const QVariant &value);

private:
    TCdsRow &m_writable;
};

using TRecordFilter = std::function<bool(const TRecordView &)>;

// Runs `work` and returns once it has ended: at once, or on another thread while the
// caller's event loop goes on.
using TWorkRunner = std::function<void(const std::function<void()> &work)>;

// A filter and whether it applies, saved and restored as one value.
struct TFilterState
{
    TRecordFilter filter;
    bool filtered = false;
};

struct TApplyResult
{
    int errorCount = 0;
    TDataPacket errors; // Table, Key, Message[, Dataset] per failed row
};

// Where a dataset's rows come from and where its changes go.
class TDataProvider
{
public:
    virtual ~TDataProvider() = default;
    // The first `maxRows` rows (all for -1) when `restart`, else the next ones.
    virtual TDataPacket getRecords(const QVariantMap &params, int maxRows, bool restart, bool &eof) = 0;
    // The same rows read straight into `sink`, for a provider that receives them as
    // bytes; false (sink untouched) when it has packets only.
    virtual bool readRecords(const QVariantMap &params, int maxRows, bool restart, bool &eof, TPacketSink &sink)
    {
        (void)params, (void)maxRows, (void)restart, (void)eof, (void)sink;
        return false;
    }
    virtual TApplyResult applyUpdates(const TDataPacket &delta, int maxErrors) = 0;
    // Made ready, on the caller's thread, for a read that may run on another thread.
    virtual void prepareRead() {}
};

enum class TReconcileAction { Skip, Cancel, Retry };

struct TReconcileError
{
    QString dataset; // the level's query name; empty for the top level
    QVariant key;
    QString message;
};

// The one in-memory table of the program: rows (with nested detail rows), a cursor,
// index order, filter, locate, a change log sent back with ApplyUpdates, clone
// cursors and files. Clones share rows and log; each has its own cursor, filter and
// index. A nested dataset shows the detail rows of its master's current row and logs
// into the master's change log.
class TClientDataSet : public QObject
{
    Q_OBJECT

public:
    explicit TClientDataSet(QObject *parent = nullptr);
    ~TClientDataSet() override;

    // Definition (while closed).
    void addField(TFieldDef field);
    // A field filled by the OnCalcFields callback after each fetch and post; not stored.
    void addCalculatedField(const QString &name, TFieldType type, int size = 0);
    void setOnCalcFields(std::function<void(TCalcRecord &)> callback);
    void clearFields();

    // Sources: an own provider, a nested field of a master, or a file.
    void setProvider(std::shared_ptr<TDataProvider> provider);
    void setParams(const QVariantMap &params) { m_params = params; }
    const QVariantMap &Params() const noexcept { return m_params; }
    void setPacketRecords(int rows) { m_packetRecords = rows; }
    int PacketRecords() const noexcept { return m_packetRecords; }
    void setDataSetField(TClientDataSet *master, const QString &datasetField);
    // Shows only the rows whose `detailFields` equal the master's current `masterFields`.
    void setMasterLink(TClientDataSet *master, const QString &masterFields, const QString &detailFields);
    void setFileName(const QString &path) { m_fileName = path; }
    const QString &FileName() const noexcept { return m_fileName; }

    void CreateDataSet();
    void Open();
    // Opens from the provider as Open does, with the rows read, their calculated fields
    // filled and their index order found by `runner`'s work, which touches nothing that
    // the calling thread uses meanwhile: the rows are shown, at once, once it has ended.
    // Other sources open as Open does.
    void Open(const TWorkRunner &runner);
    void Close();
    void setActive(bool active);
    bool Active() const noexcept { return m_state != TDataSetState::Inactive; }
    TDataSetState State() const noexcept { return m_state; }
    // The next packet of a provider with PacketRecords > 0; false at the end.
    bool GetNextPacket();
    bool hasMorePackets() const noexcept;
    // Adds the packet's rows to the open top-level dataset as rows fetched from its
    // source (not logged as changes), e.g. the detail rows of one more master row.
    void AppendData(const TDataPacket &packet);
    // The same for the rows `read` puts into a sink (a provider's answer), read, with
    // their calculated fields and their index order, by `runner`'s work as in Open.
    void AppendData(const std::function<void(TPacketSink &)> &read, const TWorkRunner &runner);

    // Fields of the open dataset: data fields, then calculated ones.
    int fieldCount() const;
    const TFieldDef &fieldDef(int field) const;
    int fieldIndex(const QString &name) const;
    bool isCalculated(int field) const;

    // The cursor, over the visible rows in index order.
    int RecordCount() const;
    bool IsEmpty() const { return RecordCount() == 0; }
    int RecNo() const noexcept; // 1-based; 0 when empty
    void setRecNo(int recNo);
    void First();
    void Last();
    void Next();
    void Prior();
    bool Eof() const noexcept { return m_eof; }
    bool Bof() const noexcept { return m_bof; }

    QVariant value(const QString &field) const;
    QVariant value(int field) const;
    QVariant valueAt(int row, int field) const; // 0-based visible row
    bool isNull(const QString &field) const;
    void setValue(const QString &field, const QVariant &value);
    void setValue(int field, const QVariant &value);

    // Editing.
    void Append();
    void Insert() { Append(); }
    void Edit();
    void Post();
    void Cancel();
    void Delete();

    void setIndexFieldNames(const QString &fields);
    const QString &IndexFieldNames() const noexcept { return m_indexFieldNames; }
    void setFilter(TRecordFilter filter);
    void setFiltered(bool filtered);
    bool Filtered() const noexcept { return m_filtered; }
    TFilterState filterState() const { return {m_filter, m_filtered}; }
    void setFilterState(const TFilterState &state);

    // Moves to the first visible row in index order whose fields ("A;B") equal the
    // values; false (cursor unmoved) when there is none.
    bool Locate(const QString &fields, const QVariantList &values);
    bool Locate(const QString &field, const QVariant &value) { return Locate(field, QVariantList{value}); }

    // The change log, shared with clones and nested datasets.
    int ChangeCount() const;
    void CancelUpdates();
    void MergeChangeLog();
    // The changes of every level as the service's updater reads them.
    TDataPacket delta() const;
    // Sends the log; returns the number of failures. Above maxErrors nothing is kept
    // on either side and EClientDataSetError names the count.
    int ApplyUpdates(int maxErrors);
    void setOnReconcileError(std::function<TReconcileAction(TClientDataSet &, const TReconcileError &)> handler);

    // Shares the rows and log of `source`; own cursor, no filter, no index.
    void CloneCursor(TClientDataSet &source);

    // All rows with nested ones, log merged, written atomically. A file that this run
    // could not read (it failed to open or read, or is past the bound) is refused: what
    // the dataset holds is not what the file held.
    void SaveToFile(const QString &path = {}) const;
    void LoadFromFile(const QString &path = {});
    // The rows as a packet (the log merged, calculated fields left out).
    TDataPacket data() const;
    void setData(const TDataPacket &packet);

    void DisableControls();
    void EnableControls();
    bool ControlsDisabled() const noexcept { return m_disabled > 0; }

    static constexpr qint64 maxFileBytes = qint64(1) << 30;
    // Values (rows and cells) of all levels of a file together. A value of one byte on
    // disk takes tens in memory, so the size alone does not bound what a file costs; the
    // caches hold a few thousand values (their pictures are few and large).
    static constexpr qint64 maxFileValues = qint64(1) << 20;

signals:
    void opened();
    void closed();
    void aboutToReset();
    void reset();
    void rowsAboutToBeInserted(int first, int last);
    void rowsInserted(int first, int last);
    void rowsAboutToBeRemoved(int first, int last);
    void rowsRemoved(int first, int last);
    void rowChanged(int row);
    void currentChanged(int row); // 0-based; -1 when empty
    void stateChanged(tw::TDataSetState state);

private:
    friend class TRecordView;
    friend class TCalcRecord;
    friend struct TCdsStore;
    struct TLookup;

    const std::vector<TFieldDef> &dataDefs() const;
    // The rows this cursor walks; none for a detail without a master row, or whose
    // master row holds none.
    struct TCdsTable *table() const;
    // The same, to put a row in: a master row's nested table is made when missing.
    struct TCdsTable *tableToFill() const;
    TCdsRow *currentRow() const;
    void checkActive() const;
    void checkBrowse() const;
    void finishOpen();
    void readFromProvider(bool restart, bool &eof, TPacketSink &sink);
    std::shared_ptr<TCdsStore> readStore(const std::function<void(TPacketSink &)> &read, bool *changes = nullptr) const;
    void openStore(std::shared_ptr<TCdsStore> store);
    void openFromPacket(const TDataPacket &packet);
    void attachStore(std::shared_ptr<TCdsStore> store);
    void detachStore();
    void rebuildView(bool keepCurrent, bool emitReset = true);
    void refreshDetails();
    bool visible(const TCdsRow &row) const;
    int compareOrder(const TCdsRow *a, const TCdsRow *b) const;
    int viewPosition(const TCdsRow *row) const;
    int lowerBound(const TCdsRow *row) const;
    void insertIntoView(TCdsRow *row, bool announce);
    // A lookup's order: its fields, then the view order.
    bool lookupLess(const TLookup &lookup, const TCdsRow *x, const TCdsRow *y) const;
    void lookupErase(const TCdsRow *row);
    void lookupInsert(TCdsRow *row);
    void reposition(TCdsRow *row, int oldPos);
    void setCurrent(int pos, bool announce = true);
    void setState(TDataSetState state);
    void calculate(TCdsRow &row) const;
    void calculateAll(struct TCdsTable &t) const;
    void notifyOthers();
    void fetchAll();
    // Moves rows read aside into the table and shows them, `ordered` (when not empty)
    // being them in index order; true when there were any. Several rows come in with one
    // notice: an insertion where they follow the rows shown, else a reset.
    bool appendArrived(struct TCdsTable &arrived, std::vector<TCdsRow *> ordered = {});
    // `rows` (calculated) in the order of `index` fields, then of arrival.
    std::vector<TCdsRow *> inIndexOrder(const std::vector<std::unique_ptr<TCdsRow>> &rows,
                                        const std::vector<int> &index) const;
    int applyRound(int maxErrors, const void *only);
    TClientDataSet *root();
    void rebuildStore();
    bool signalsOn() const noexcept { return m_disabled == 0; }
    std::vector<int> parseFields(const QString &fields) const;

    // Definition
    std::vector<TFieldDef> m_defs;
    std::vector<TFieldDef> m_calcDefs;
    std::function<void(TCalcRecord &)> m_onCalc;

    // Sources
    std::shared_ptr<TDataProvider> m_provider;
    QVariantMap m_params;
    int m_packetRecords = -1;
    bool m_providerEof = true;
    bool m_busy = false;
    QString m_fileName;
    TClientDataSet *m_master = nullptr;
    QString m_datasetField;
    int m_datasetFieldIndex = -1;
    QStringList m_masterFields;
    QStringList m_detailFields;
    std::vector<TClientDataSet *> m_details;
    std::function<TReconcileAction(TClientDataSet &, const TReconcileError &)> m_onReconcile;

    // State
    std::shared_ptr<TCdsStore> m_store;
    TDataSetState m_state = TDataSetState::Inactive;
    std::vector<TCdsRow *> m_view;
    int m_pos = -1;
    bool m_bof = true;
    bool m_eof = true;
    std::unique_ptr<TCdsRow> m_buffer; // the row being edited or inserted
    QString m_indexFieldNames;
    std::vector<int> m_indexFields;
    TRecordFilter m_filter;
    bool m_filtered = false;
    std::vector<std::unique_ptr<TLookup>> m_lookups;
    // The fields of the look-ups that walk the rows instead of using an index, and the
    // rows they walked since the view was made.
    std::vector<int> m_walkedLookup;
    std::size_t m_walkedRows = 0;
    QString m_locateFields; // the fields of the last Locate, and their indexes
    std::vector<int> m_locateCols;
    int m_disabled = 0;
    // The rows of an open, already in the order of m_presortedIndex, for the first view.
    std::vector<TCdsRow *> m_presorted;
    std::vector<int> m_presortedIndex;
};

// Copies a blob field of the current row of `src` into the current row of `dest`
// (which must be in Edit or Insert state). The destination is written afresh, so
// `truncate` only makes that explicit; a null source leaves it empty.
void CopyBlobField(TClientDataSet *srcDataSet, const QString &srcField, TClientDataSet *destDataSet,
                   const QString &destField, bool truncate);

} // namespace tw

Q_DECLARE_METATYPE(tw::TDataSetState)
