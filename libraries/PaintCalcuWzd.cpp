/*
 * Implements the Paint Calculator form, which collects typed or picture-derived inputs and shows
 * the figures TPaintCalculation returns. Every number edit, area tick and surface choice calls
 * Calculate. Calculate snapshots the whole form into a TPaintCalculation through inputs() and
 * writes back the areas and the paint amount. Switching units relabels the unit captions and
 * rebuilds the area list, because area sizes are stored in the display units. The picture scale is
 * shared through the caller's pointer: DefineScaleExecute writes it, and FillAreas and inputs()
 * read it.
 */
#include "PaintCalcuWzd.h"

#include "CalibrateImgDlg.h"
#include "DialogLayout.h"
#include "Help.h"
#include "ImageViewer.h"
#include "MessageDlg.h"
#include "PictureHost.h"
#include "QORAreas.h"
#include "StringTable.h"

#include <QAction>
#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Nine digits keep every product of two edits inside 64 bits.
constexpr int kMaxDigits = 9;

// Turns an edit's text into a number, giving 0 when the text does not parse. For example, "" gives
// 0 and "120" gives 120. The validator allows only digits, so empty text is the usual case that
// falls back to 0.
std::int64_t valueOf(const QLineEdit *edit)
{
    bool ok = false;
    const qlonglong value = edit->text().toLongLong(&ok);
    return ok ? value : 0;
}

} // namespace

// The form is built top to bottom, then relabel() fills the unit captions, and only then are the
// signals connected. Because of this order, the initial checked states do not trigger Calculate.
TPaintCalcuWzd::TPaintCalcuWzd(QWidget *owner, double *scale, TPictureHost *host)
    : QDialog(owner)
    , FScale(scale)
    , m_host(host)
{
    setWindowTitle(QStringLiteral("Paint Calculator"));

    // Units.
    rbFeet = new QRadioButton(QStringLiteral("Feet/Gallons"), this);
    rbFeet->setObjectName(QStringLiteral("rbFeet"));
    // Feet/Gallons starts checked, which matches FMetric starting false.
    rbFeet->setChecked(true);
    rbMetric = new QRadioButton(QStringLiteral("Meters/Litres"), this);
    rbMetric->setObjectName(QStringLiteral("rbMetric"));
    // The group keeps the two unit buttons exclusive. Switching units then toggles one off and the
    // other on, and the handlers below act only on the one turned on.
    auto *units = new QButtonGroup(this);
    units->addButton(rbFeet);
    units->addButton(rbMetric);
    auto *unitsRow = new QHBoxLayout;
    unitsRow->addWidget(new QLabel(QStringLiteral("Select Measurement Units:"), this));
    unitsRow->addWidget(rbFeet);
    unitsRow->addWidget(rbMetric);
    unitsRow->addStretch();

    // Source.
    pnlSource = new QWidget(this);
    pnlSource->setObjectName(QStringLiteral("pnlSource"));
    cbSource = new QComboBox(pnlSource);
    cbSource->setObjectName(QStringLiteral("cbSource"));
    cbSource->addItems({QStringLiteral("User Defined"), QStringLiteral("Zonepic Areas")});
    // Index 1 of cbSource is the picture-area source. cbSourceChange, DefineScaleExecute and
    // inputs() all test for that index.
    DefineScale = new QAction(QStringLiteral("Define Scale"), this);
    DefineScale->setObjectName(QStringLiteral("DefineScale"));
    DefineScale->setToolTip(QStringLiteral("Define the Zonepic Scale"));
    auto *scaleButton = new QToolButton(pnlSource);
    scaleButton->setAutoRaise(true);
    scaleButton->setDefaultAction(DefineScale);
    auto *sourceRow = new QHBoxLayout(pnlSource);
    sourceRow->setContentsMargins(0, 0, 0, 0);
    sourceRow->addWidget(new QLabel(QStringLiteral("Select Calculation Source:"), pnlSource));
    sourceRow->addWidget(cbSource, 1);
    sourceRow->addWidget(scaleButton);

    // Walls.
    pnlCustom = new QWidget(this);
    pnlCustom->setObjectName(QStringLiteral("pnlCustom"));
    auto *walls = new QGridLayout(pnlCustom);
    walls->setContentsMargins(0, 0, 0, 0);
    // These are pointers to the member pointers, so the loop can assign edtW1 to edtW4 and edtH1
    // to edtH4 in place.
    QLineEdit **widths[] = {&edtW1, &edtW2, &edtW3, &edtW4};
    QLineEdit **heights[] = {&edtH1, &edtH2, &edtH3, &edtH4};
    // numberEdit parents each edit to the dialog, and the edit is then moved under pnlCustom so it
    // hides and shows with that panel.
    for (int i = 0; i < 4; ++i) {
        *widths[i] = numberEdit(QStringLiteral("edtW%1").arg(i + 1).toLatin1().constData());
        *heights[i] = numberEdit(QStringLiteral("edtH%1").arg(i + 1).toLatin1().constData());
        (*widths[i])->setParent(pnlCustom);
        (*heights[i])->setParent(pnlCustom);
        // Row i holds the controls "Wall i+1", width, "w x", height and "h" in columns 0 to 4.
        walls->addWidget(new QLabel(QStringLiteral("Wall %1").arg(i + 1), pnlCustom), i, 0);
        walls->addWidget(*widths[i], i, 1);
        walls->addWidget(new QLabel(QStringLiteral("w   x"), pnlCustom), i, 2);
        walls->addWidget(*heights[i], i, 3);
        walls->addWidget(new QLabel(QStringLiteral("h"), pnlCustom), i, 4);
    }

    // Picture areas.
    pnlAreas = new QWidget(this);
    pnlAreas->setObjectName(QStringLiteral("pnlAreas"));
    lbAreas = new QListWidget(pnlAreas);
    lbAreas->setObjectName(QStringLiteral("lbAreas"));
    auto *areas = new QVBoxLayout(pnlAreas);
    areas->setContentsMargins(0, 0, 0, 0);
    areas->addWidget(new QLabel(QStringLiteral("Check Zonepic Areas to Add to the Painted Surface:"), pnlAreas));
    areas->addWidget(lbAreas);
    // Both area panels start hidden. cbSourceChange and DefineScaleExecute later decide which one
    // shows in place of pnlCustom.
    pnlAreas->hide();

    pnlAreasStep1 = new QWidget(this);
    pnlAreasStep1->setObjectName(QStringLiteral("pnlAreasStep1"));
    auto *step1 = new QLabel(QStringLiteral("To measure the Zonepic areas, the real-world dimension of an object in the "
                                            "picture must be known. Define the Zonepic scale with the button at the "
                                            "upper right."),
                             pnlAreasStep1);
    step1->setWordWrap(true);
    auto *step1Layout = new QVBoxLayout(pnlAreasStep1);
    step1Layout->setContentsMargins(0, 0, 0, 0);
    step1Layout->addWidget(step1);
    // pnlAreasStep1 is the hint shown in place of the area list while no scale is defined.
    pnlAreasStep1->hide();

    // Surfaces not painted.
    auto *unpainted = new QGroupBox(this);
    auto *unpaintedGrid = new QGridLayout(unpainted);
    // Each row adds a count edit and an empty unit label, which relabel() fills in the current
    // units.
    const auto row = [&](QGridLayout *grid, int r, const QString &caption, QLineEdit *&edit, const char *name,
                         QLabel *&unit) {
        edit = numberEdit(name);
        unit = new QLabel(this);
        grid->addWidget(new QLabel(caption, this), r, 0);
        grid->addWidget(edit, r, 1);
        grid->addWidget(unit, r, 2);
    };
    row(unpaintedGrid, 0, QStringLiteral("Single Doors"), edtSingleDoors, "edtSingleDoors", lblSingleDoors);
    row(unpaintedGrid, 1, QStringLiteral("Double Doors"), edtDoubleDoors, "edtDoubleDoors", lblDoubleDoors);
    row(unpaintedGrid, 2, QStringLiteral("Small Windows"), edtSmallWindows, "edtSmallWindows", lblSmallWindows);
    row(unpaintedGrid, 3, QStringLiteral("Large Windows"), edtLargeWindows, "edtLargeWindows", lblLargeWindows);
    row(unpaintedGrid, 4, QStringLiteral("Other"), edtOther, "edtOther", lblOther);

    // Surface type.
    auto *surface = new QGroupBox(this);
    auto *surfaceGrid = new QGridLayout(surface);
    auto *surfaces = new QButtonGroup(this);
    const auto surfaceRow = [&](int r, const QString &caption, QRadioButton *&button, const char *name,
                                QLabel *&unit) {
        button = new QRadioButton(caption, surface);
        button->setObjectName(QLatin1String(name));
        // The button id equals the row, 0 to 4 from Smooth to Custom.
        surfaces->addButton(button, r);
        unit = new QLabel(surface);
        surfaceGrid->addWidget(button, r, 0);
        surfaceGrid->addWidget(unit, r, 2);
    };
    surfaceRow(0, QStringLiteral("Smooth: "), rbSmooth, "rbSmooth", lblSmooth);
    surfaceRow(1, QStringLiteral("Light: "), rbLight, "rbLight", lblLight);
    surfaceRow(2, QStringLiteral("Medium: "), rbMedium, "rbMedium", lblMedium);
    surfaceRow(3, QStringLiteral("Heavy: "), rbHeavy, "rbHeavy", lblHeavy);
    surfaceRow(4, QStringLiteral("Custom:"), rbCustom, "rbCustom", lblCustom);
    // Smooth is checked before the group's signal is connected, so this initial check runs no
    // calculation.
    rbSmooth->setChecked(true);
    edtCustom = numberEdit("edtCustom");
    // The custom coverage edit is usable only while Custom is checked. The idToggled handler below
    // keeps this in step.
    edtCustom->setEnabled(false);
    surfaceGrid->addWidget(edtCustom, 4, 1);

    // Results.
    auto *results = new QGroupBox(this);
    auto *resultsGrid = new QGridLayout(results);
    const auto resultRow = [&](int r, const QString &caption, QLineEdit *&edit, const char *name, QLabel *&unit) {
        // Result fields are read-only and start at "0". Only Calculate writes them.
        edit = new QLineEdit(QStringLiteral("0"), results);
        edit->setObjectName(QLatin1String(name));
        // Result fields are read-only, so users cannot type over the figures.
        edit->setReadOnly(true);
        edit->setAlignment(Qt::AlignRight);
        unit = new QLabel(results);
        resultsGrid->addWidget(new QLabel(caption, results), r, 0);
        resultsGrid->addWidget(edit, r, 1);
        resultsGrid->addWidget(unit, r, 2);
    };
    resultRow(0, QStringLiteral("Total Area Being Painted"), edtTotalArea, "edtTotalArea", lblTotalArea);
    resultRow(1, QStringLiteral("Total Area NOT Being Painted"), edtNotPainted, "edtNotPainted", lblNotPainted);
    resultRow(2, QStringLiteral("Total Painting Area"), edtPaintingArea, "edtPaintingArea", lblPaintingArea);
    resultRow(3, QStringLiteral("Paint Required"), edtPaintRequired, "edtPaintRequired", lblPaintRequired);
    auto *note = new QLabel(QStringLiteral("Please note that the above calculation is approximate only. Please "
                                           "consult your paint dealer to determine the final quantity required."),
                            results);
    note->setWordWrap(true);
    resultsGrid->addWidget(note, 4, 0, 1, 3);

    btnFinish = new QPushButton(QStringLiteral("&Finish"), this);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btnHelp = new QPushButton(QStringLiteral("&Help"), this);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(unitsRow);
    layout->addWidget(pnlSource);
    layout->addWidget(pnlCustom);
    layout->addWidget(pnlAreas);
    layout->addWidget(pnlAreasStep1);
    layout->addWidget(unpainted);
    layout->addWidget(surface);
    layout->addWidget(results);
    layout->addLayout(buttonRow({btnFinish, btnCancel, btnHelp}));

    // Fills the unit labels, which are still empty, for the starting imperial units.
    relabel();

    // The source panel shows only when the picture has an area to measure.
    if (m_host && m_host->hasImage() && m_host->areas())
        pnlSource->setVisible(m_host->areas()->Count() > 0);

    // Only the button turned on calls SetUnits, so one switch runs one relabel and recalculation
    // rather than two.
    connect(rbFeet, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            guarded([this] { SetUnits(false); });
    });
    connect(rbMetric, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            guarded([this] { SetUnits(true); });
    });
    // Changing the source swaps the visible panels and recalculates, because the painted area then
    // comes from a different input.
    connect(cbSource, &QComboBox::currentIndexChanged, this, [this] { guarded([this] { cbSourceChange(); }); });
    connect(DefineScale, &QAction::triggered, this, [this] { guarded([this] { DefineScaleExecute(); }); });
    // Ticking or unticking an area fires itemChanged, and the new tick total then goes into the
    // next calculation.
    connect(lbAreas, &QListWidget::itemChanged, this, [this] { guarded([this] { Calculate(); }); });
    // idToggled fires for the button switched off as well as for the one switched on. Returning on
    // "off" means one surface change gives one calculation.
    connect(surfaces, &QButtonGroup::idToggled, this, [this](int, bool on) {
        if (!on)
            return;
        edtCustom->setEnabled(rbCustom->isChecked());
        guarded([this] { Calculate(); });
    });
    connect(btnFinish, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnHelp, &QPushButton::clicked, this, [] { ShowHelpContext(HelpContextId); });
}

TPaintCalcuWzd::~TPaintCalcuWzd() = default;

// Creates a right-aligned digit-only edit that starts at "0" and recalculates on every change.
// With kMaxDigits at 9, the longest accepted entry is 999999999.
QLineEdit *TPaintCalcuWzd::numberEdit(const char *name)
{
    auto *edit = new QLineEdit(QStringLiteral("0"), this);
    edit->setObjectName(QLatin1String(name));
    edit->setAlignment(Qt::AlignRight);
    // Digits only, typed or pasted.
    edit->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,%1}").arg(kMaxDigits)), edit));
    // Setting the starting text before this connection keeps construction from calling Calculate.
    connect(edit, &QLineEdit::textChanged, this, [this] { guarded([this] { Calculate(); }); });
    return edit;
}

// Rewrites every unit caption for the current FMetric. It takes area and paint unit words from the
// string table and converts the fixed item sizes and coverages. For example, a door label reads "@
// N <area unit>", where N is the door's size in the current units.
void TPaintCalcuWzd::relabel()
{
    const QString area = LoadStr(FMetric ? 1107 : 1106);
    const QString paint = LoadStr(FMetric ? 1108 : 1109);
    // Item sizes are stored in square feet, and ItemInUnits converts them only when FMetric is
    // set.
    const auto item = [&](QLabel *label, int squareFeet) {
        label->setText(QStringLiteral("@ %1 %2").arg(TPaintCalculation::ItemInUnits(squareFeet, FMetric)).arg(area));
    };
    item(lblSingleDoors, TPaintCalculation::SingleDoor);
    item(lblDoubleDoors, TPaintCalculation::DoubleDoor);
    item(lblSmallWindows, TPaintCalculation::SmallWindow);
    item(lblLargeWindows, TPaintCalculation::LargeWindow);
    // This order has to match the order of TPaintCalculation::Coverages, because label i shows
    // coverage i. Calculate also indexes Coverages by the surface value.
    QLabel *coverages[] = {lblSmooth, lblLight, lblMedium, lblHeavy};
    for (std::size_t i = 0; i < 4; ++i)
        coverages[i]->setText(QStringLiteral("%1 %2/%3")
                                  .arg(TPaintCalculation::CoverageInUnits(TPaintCalculation::Coverages[i], FMetric))
                                  .arg(area, paint));
    // Area totals and "Other" carry only the area unit. The custom coverage and the paint amount
    // carry the area-per-paint unit and the paint unit.
    for (QLabel *label : {lblOther, lblNotPainted, lblPaintingArea, lblTotalArea})
        label->setText(area);
    lblCustom->setText(area + QLatin1Char('/') + paint);
    lblPaintRequired->setText(paint);
}

void TPaintCalcuWzd::SetUnits(bool metric)
{
    // Leaving early on an unchanged unit skips a rebuild, which would also clear every area tick.
    if (metric == FMetric)
        return;
    FMetric = metric;
    relabel();
    // Area sizes in the list are stored already converted to the display units, so changing units
    // has to rebuild the list. Rebuilding clears the ticks.
    FillAreas();
    Calculate();
}

// Rebuilds the area list from the host's areas and the shared scale. It has one unticked,
// checkable item for each area whose size fits in an int, and the size is kept in the item's
// UserRole data.
void TPaintCalcuWzd::FillAreas()
{
    // Blocking signals stops itemChanged from running Calculate for every item added and every
    // initial check state set.
    const QSignalBlocker blocker(lbAreas);
    lbAreas->clear();
    // With no host, no picture, no area list or no scale pointer, the list is left empty.
    TQORAreas *areas = m_host && m_host->hasImage() ? m_host->areas() : nullptr;
    if (!areas || !FScale)
        return;
    const QString unit = LoadStr(FMetric ? 1107 : 1106);
    for (qsizetype i = 0; i < areas->Count(); ++i) {
        const TQORArea &area = areas->GetItem(i);
        // The area's pixel count, the scale and the units give the size. A scale of -1 is not
        // rejected here, and the callers check it first.
        const auto size = TPaintCalculation::AreaSize(area.GetRectangles().CalculateArea(), *FScale, FMetric);
        // A size beyond an integer cannot be a real surface: the area is left out.
        if (!size)
            continue;
        // The caption is the channel name followed by the size and unit in brackets, for example
        // "Name (120 <unit>)".
        auto *item = new QListWidgetItem(QStringLiteral("%1 (%2 %3)").arg(area.GetChannelName()).arg(*size).arg(unit),
                                         lbAreas);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
        item->setCheckState(Qt::Unchecked);
        // inputs() sums this stored value for ticked items, so the caption text is never parsed
        // back.
        item->setData(Qt::UserRole, *size);
    }
}

// Shows the panel that matches the chosen source, then recalculates. The Areas source with no
// scale (-1, or no scale pointer) shows the step-one hint instead of the area list.
void TPaintCalcuWzd::cbSourceChange()
{
    if (cbSource->currentIndex() == 1) {
        pnlCustom->hide();
        // The areas can be measured only once a scale exists, so the list is rebuilt just in that
        // case.
        if (FScale && *FScale != -1) {
            FillAreas();
            pnlAreasStep1->hide();
            pnlAreas->show();
        } else {
            pnlAreas->hide();
            pnlAreasStep1->show();
        }
    } else {
        pnlCustom->show();
        pnlAreas->hide();
        pnlAreasStep1->hide();
    }
    Calculate();
}

// Runs the calibration dialog on a float copy of the scale. Cancelling leaves the scale and the
// form unchanged. Accepting writes the new scale back through FScale, then switches the form to
// the area source and rebuilds and recalculates.
void TPaintCalcuWzd::DefineScaleExecute()
{
    // The calibration dialog works in float, so the scale passes through single precision both
    // ways.
    float factor = FScale ? static_cast<float>(*FScale) : -1.0f;
    TCalibrateImgDlg dialog(this, &factor);
    if (m_host && m_host->hasImage())
        dialog.ImageViewer1->SetBitmap(m_host->originalBitmap());
    if (dialog.exec() != QDialog::Accepted)
        return;
    // With no scale pointer, the calibrated value has nowhere to go and the area list stays empty.
    if (FScale)
        *FScale = factor;
    pnlAreas->show();
    pnlAreasStep1->hide();
    pnlCustom->hide();
    {
        // Signals are blocked so that cbSourceChange does not also run. The panels are set above,
        // and the list is filled just once below.
        const QSignalBlocker blocker(cbSource);
        cbSource->setCurrentIndex(1);
    }
    FillAreas();
    Calculate();
}

// Takes a snapshot of the form for TPaintCalculation. Counts and dimensions come through valueOf,
// where empty means 0. A missing scale becomes -1, which makes the Areas source fail its
// positive-scale test.
TPaintCalculation TPaintCalcuWzd::inputs() const
{
    TPaintCalculation calculation;
    calculation.metric = FMetric;
    // cbSource index 1 is the area source, and any other index is the typed walls.
    calculation.source = cbSource->currentIndex() == 1 ? TPaintCalculation::TSource::Areas
                                                       : TPaintCalculation::TSource::UserDefined;
    calculation.scale = FScale ? *FScale : -1.0;
    const QLineEdit *widths[] = {edtW1, edtW2, edtW3, edtW4};
    const QLineEdit *heights[] = {edtH1, edtH2, edtH3, edtH4};
    for (std::size_t i = 0; i < 4; ++i)
        calculation.walls[i] = {valueOf(widths[i]), valueOf(heights[i])};
    // Only ticked items count. For example, ticks on areas of 120 and 80 give a tickedAreas of
    // 200, in the display units.
    for (int i = 0; i < lbAreas->count(); ++i) {
        const QListWidgetItem *item = lbAreas->item(i);
        if (item->checkState() == Qt::Checked)
            calculation.tickedAreas += item->data(Qt::UserRole).toInt();
    }
    calculation.singleDoors = valueOf(edtSingleDoors);
    calculation.doubleDoors = valueOf(edtDoubleDoors);
    calculation.smallWindows = valueOf(edtSmallWindows);
    calculation.largeWindows = valueOf(edtLargeWindows);
    calculation.other = valueOf(edtOther);
    // When no other surface button is checked, Smooth is used.
    calculation.surface = rbLight->isChecked()    ? TPaintCalculation::TSurface::Light
                          : rbMedium->isChecked() ? TPaintCalculation::TSurface::Medium
                          : rbHeavy->isChecked()  ? TPaintCalculation::TSurface::Heavy
                          : rbCustom->isChecked() ? TPaintCalculation::TSurface::Custom
                                                  : TPaintCalculation::TSurface::Smooth;
    calculation.custom = valueOf(edtCustom);
    return calculation;
}

// Recomputes from the whole form and shows the results. When the calculation fails, the fields and
// PaintAmount keep their previous values.
void TPaintCalcuWzd::Calculate()
{
    // Edits made while the form is still being built.
    if (!edtPaintRequired || !edtCustom)
        return;
    // An empty result means some step overflowed, or the area source has no positive scale.
    const auto result = inputs().Calculate();
    if (!result)
        return;
    edtTotalArea->setText(TPaintCalculation::FormatWhole(result->totalArea));
    edtNotPainted->setText(TPaintCalculation::FormatWhole(result->notPainted));
    edtPaintingArea->setText(TPaintCalculation::FormatWhole(result->paintingArea));
    // PaintAmount is the value the caller reads after Finish. It is stored unrounded, while the
    // field shows it with two decimals.
    PaintAmount = result->paintAmount;
    edtPaintRequired->setText(TPaintCalculation::FormatPaint(PaintAmount));
}
