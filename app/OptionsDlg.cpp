/*
 * Preferences dialog over a TOptions held by reference: the tabs are built once in the
 * constructor, FormShow copies the options into the controls each time the dialog is shown, and
 * only btnOKClick writes them back, after both number fields pass their range check; Cancel leaves
 * the options untouched. The number fields accept any text until OK, while TUpDown steps them
 * within 1..MaxLimit. Help opens the topic of the page currently shown.
 */
#include "OptionsDlg.h"

#include "CompactTabStyle.h"
#include "DialogLayout.h"
#include "Help.h"
#include "MessageDlg.h"
#include "Options.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <iterator>

namespace {

// The text as an integer, or `fallback` when it is not one.
int toIntDef(const QString &text, int fallback)
{
    // Surrounding spaces are trimmed first; empty text, letters or a number beyond int range leave
    // ok false, so " 12 " gives 12 and "12a" gives fallback.
    bool ok = false;
    const int value = text.trimmed().toInt(&ok, 10);
    return ok ? value : fallback;
}

} // namespace

// Up and down arrows beside a number field: they step the field's number within
// the limits; the field keeps whatever the user types, checked only on OK.
class TUpDown : public QWidget
{
public:
    TUpDown(QLineEdit *buddy, int minimum, int maximum, QWidget *parent)
        : QWidget(parent)
    {
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        // The up arrow adds 1 and the down arrow subtracts 1; autoRepeat makes a held button emit
        // clicked again and again.
        for (const auto &[arrow, step] : {std::pair{Qt::UpArrow, 1}, std::pair{Qt::DownArrow, -1}}) {
            auto *button = new QToolButton(this);
            button->setArrowType(arrow);
            button->setAutoRepeat(true);
            button->setFixedSize(16, 11);
            layout->addWidget(button);
            connect(button, &QToolButton::clicked, buddy, [=] {
                // Text that is not a number steps from minimum before clamping: with 1..32767,
                // "abc" and Up gives 2, "abc" and Down gives 0 clamped to 1, and 32767 and Up
                // stays 32767.
                const int value = toIntDef(buddy->text(), minimum) + step;
                buddy->setText(QString::number(std::clamp(value, minimum, maximum)));
            });
        }
    }
};

namespace {

QLineEdit *numberField(QWidget *parent, TUpDown *&upDown, QHBoxLayout *row)
{
    auto *edit = new QLineEdit(parent);
    // Five characters fit every value up to MaxLimit, 32767, but a larger one like 99999 can still
    // be typed and is reported on OK.
    edit->setMaxLength(5);
    // Both fields use the bounds 1..MaxLimit, the same ranges btnOKClick checks and Load accepts.
    upDown = new TUpDown(edit, 1, TOptions::MaxLimit, parent);
    row->addWidget(edit);
    row->addWidget(upDown);
    row->addStretch();
    return edit;
}

QComboBox *showCombo(QWidget *parent)
{
    auto *combo = new QComboBox(parent);
    // Index 0 means not shown and 1 shown; FormShow and btnOKClick rely on this order.
    combo->addItems({QStringLiteral("Do not show"), QStringLiteral("Show at startup")});
    return combo;
}

} // namespace

TOptionsDlg::TOptionsDlg(TOptions &options, QWidget *parent)
    : QDialog(parent)
    , m_options(options)
{
    setWindowTitle(QStringLiteral("Preferences"));
    PageControl1 = new QTabWidget(this);

    // General
    auto *general = new QWidget;
    auto *generalForm = new QFormLayout(general);
    chkShowLabels = new QCheckBox(QStringLiteral("Show Area Labels"), general);
    generalForm->addRow(chkShowLabels);
    cbWelcomeScreen = showCombo(general);
    generalForm->addRow(QStringLiteral("Welcome screen:"), cbWelcomeScreen);
    cbTipsStartup = showCombo(general);
    generalForm->addRow(QStringLiteral("Tip of the day:"), cbTipsStartup);
    auto *historyRow = new QHBoxLayout;
    edtMaxHistColors = numberField(general, UpDown1, historyRow);
    generalForm->addRow(QStringLiteral("History colors:"), historyRow);
    cbImgOpen = new QComboBox(general);
    // The item order maps to ApplyOnOpen values -1, 1 and 0; FormShow and btnOKClick each encode
    // that mapping, so reordering the items means changing all three together.
    cbImgOpen->addItems({QStringLiteral("Prompt whether to apply colors or not"),
                         QStringLiteral("Apply colors automatically"), QStringLiteral("Never apply colors")});
    generalForm->addRow(QStringLiteral("When opening an image:"), cbImgOpen);
    PageControl1->addTab(general, QStringLiteral("General"));

    // Editor
    auto *editor = new QWidget;
    auto *editorForm = new QFormLayout(editor);
    chkUndoAfterSave = new QCheckBox(QStringLiteral("Clear Undo Cache After Save"), editor);
    editorForm->addRow(chkUndoAfterSave);
    chkBackupFile = new QCheckBox(QStringLiteral("Create &Backup File"), editor);
    editorForm->addRow(chkBackupFile);
    auto *undoRow = new QHBoxLayout;
    edtUndoLimit = numberField(editor, UpDown2, undoRow);
    editorForm->addRow(QStringLiteral("Undo limit:"), undoRow);
    PageControl1->addTab(editor, QStringLiteral("Editor"));

    // Folders
    auto *folders = new QWidget;
    auto *foldersForm = new QFormLayout(folders);
    auto *folderRow = new QHBoxLayout;
    edtAlbumsFolder = new QLineEdit(folders);
    edtAlbumsFolder->setReadOnly(true);
    btnBrowse = new QPushButton(QStringLiteral("..."), folders);
    folderRow->addWidget(edtAlbumsFolder);
    folderRow->addWidget(btnBrowse);
    foldersForm->addRow(QStringLiteral("Albums folder:"), folderRow);
    PageControl1->addTab(folders, QStringLiteral("Folders"));

    // Calibration
    auto *calibration = new QWidget;
    auto *calibrationLayout = new QVBoxLayout(calibration);
    RadioGroup1 = new QGroupBox(QStringLiteral("Calibrator "), calibration);
    auto *radios = new QVBoxLayout(RadioGroup1);
    // The group makes the three radio buttons exclusive and gives each its index as id, which is
    // also the Calibrator value it stands for.
    auto *radioGroup = new QButtonGroup(this);
    const QString calibrators[] = {QStringLiteral("None (calibration disabled)"), QStringLiteral("QOR Systems"),
                                   QStringLiteral("NEC/Mitsubishi SpectraView")};
    for (int i = 0; i < 3; ++i) {
        rbCalibrator[i] = new QRadioButton(calibrators[i], RadioGroup1);
        radioGroup->addButton(rbCalibrator[i], i);
        radios->addWidget(rbCalibrator[i]);
    }
    calibrationLayout->addWidget(RadioGroup1);
    calibrationLayout->addWidget(
        new QLabel(QStringLiteral("The changes you make will occur the next time you start the program."), calibration));
    calibrationLayout->addStretch();
    PageControl1->addTab(calibration, QStringLiteral("Calibration"));

    // PRINT Image Matching
    auto *pim = new QWidget;
    auto *pimLayout = new QVBoxLayout(pim);
    chkEnablePIM = new QCheckBox(QStringLiteral("Enable PRINT Image Matching II"), pim);
    pimLayout->addWidget(chkEnablePIM);
    auto *pimText = new QLabel(QStringLiteral(
        "PRINT Image Matching II uses the printing instructions stored in a photograph by the camera "
        "to print it as the camera saw it.\n\nPRINT Image Matching is a trademark of Seiko Epson Corporation."), pim);
    pimText->setWordWrap(true);
    pimLayout->addWidget(pimText);
    pimLayout->addStretch();
    PageControl1->addTab(pim, QStringLiteral("Epson PRINT Image Matching II"));
    // Every caption shows whole, the long last one included, without scroll arrows.
    TCompactTabStyle::Apply(PageControl1->tabBar());
    PageControl1->tabBar()->setUsesScrollButtons(false);

    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btnHelp = new QPushButton(QStringLiteral("&Help"), this);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(PageControl1);
    layout->addLayout(buttonRow({btnOK, btnCancel, btnHelp}));

    // Cancel needs no guard because reject cannot throw from here; the other handlers run code
    // that may raise and show errors.
    connect(btnBrowse, &QPushButton::clicked, this, [this] { guarded([this] { btnBrowseClick(); }); });
    connect(btnOK, &QPushButton::clicked, this, [this] { guarded([this] { btnOKClick(); }); });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnHelp, &QPushButton::clicked, this, [this] { guarded([this] { btnHelpClick(); }); });
}

int TOptionsDlg::helpContext() const
{
    const int page = PageControl1->currentIndex();
    // An index outside HelpContexts, such as -1 when no page is current, falls back to the first
    // entry.
    return page >= 0 && page < int(std::size(HelpContexts)) ? HelpContexts[page] : HelpContexts[0];
}

void TOptionsDlg::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Filling the controls on every show means a dialog shown again displays the options' current
    // values, not edits left from a cancelled showing.
    FormShow();
}

void TOptionsDlg::FormShow()
{
    chkShowLabels->setChecked(m_options.ShowAreaLabels);
    chkEnablePIM->setChecked(m_options.EnablePIM);
    // A Calibrator outside 0..2 checks no radio button, and then OK keeps the old value because
    // its loop finds none checked.
    if (m_options.Calibrator >= 0 && m_options.Calibrator < 3)
        rbCalibrator[m_options.Calibrator]->setChecked(true);
    cbWelcomeScreen->setCurrentIndex(m_options.ShowWelcomeScreen ? 1 : 0);
    cbTipsStartup->setCurrentIndex(m_options.ShowTips ? 1 : 0);
    edtMaxHistColors->setText(QString::number(m_options.MaxHistoryColors));
    edtUndoLimit->setText(QString::number(m_options.UndoLimit));
    edtAlbumsFolder->setText(m_options.AlbumsFolder);
    chkUndoAfterSave->setChecked(m_options.UndoAfterSave);
    chkBackupFile->setChecked(m_options.CreateBackupFile);
    // -1 selects item 0 and 1 selects item 1; any other value, 0 included, selects item 2.
    cbImgOpen->setCurrentIndex(m_options.ApplyOnOpen == -1 ? 0 : m_options.ApplyOnOpen == 1 ? 1 : 2);
}

void TOptionsDlg::btnBrowseClick()
{
    const QString folder = userInterface().getExistingDirectory(this, QStringLiteral("Choose albums folder"),
                                                                PicturesDialogFolder(edtAlbumsFolder->text()));
    if (!folder.isEmpty())
        edtAlbumsFolder->setText(folder);
}

void TOptionsDlg::btnOKClick()
{
    // A field that does not parse gets a default (32 here, MaxLimit for undo) that passes the
    // check, so such text is saved as that default instead of reported.
    const int history = toIntDef(edtMaxHistColors->text(), 32);
    if (history < 1 || history > TOptions::MaxLimit) {
        // An out-of-range value stores nothing and keeps the dialog open; the second field is
        // checked only once the first passes, and no option changes until both do.
        ShowMessageDlgRes(1078, TMsgDlgType::mtError, TMsgDlgBtn::mbOK);
        return;
    }
    const int undo = toIntDef(edtUndoLimit->text(), TOptions::MaxLimit);
    if (undo < 1 || undo > TOptions::MaxLimit) {
        ShowMessageDlgRes(1079, TMsgDlgType::mtError, TMsgDlgBtn::mbOK);
        return;
    }
    m_options.MaxHistoryColors = history;
    m_options.UndoLimit = undo;
    m_options.AlbumsFolder = edtAlbumsFolder->text();
    m_options.UndoAfterSave = chkUndoAfterSave->isChecked();
    m_options.CreateBackupFile = chkBackupFile->isChecked();
    m_options.ShowAreaLabels = chkShowLabels->isChecked();
    m_options.EnablePIM = chkEnablePIM->isChecked();
    for (int i = 0; i < 3; ++i)
        if (rbCalibrator[i]->isChecked())
            m_options.Calibrator = i;
    m_options.ShowWelcomeScreen = cbWelcomeScreen->currentIndex() == 1;
    m_options.ShowTips = cbTipsStartup->currentIndex() == 1;
    const int applyOnOpen[] = {-1, 1, 0};
    // The clamp keeps the lookup inside the table even with no item selected, where index -1
    // becomes 0 and gives -1.
    m_options.ApplyOnOpen = applyOnOpen[std::clamp(cbImgOpen->currentIndex(), 0, 2)];
    accept();
}

void TOptionsDlg::btnHelpClick()
{
    ShowHelpContext(helpContext());
}
