/*
 * Shows a grid of colours copied from a data set and applies the enabled ones to rows of the areas
 * window. Each row holds a name, a colour code, an enabled flag and a target row, and a calculated
 * Color field decodes the code. A hidden combo box lists the eligible areas: the model uses it to
 * show target names, and the delegate copies it into its drop-down editor. Posting or inserting
 * rows marks changes pending, which enables Apply. Apply filters the list to enabled rows and
 * walks them under a progress dialog that can cancel. A scope guard then restores the dialog and
 * clears the pending flag.
 */
#include "ApplyColorsDlg.h"

#include "ApplyProgressDlg.h"
#include "AreaColorTarget.h"
#include "ClientDataSet.h"
#include "ClientDataSetModel.h"
#include "CodeColor.h"
#include "ColorManager.h"
#include "DialogLayout.h"
#include "Exception.h"
#include "Help.h"
#include "MessageDlg.h"
#include "QORArea.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include <optional>

namespace {

// Field names of the dialog's own data set; the model and the delegate compare each column's field
// name against them.
const QString kID = QStringLiteral("ID");
const QString kColorName = QStringLiteral("ColorName");
const QString kQOR = QStringLiteral("QOR");
const QString kEnabled = QStringLiteral("Enabled");
const QString kArea = QStringLiteral("Area");
const QString kColor = QStringLiteral("Color");

// An area a colour may go to: it exists, has a rectangle and is not locked.
bool eligible(const TQORArea *area)
{
    return area && area->GetRectangles().Count() > 0 && !area->GetLocked();
}

// The colour list as the grid shows it: titles, the enabled check, the code in its
// colour, and the target row by its area's name.
class TColorAsscModel : public tw::TClientDataSetModel
{
public:
    // `areas` is the dialog's hidden combo box; it and the model are both children of the dialog.
    TColorAsscModel(tw::TClientDataSet *dataSet, const QComboBox *areas, QObject *parent)
        : TClientDataSetModel(dataSet, parent)
        , m_areas(areas)
    {
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole) {
            // A column without a field gives a negative index, and such a column keeps the base
            // header.
            const int field = fieldOf(section);
            const QString name = field >= 0 ? dataSet()->fieldDef(field).name : QString();
            if (name == kEnabled)
                return QStringLiteral("Enabled");
            if (name == kColorName)
                return QStringLiteral("Color Name");
            if (name == kQOR)
                return QStringLiteral("QOR");
            if (name == kArea)
                return QStringLiteral("Apply to Area");
        }
        return TClientDataSetModel::headerData(section, orientation, role);
    }

    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid())
            return {};
        const QString name = dataSet()->fieldDef(fieldOf(index.column())).name;
        if (name == kEnabled) {
            // Only a stored 1 counts as checked. The number itself is hidden so that the column
            // shows just the box.
            if (role == Qt::CheckStateRole)
                return TClientDataSetModel::data(index, Qt::EditRole).toInt() == 1 ? Qt::Checked : Qt::Unchecked;
            if (role == Qt::DisplayRole || role == Qt::EditRole)
                return {};
        }
        if (name == kArea && role == Qt::DisplayRole) {
            const QVariant stored = TClientDataSetModel::data(index, Qt::EditRole);
            // The stored value is a row index of the areas window, looked up among the combo's
            // item data. For example, a stored 3 shows the name of the entry holding 3. A row that
            // is not in the list shows the raw number.
            const int entry = stored.isNull() ? -1 : m_areas->findData(stored.toInt());
            return entry >= 0 ? m_areas->itemText(entry) : stored;
        }
        if (name == kQOR && (role == Qt::BackgroundRole || role == Qt::ForegroundRole)) {
            // The code cell is painted in the colour that the Color field decoded, and a code that
            // did not decode keeps the default colours.
            const QVariant color = dataSet()->valueAt(index.row(), dataSet()->fieldIndex(kColor));
            if (color.isNull())
                return {};
            const TColor c(color.toInt());
            if (role == Qt::BackgroundRole)
                return QColor::fromRgb(c.toQRgb());
            int h = 0, s = 0, v = 0;
            TColorManager::TColortoHSV(c, h, s, v);
            // Text turns white when the HSV value is 40 or less, so it stays readable on dark
            // colours.
            return v <= 40 ? QColor(Qt::white) : QColor(Qt::black);
        }
        return TClientDataSetModel::data(index, role);
    }

    Qt::ItemFlags flags(const QModelIndex &index) const override
    {
        Qt::ItemFlags f = TClientDataSetModel::flags(index);
        const QString name = index.isValid() ? dataSet()->fieldDef(fieldOf(index.column())).name : QString();
        // The name is read-only once listed; the check toggles with one click instead of
        // an editor.
        if (name == kColorName || name == kEnabled)
            f &= ~Qt::ItemIsEditable;
        return f;
    }

private:
    const QComboBox *m_areas;
};

// The code's editor with the copy button, and the area column's drop-down list.
class TColorAsscDelegate : public QStyledItemDelegate
{
public:
    TColorAsscDelegate(TApplyColorsDlg *dialog)
        : QStyledItemDelegate(dialog)
        , m_dialog(dialog)
    {
    }

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override
    {
        const QString name = field(index);
        if (name == kArea) {
            // The drop-down copies the hidden combo's names and row indexes at the moment the
            // editor opens.
            auto *combo = new QComboBox(parent);
            for (int i = 0; i < m_dialog->wwDbcAreas->count(); ++i)
                combo->addItem(m_dialog->wwDbcAreas->itemText(i), m_dialog->wwDbcAreas->itemData(i));
            return combo;
        }
        if (name == kQOR) {
            // A container holding the line edit and a button bound to Copy1. setEditorData and
            // setModelData reach the line edit through findChild, and the focus proxy sends typing
            // to it. The length of 15 matches the QOR field.
            auto *editor = new QWidget(parent);
            editor->setAutoFillBackground(true);
            auto *edit = new QLineEdit(editor);
            edit->setObjectName(QStringLiteral("edtQOR"));
            edit->setMaxLength(15);
            auto *copy = new QToolButton(editor);
            copy->setDefaultAction(m_dialog->Copy1);
            auto *row = new QHBoxLayout(editor);
            row->setContentsMargins(0, 0, 0, 0);
            row->setSpacing(0);
            row->addWidget(edit, 1);
            row->addWidget(copy);
            editor->setFocusProxy(edit);
            return editor;
        }
        return QStyledItemDelegate::createEditor(parent, option, index);
    }

    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        const QString name = field(index);
        if (name == kArea) {
            auto *combo = static_cast<QComboBox *>(editor);
            // findData gives -1 for a target that is not listed, which leaves the combo with no
            // selection.
            combo->setCurrentIndex(combo->findData(index.data(Qt::EditRole)));
        } else if (name == kQOR) {
            editor->findChild<QLineEdit *>()->setText(index.data(Qt::EditRole).toString());
        } else {
            QStyledItemDelegate::setEditorData(editor, index);
        }
    }

    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override
    {
        const QString name = field(index);
        if (name == kArea) {
            const auto *combo = static_cast<QComboBox *>(editor);
            // With nothing selected, the stored target is kept.
            if (combo->currentIndex() >= 0)
                model->setData(index, combo->currentData(), Qt::EditRole);
        } else if (name == kQOR) {
            // An empty code is accepted; Apply later uses it to remove the area's colour.
            const QString code = editor->findChild<QLineEdit *>()->text().trimmed();
            // A code that does not decode would paint nothing: it is refused.
            if (!code.isEmpty() && !colorOfCode(code)) {
                ShowMessageDlgRes(1111, TMsgDlgType::mtError, TMsgDlgBtn::mbOK);
                return;
            }
            model->setData(index, code, Qt::EditRole);
        } else {
            QStyledItemDelegate::setModelData(editor, model, index);
        }
    }

private:
    // Maps the model column to its data set field name, so the delegate does not depend on the
    // column order.
    QString field(const QModelIndex &index) const
    {
        const auto *model = m_dialog->srcColorAssc;
        return model->dataSet()->fieldDef(model->fieldOf(index.column())).name;
    }

    TApplyColorsDlg *m_dialog;
};

} // namespace

TApplyColorsDlg::TApplyColorsDlg(QWidget *owner, const QString &codeField, const QString &nameField,
                                 tw::TClientDataSet *dataSet, TAreaColorTarget *areas)
    : QDialog(owner)
    , m_areas(areas)
{
    setWindowTitle(QStringLiteral("Apply Colors to Image"));

    // Never shown; it only lists the eligible areas for the model and the delegate.
    wwDbcAreas = new QComboBox(this);
    wwDbcAreas->setObjectName(QStringLiteral("wwDbcAreas"));
    wwDbcAreas->hide();

    cdsColorAssc = new tw::TClientDataSet(this);
    cdsColorAssc->setObjectName(QStringLiteral("cdsColorAssc"));
    cdsColorAssc->addField({kID, tw::TFieldType::Integer, 0, true, false, true});
    cdsColorAssc->addField({kColorName, tw::TFieldType::Text, 30});
    cdsColorAssc->addField({kQOR, tw::TFieldType::Text, 15});
    cdsColorAssc->addField({kEnabled, tw::TFieldType::Integer});
    cdsColorAssc->addField({kArea, tw::TFieldType::Integer});
    // Color is computed from QOR whenever records are calculated, so the model and Apply read the
    // decoded colour without decoding again.
    cdsColorAssc->addCalculatedField(kColor, tw::TFieldType::Integer);
    cdsColorAssc->setOnCalcFields([](tw::TCalcRecord &record) {
        const QString code = record.value(kQOR).toString();
        if (code.isEmpty())
            return;
        // A code that does not decode leaves the colour empty.
        if (const auto color = colorOfCode(code))
            record.setValue(kColor, color->value());
    });

    Copy1 = new QAction(QStringLiteral("&Copy"), this);
    Copy1->setObjectName(QStringLiteral("Copy1"));
    Copy1->setShortcut(QKeySequence(QStringLiteral("Ctrl+C")));
    // With this context, Ctrl+C also works while focus is in the grid or in its editor.
    Copy1->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(Copy1);
    Apply1 = new QAction(QStringLiteral("&Apply"), this);
    Apply1->setObjectName(QStringLiteral("Apply1"));

    srcColorAssc = new TColorAsscModel(cdsColorAssc, wwDbcAreas, this);
    wwDBGrid1 = new QTableView(this);
    wwDBGrid1->setObjectName(QStringLiteral("wwDBGrid1"));
    wwDBGrid1->setModel(srcColorAssc);
    wwDBGrid1->setItemDelegate(new TColorAsscDelegate(this));
    wwDBGrid1->setAlternatingRowColors(true);
    wwDBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    wwDBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    wwDBGrid1->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                               | QAbstractItemView::SelectedClicked);
    srcColorAssc->setSelectionModel(wwDBGrid1->selectionModel());

    btnOK = new QPushButton(QStringLiteral("&OK"), this);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btnHelp = new QPushButton(QStringLiteral("Help"), this);
    btnApply = new QPushButton(QStringLiteral("&Apply"), this);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(wwDBGrid1, 1);
    layout->addLayout(buttonRow({btnOK, btnCancel, btnHelp, btnApply}));

    connect(btnOK, &QPushButton::clicked, this, [this] { guarded([this] { btnOKClick(); }); });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnHelp, &QPushButton::clicked, this, [] { ShowHelpContext(HelpContextId); });
    // The button and the action share Apply1's handler, and UpdateActions enables both together.
    connect(btnApply, &QPushButton::clicked, Apply1, &QAction::trigger);
    connect(Apply1, &QAction::triggered, this, [this] { guarded([this] { Apply1Execute(); }); });
    connect(Copy1, &QAction::triggered, this, [this] { guarded([this] { Copy1Execute(); }); });
    connect(wwDBGrid1, &QTableView::clicked, this, [this](const QModelIndex &index) {
        // A single click on the Enabled column toggles it: 1 becomes 0 and any other value becomes
        // 1. The row is made current (record numbers start at 1, so row 0 is record 1) and the
        // edit is posted, which marks changes pending.
        guarded([&] {
            if (srcColorAssc->fieldOf(index.column()) != cdsColorAssc->fieldIndex(kEnabled))
                return;
            const int enabled = cdsColorAssc->valueAt(index.row(), cdsColorAssc->fieldIndex(kEnabled)).toInt();
            cdsColorAssc->setRecNo(index.row() + 1);
            cdsColorAssc->Edit();
            cdsColorAssc->setValue(kEnabled, enabled == 1 ? 0 : 1);
            cdsColorAssc->Post();
        });
    });
    // Every posted row is something new to apply.
    connect(cdsColorAssc, &tw::TClientDataSet::rowChanged, this, [this] {
        // While controls are disabled, as during Apply, a posted row does not count as a new
        // change.
        if (!cdsColorAssc->ControlsDisabled())
            FPendingChanges = true;
        UpdateActions();
    });
    connect(cdsColorAssc, &tw::TClientDataSet::rowsInserted, this, [this] {
        FPendingChanges = true;
        UpdateActions();
    });

    // The areas are filled first, so the model can name each target as the colour rows are added.
    fillAreas();
    fillColors(codeField, nameField, dataSet);

    auto &header = *wwDBGrid1->horizontalHeader();
    const int charWidth = fontMetrics().averageCharWidth();
    const int order[] = {srcColorAssc->columnOf(kEnabled), srcColorAssc->columnOf(kColorName),
                         srcColorAssc->columnOf(kQOR), srcColorAssc->columnOf(kArea)};
    const int widths[] = {10, 25, 15, 20};
    for (int i = 0; i < 4; ++i) {
        // Moving each section from its current visual index to i places the four columns in this
        // order, whatever the field order of the data set.
        header.moveSection(header.visualIndex(order[i]), i);
        wwDBGrid1->setColumnWidth(order[i], widths[i] * charWidth);
    }
    wwDBGrid1->setColumnHidden(srcColorAssc->columnOf(kID), true);
    wwDBGrid1->setColumnHidden(srcColorAssc->columnOf(kColor), true);
    // Rows are a tenth taller than a line plus 4 pixels; for example, a 16-pixel font gives 16 *
    // 11 / 10 + 4 = 21.
    wwDBGrid1->verticalHeader()->setDefaultSectionSize(fontMetrics().height() * 11 / 10 + 4);
    wwDBGrid1->verticalHeader()->hide();
    // The width fits the four columns plus four characters of margin; for example, a 7-pixel
    // average character gives 74 * 7 = 518 pixels.
    resize(int((10 + 25 + 15 + 20 + 4) * charWidth), 300);
    UpdateActions();
}

TApplyColorsDlg::~TApplyColorsDlg() = default;

void TApplyColorsDlg::fillAreas()
{
    // Each entry's data is the row index in the areas window, not its position in this list, so
    // skipped areas leave gaps. For example, with row 1 locked, the entries hold 0, 2, 3 and so
    // on.
    wwDbcAreas->clear();
    if (!m_areas)
        return;
    for (int i = 0; i < m_areas->AreaItemCount(); ++i) {
        const TQORArea *area = m_areas->AreaOfItem(i);
        if (eligible(area))
            wwDbcAreas->addItem(area->GetChannelName(), i);
    }
}

void TApplyColorsDlg::fillColors(const QString &codeField, const QString &nameField, tw::TClientDataSet *dataSet)
{
    // Close and CreateDataSet start from an empty list, so a second call does not add to old rows.
    cdsColorAssc->Close();
    cdsColorAssc->CreateDataSet();
    // Without a source, or with an inactive one, the list stays empty.
    if (!dataSet || !dataSet->Active())
        return;
    const int code = dataSet->fieldIndex(codeField);
    const int name = dataSet->fieldIndex(nameField);
    if (code < 0 || name < 0)
        throw tw::EClientDataSetError(QStringLiteral("Field '%1' not found").arg(code < 0 ? codeField : nameField));
    // The source's visible rows are read in place: its cursor, and the grid over it, stay.
    const int rows = dataSet->RecordCount();
    for (int row = 0; row < rows; ++row) {
        const QString text = dataSet->valueAt(row, code).toString();
        cdsColorAssc->Append();
        cdsColorAssc->setValue(kColorName, dataSet->valueAt(row, name).toString());
        cdsColorAssc->setValue(kQOR, text);
        // A row without a code starts disabled. The n-th colour targets row n of the areas window,
        // whether or not that row exists or is eligible.
        cdsColorAssc->setValue(kEnabled, text.isEmpty() ? 0 : 1);
        cdsColorAssc->setValue(kArea, row);
        cdsColorAssc->Post();
    }
    // Copy reads the current record, which here becomes the first one.
    cdsColorAssc->First();
}

void TApplyColorsDlg::UpdateActions()
{
    Apply1->setEnabled(FPendingChanges);
    btnApply->setEnabled(FPendingChanges);
    Copy1->setEnabled(cdsColorAssc->Active() && !cdsColorAssc->IsEmpty());
}

void TApplyColorsDlg::Copy1Execute()
{
    // The enabled state is recomputed first, so that an empty list copies nothing however the
    // action was triggered.
    UpdateActions();
    if (!Copy1->isEnabled())
        return;
    QGuiApplication::clipboard()->setText(cdsColorAssc->value(kQOR).toString());
}

void TApplyColorsDlg::btnOKClick()
{
    // OK applies pending changes first, so closing with OK never drops them.
    if (FPendingChanges)
        Apply1Execute();
    accept();
}

void TApplyColorsDlg::Apply1Execute()
{
    if (!FPendingChanges)
        return;
    TApplyProgressDlg progress(this);
    // Controls are disabled before the filter changes, so changes to the list during the run do
    // not mark changes pending.
    cdsColorAssc->DisableControls();
    // Whatever happens, the dialog is usable again and the full list shows.
    struct TRestore
    {
        TApplyColorsDlg *dialog;
        TApplyProgressDlg *progress;
        ~TRestore()
        {
            dialog->setEnabled(true);
            progress->hide();
            dialog->cdsColorAssc->setFiltered(false);
            dialog->cdsColorAssc->EnableControls();
            dialog->FPendingChanges = false;
            dialog->UpdateActions();
        }
    } restore{this, &progress};

    const int enabledField = cdsColorAssc->fieldIndex(kEnabled);
    // RecordCount is read after filtering, so the bar's range and the loop both count enabled rows
    // only.
    cdsColorAssc->setFilter([enabledField](const tw::TRecordView &row) { return row.value(enabledField).toInt() == 1; });
    cdsColorAssc->setFiltered(true);
    const int rows = cdsColorAssc->RecordCount();
    progress.ProgressBar1->setRange(0, rows);
    progress.show();
    emit progressShown(&progress);
    // The dialog is disabled so its grid and buttons cannot change the list while rows are
    // applied.
    setEnabled(false);
    // A child window may stay enabled under a disabled parent: its Cancel must work.
    progress.setEnabled(true);

    const int nameField = cdsColorAssc->fieldIndex(kColorName);
    const int codeField = cdsColorAssc->fieldIndex(kQOR);
    const int areaField = cdsColorAssc->fieldIndex(kArea);
    const int colorField = cdsColorAssc->fieldIndex(kColor);
    for (int row = 0; row < rows; ++row) {
        // Events are handled before each row so that Cancel can be pressed. Cancelling stops
        // before the next row and keeps the areas already recoloured.
        progress.ProcessMessages();
        if (progress.Cancelled())
            break;
        const QVariant target = cdsColorAssc->valueAt(row, areaField);
        const QString code = cdsColorAssc->valueAt(row, codeField).toString();
        const QVariant color = cdsColorAssc->valueAt(row, colorField);
        // An empty code takes the colour away; a code that does not decode is skipped.
        const std::optional<TColor> applied =
            code.isEmpty() ? std::optional<TColor>(clNone)
                           : (color.isNull() ? std::nullopt : std::optional<TColor>(TColor(color.toInt())));
        const int index = target.isNull() ? -1 : target.toInt();
        // A missing areas window, a skipped code or an index outside the window's rows leaves the
        // area alone, but the bar still advances.
        if (m_areas && applied && index >= 0 && index < m_areas->AreaItemCount()) {
            TQORArea *area = m_areas->AreaOfItem(index);
            // Eligibility is checked again here, against the area's state at the time of applying.
            if (eligible(area)) {
                area->SetQOR(code);
                area->SetOriginalMaterialName(cdsColorAssc->valueAt(row, nameField).toString());
                m_areas->ApplyColorToItem(index, *applied);
                // The area list repaints after each area, so recoloured rows show while the run
                // goes on.
                m_areas->RepaintAreaList();
            }
        }
        // After the third row the bar stands at 3 of `rows`.
        progress.Step(row + 1);
    }
}
