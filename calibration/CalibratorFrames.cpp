/*
 * Builds each page of the calibration wizard. Every page constructor passes its heading to
 * TCalibratorFrame, then appends instructions, charts and controls to the shared vertical layout
 * in display order. Test images (the brightness and contrast charts, the probe illustrations and
 * the tonal patterns) are painted in memory and shown as fixed-size labels. The monitor-type page
 * keeps its list widget row for row with its monitor vector. The tonal-balance page redraws every
 * pattern and gamma readout whenever any slider moves. The manual white-point page maps combo
 * indices to presets and can set one from a detection dialog.
 */
#include "CalibratorFrames.h"

#include "FormWPManualDetect.h"
#include "ProbeUI.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSlider>
#include <QTextEdit>
#include <QVBoxLayout>

#include <cmath>

namespace {

// Wraps an image in a label fixed to the image's size, so layouts cannot stretch or shrink a
// chart.
QLabel *picture(const QImage &image, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setPixmap(QPixmap::fromImage(image));
    label->setFixedSize(image.size());
    return label;
}

// Black with an inner square barely above black.
QImage brightnessChart()
{
    QImage image(120, 80, QImage::Format_RGB32);
    image.fill(Qt::black);
    QPainter p(&image);
    // The 40x40 square is centred: it spans x 40 to 80 of 120 and y 20 to 60 of 80, at level 12 of
    // 255.
    p.fillRect(40, 20, 40, 40, QColor(12, 12, 12));
    return image;
}

// White on the left, greys stepping down to the right.
QImage contrastChart()
{
    QImage image(120, 80, QImage::Format_RGB32);
    QPainter p(&image);
    // Six 20-pixel columns cover the full 120-pixel width, so the image needs no fill first; the
    // levels run 255, 215, 175, 135, 95, 55.
    for (int step = 0; step < 6; ++step)
        p.fillRect(step * 20, 0, 20, 80, QColor::fromRgb(qRgb(255 - step * 40, 255 - step * 40, 255 - step * 40)));
    return image;
}

// A light disc on a dark ground; with held set, a rounded square is drawn at the disc's centre
// (60, 45) to stand for the probe placed in it.
QImage probeIllustration(bool held)
{
    QImage image(120, 90, QImage::Format_RGB32);
    image.fill(QColor(40, 40, 40));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::white);
    p.setBrush(QColor(200, 200, 200));
    p.drawEllipse(QRect(30, 15, 60, 60));
    if (held) {
        p.setBrush(QColor(60, 60, 90));
        p.drawRoundedRect(QRect(45, 30, 30, 30), 6, 6);
    }
    return image;
}

} // namespace

TCalibratorFrame::TCalibratorFrame(const QString &heading, QWidget *parent)
    : QFrame(parent)
{
    FLayout = new QVBoxLayout(this);
    lblHeading = new QLabel(heading, this);
    lblHeading->setObjectName(QStringLiteral("lblHeading"));
    QFont font = lblHeading->font();
    font.setBold(true);
    // The heading keeps the inherited face and grows by 1.3 times, so a 9 pt font becomes 11.7 pt.
    font.setPointSizeF(font.pointSizeF() * 1.3);
    lblHeading->setFont(font);
    FLayout->addWidget(lblHeading);
}

// Appends a word-wrapped label below everything added so far; it is returned so a page can keep it
// and change its text later.
QLabel *TCalibratorFrame::AddText(const QString &text)
{
    auto *label = new QLabel(text, this);
    label->setWordWrap(true);
    FLayout->addWidget(label);
    return label;
}

TFrameIntroPage::TFrameIntroPage(QWidget *parent)
    : TCalibratorFrame(QStringLiteral("Color Calibrate Your Monitor"), parent)
{
    lblSubHeading = AddText(QStringLiteral("Step by Step Guide"));
    auto *text = new QTextEdit(this);
    text->setReadOnly(true);
    text->setPlainText(QStringLiteral(
        "Before you colour your photographs, calibrate your monitor to the QOR viewing standard so that the "
        "colours you see are the colours you choose. The calibration affects your system only while QOR "
        "software is running."));
    FLayout->addWidget(text);
    // Both labels hold placeholder captions until ShowDisplay overwrites them.
    lblMonitorType = AddText(QStringLiteral("Monitor Type"));
    lblColorDepth = AddText(QStringLiteral("Color Depth"));
}

void TFrameIntroPage::ShowDisplay(QScreen *screen)
{
    if (!screen) {
        lblMonitorType->clear();
        lblColorDepth->clear();
        return;
    }
    // With no manufacturer and no model the trimmed string is empty, so the screen name is used
    // and the label shows that name twice, as in "DP-1, DP-1".
    QString monitor = (screen->manufacturer() + QLatin1Char(' ') + screen->model()).trimmed();
    if (monitor.isEmpty())
        monitor = screen->name();
    lblMonitorType->setText(monitor + QStringLiteral(", ") + screen->name());
    // depth() is bits per pixel, giving for example "Color Depth: 24 bit".
    lblColorDepth->setText(QStringLiteral("Color Depth: %1 bit").arg(screen->depth()));
}

TFrameAdjustContrast::TFrameAdjustContrast(QWidget *parent)
    : TCalibratorFrame(QStringLiteral("Adjust Contrast / Brightness"), parent)
{
    AddText(QStringLiteral("1) Set your monitor's Contrast to the maximum setting."));
    AddText(QStringLiteral("2) Set your monitor's Brightness to the maximum setting."));
    AddText(QStringLiteral(
        "3) Adjust your Brightness until you can no longer see inner square in the  'Brightness' chart below."));
    AddText(QStringLiteral("4) Adjust your Contrast until the left side of the 'Contrast' chart below is pure white."));
    auto *charts = new QHBoxLayout;
    // Each pair yields one column with the chart centred over its caption; the two columns sit
    // side by side.
    for (const auto &[image, caption] : {std::pair{brightnessChart(), QStringLiteral("( Brightness )")},
                                         std::pair{contrastChart(), QStringLiteral("( Contrast )")}}) {
        auto *column = new QVBoxLayout;
        column->addWidget(picture(image, this), 0, Qt::AlignHCenter);
        column->addWidget(new QLabel(caption, this), 0, Qt::AlignHCenter);
        charts->addLayout(column);
    }
    FLayout->addLayout(charts);
}

TFrameMonitorType::TFrameMonitorType(QWidget *parent)
    : TCalibratorFrame(QStringLiteral("Select Your Monitor Type"), parent)
    , FMonitors(LoadMonitorList())
{
    AddText(QStringLiteral("The red, green, and blue phosphors in your monitor varies from one manufacturer to the next.  "));
    AddText(QStringLiteral("Please select the one that closesly matches yours."));
    lstMonitors = new QListWidget(this);
    lstMonitors->setObjectName(QStringLiteral("lstMonitors"));
    // With this policy a right-click on the list pops up the three actions added below; only
    // Delete is connected in this constructor.
    lstMonitors->setContextMenuPolicy(Qt::ActionsContextMenu);
    actAddMonitor = new QAction(QStringLiteral("&Add Monitor"), lstMonitors);
    actEditMonitor = new QAction(QStringLiteral("&Edit Monitor"), lstMonitors);
    actDeleteMonitor = new QAction(QStringLiteral("&Delete Monitor"), lstMonitors);
    lstMonitors->addActions({actAddMonitor, actEditMonitor, actDeleteMonitor});
    connect(actDeleteMonitor, &QAction::triggered, this, &TFrameMonitorType::DeleteSelectedMonitor);
    // Signal-to-signal connection: every selection change in the list is re-emitted as the page's
    // own SelectionChanged.
    connect(lstMonitors, &QListWidget::itemSelectionChanged, this, &TFrameMonitorType::SelectionChanged);
    FLayout->addWidget(lstMonitors);
    FillList();
    // Selecting row 0 emits SelectionChanged during construction, before anything outside the page
    // can be connected to it.
    if (lstMonitors->count() > 0)
        lstMonitors->setCurrentRow(0);
}

void TFrameMonitorType::FillList()
{
    // The blocker stops clear() from emitting selection changes in the middle of the rebuild. Rows
    // are added in vector order, so row i always names FMonitors[i], which GetSelectedMonitor and
    // DeleteSelectedMonitor rely on.
    const QSignalBlocker blocker(lstMonitors);
    lstMonitors->clear();
    for (const TMonitorInfo &monitor : FMonitors)
        lstMonitors->addItem(monitor.name);
}

std::optional<TMonitorInfo> TFrameMonitorType::GetSelectedMonitor() const
{
    const QList<QListWidgetItem *> selected = lstMonitors->selectedItems();
    if (selected.isEmpty())
        return std::nullopt;
    // Only the first selected item counts; the bounds check returns nullopt rather than indexing
    // past the vector.
    const int row = lstMonitors->row(selected.first());
    if (row < 0 || std::size_t(row) >= FMonitors.size())
        return std::nullopt;
    // The monitor is returned by value, so later changes to the vector do not alter it.
    return FMonitors[std::size_t(row)];
}

void TFrameMonitorType::DeleteSelectedMonitor()
{
    const QList<QListWidgetItem *> selected = lstMonitors->selectedItems();
    if (selected.isEmpty())
        return;
    const int row = lstMonitors->row(selected.first());
    // Erasing by row is valid because rows mirror the vector; only this page's vector changes, and
    // nothing here writes the list anywhere else.
    FMonitors.erase(FMonitors.begin() + row);
    FillList();
    lstMonitors->clearSelection();
    // The rebuild ran with signals blocked, so listeners are told explicitly that the selection is
    // now empty.
    emit SelectionChanged();
}

TFrameTonalBalance::TFrameTonalBalance(QWidget *parent)
    : TCalibratorFrame(QStringLiteral("Adjust Monitor Tonal Balance"), parent)
{
    AddText(QStringLiteral("Move each slider until the inner square blends in with the striped square around it. "
                           "Looking at the patterns from a distance or with half-closed eyes helps."));
    chkSingleGamma = new QCheckBox(QStringLiteral("Adjust single gamma only"), this);
    FLayout->addWidget(chkSingleGamma);

    // Builds one column (pattern, slider, gamma readout) and stores its widgets in the members
    // through the reference parameters. Sliders span 128 to 210 and start at 186, which GammaText
    // shows as 1.00, 3.57 and 2.19.
    auto makeColumn = [this](QWidget *view, QHBoxLayout *row, QLabel *&image, QSlider *&slider, QLabel *&label) {
        auto *column = new QVBoxLayout;
        image = new QLabel(view);
        image->setFixedSize(ImageSize, ImageSize);
        slider = new QSlider(Qt::Horizontal, view);
        slider->setRange(128, 210);
        slider->setTickInterval(10);
        slider->setTickPosition(QSlider::TicksBelow);
        slider->setValue(186);
        slider->setFixedWidth(ImageSize);
        label = new QLabel(view);
        column->addWidget(image, 0, Qt::AlignHCenter);
        column->addWidget(slider, 0, Qt::AlignHCenter);
        column->addWidget(label, 0, Qt::AlignHCenter);
        row->addLayout(column);
        // Moving any slider redraws all four patterns and readouts.
        connect(slider, &QSlider::valueChanged, this, &TFrameTonalBalance::Redraw);
    };
    FColourView = new QWidget(this);
    auto *colourRow = new QHBoxLayout(FColourView);
    makeColumn(FColourView, colourRow, imgRed, trkRed, lblRed);
    makeColumn(FColourView, colourRow, imgGreen, trkGreen, lblGreen);
    makeColumn(FColourView, colourRow, imgBlue, trkBlue, lblBlue);
    FGreyView = new QWidget(this);
    auto *greyRow = new QHBoxLayout(FGreyView);
    makeColumn(FGreyView, greyRow, imgGrey, trkGrey, lblGrey);
    // Hidden to match the unchecked box; the toggle handler below keeps exactly one of the two
    // views visible.
    FGreyView->hide();
    FLayout->addWidget(FColourView);
    FLayout->addWidget(FGreyView);
    connect(chkSingleGamma, &QCheckBox::toggled, this, [this](bool single) {
        FColourView->setVisible(!single);
        FGreyView->setVisible(single);
    });
    // Redraw reads all four sliders, so it can run only once the grey column exists. Each slider
    // got its start value before it was connected, so no valueChanged has drawn the images yet.
    Redraw();
}

QImage TFrameTonalBalance::Pattern(QRgb fullColour, QRgb levelColour)
{
    // Alternating full-colour and black rows average to half the full intensity, which is what the
    // solid inner square at the slider level is matched against.
    QImage image(ImageSize, ImageSize, QImage::Format_RGB888);
    for (int y = 0; y < ImageSize; ++y)
        for (int x = 0; x < ImageSize; ++x)
            image.setPixel(x, y, y % 2 == 0 ? fullColour : qRgb(0, 0, 0));
    // With 120 pixels the inset is 30, so the solid square covers pixels 30 to 89 on both axes:
    // 60x60 in the middle.
    const int inset = ImageSize / 4;
    for (int y = inset; y < ImageSize - inset; ++y)
        for (int x = inset; x < ImageSize - inset; ++x)
            image.setPixel(x, y, levelColour);
    return image;
}

QString TFrameTonalBalance::GammaText(int position)
{
    // Solves (position / 255)^gamma = 0.5, the gamma under which the slider level shows at half
    // intensity like the striped rows; for 128 this gives 1.0057.
    const double gamma = std::log(0.5) / std::log(position / 255.0);
    // Truncates rather than rounds: 2.197 at 186 shows as 2.19, not 2.20, and 1.0057 at 128 shows
    // as 1.00.
    return QString::number(std::trunc(gamma * 100) * 0.01, 'f', 2);
}

bool TFrameTonalBalance::SingleGamma() const
{
    return chkSingleGamma->isChecked();
}

std::array<int, 3> TFrameTonalBalance::Positions() const
{
    if (SingleGamma())
        return {trkGrey->value(), trkGrey->value(), trkGrey->value()};
    return {trkRed->value(), trkGreen->value(), trkBlue->value()};
}

void TFrameTonalBalance::Redraw()
{
    // Every pattern is rebuilt from the current slider values on each call, whichever slider
    // moved.
    const int r = trkRed->value(), g = trkGreen->value(), b = trkBlue->value(), k = trkGrey->value();
    imgRed->setPixmap(QPixmap::fromImage(Pattern(qRgb(255, 0, 0), qRgb(r, 0, 0))));
    imgGreen->setPixmap(QPixmap::fromImage(Pattern(qRgb(0, 255, 0), qRgb(0, g, 0))));
    imgBlue->setPixmap(QPixmap::fromImage(Pattern(qRgb(0, 0, 255), qRgb(0, 0, b))));
    imgGrey->setPixmap(QPixmap::fromImage(Pattern(qRgb(255, 255, 255), qRgb(k, k, k))));
    lblRed->setText(GammaText(r));
    lblGreen->setText(GammaText(g));
    lblBlue->setText(GammaText(b));
    lblGrey->setText(GammaText(k));
}

TFrameWhitePointManual::TFrameWhitePointManual(QWidget *parent)
    : TCalibratorFrame(QStringLiteral("Select Monitor White Point ( Color Temperature )"), parent)
    , FPresets(WhitePointPresets())
{
    AddText(QStringLiteral("Choose the white point your monitor is set to. If you do not know it, click Detect... "
                           "and pick the colour that looks neutral grey."));
    auto *row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("Monitor White Point"), this));
    cboWhitePoint = new QComboBox(this);
    cboWhitePoint->setObjectName(QStringLiteral("cboWhitePoint"));
    cboWhitePoint->setEditable(false);
    for (const TWhitePointWrapper &preset : FPresets)
        cboWhitePoint->addItem(preset.name);
    cboWhitePoint->setCurrentIndex(0);
    row->addWidget(cboWhitePoint);
    btnDetect = new QPushButton(QStringLiteral("Detect..."), this);
    row->addWidget(btnDetect);
    btnAddCustom = new QPushButton(QStringLiteral("Add Custom..."), this);
    // Created but hidden, so it takes no space in the row.
    btnAddCustom->hide();
    row->addWidget(btnAddCustom);
    FLayout->addLayout(row);
    FLayout->addStretch();
    connect(btnDetect, &QPushButton::clicked, this, &TFrameWhitePointManual::Detect);
}

TWhitePointWrapper TFrameWhitePointManual::GetSelectedWhitePoint() const
{
    const int index = cboWhitePoint->currentIndex();
    // An index outside the presets, such as -1 from an unset combo, falls back to the first
    // preset.
    return index >= 0 && std::size_t(index) < FPresets.size() ? FPresets[std::size_t(index)] : FPresets.front();
}

bool TFrameWhitePointManual::SelectTemperature(int temperature)
{
    // Linear scan for an exact temperature match; the first matching preset wins.
    for (std::size_t i = 0; i < FPresets.size(); ++i)
        if (FPresets[i].temperature == temperature) {
            cboWhitePoint->setCurrentIndex(int(i));
            return true;
        }
    return false;
}

void TFrameWhitePointManual::Detect()
{
    // Modal dialog parented to this page's top-level window. If it is cancelled, or its
    // temperature matches no preset, the combo keeps its current choice.
    TFormWPManualDetect detector(window());
    if (detector.exec() == QDialog::Accepted)
        SelectTemperature(detector.Temperature());
}

TFrameSuccessCalibration::TFrameSuccessCalibration(QWidget *parent)
    : TCalibratorFrame(QStringLiteral("Congratulations!"), parent)
{
    // Its three lines are one text, wrapped as the page's width allows: a sentence runs on
    // from each line into the next.
    lblText = AddText(QStringLiteral("Calibration of your monitor has been successfully completed. To view your screen "
                                     "prior to these changes, click on the")
                      + QLatin1Char(' ')
                      + QStringLiteral("Before / After options. To save your setting, click on Finish. To respect the "
                                       "integrity of your working environment, ")
                      + QStringLiteral("this calibration will only affect your system when you are using QOR "
                                       "software."));
    auto *row = new QHBoxLayout;
    rbBefore = new QRadioButton(QStringLiteral("Before"), this);
    rbAfter = new QRadioButton(QStringLiteral("After"), this);
    // After starts checked. Both buttons share this page as parent, so Qt keeps them mutually
    // exclusive.
    rbAfter->setChecked(true);
    row->addWidget(rbBefore);
    row->addWidget(rbAfter);
    // Shows the white test pattern at level 186, the tonal sliders' starting level.
    row->addWidget(picture(TFrameTonalBalance::Pattern(qRgb(255, 255, 255), qRgb(186, 186, 186)), this));
    FLayout->addLayout(row);
}

TFrameWhitePointAuto::TFrameWhitePointAuto(QWidget *parent)
    : TCalibratorFrame(QStringLiteral("White Point (Color Temperature ) Automatic Detection"), parent)
{
    AddText(QStringLiteral("Place the probe on the screen and click Start."));
    FLayout->addWidget(new QPushButton(QStringLiteral("Start"), this), 0, Qt::AlignLeft);
}

TFrameChooseMethod::TFrameChooseMethod(QWidget *parent)
    : TCalibratorFrame(QStringLiteral("Method of Calibration"), parent)
{
    // One sentence runs across the two labels, each wrapped on its own.
    AddText(QStringLiteral("Please choose how you want to calibrate your monitor. Calibration using hardware "
                           "needs a USB or serial probe;"));
    AddText(QStringLiteral("if you do not have a probe, select Calibrate Visually."));
    rBtnCaliHardware = new QRadioButton(QStringLiteral("Calibrate using Hardware"), this);
    rBtnCaliVisual = new QRadioButton(QStringLiteral("Calibrate Visually"), this);
    rBtnCaliHardware->setObjectName(QStringLiteral("rBtnCaliHardware"));
    rBtnCaliVisual->setObjectName(QStringLiteral("rBtnCaliVisual"));
    // Visual is the default; the buttons share a parent, so checking one unchecks the other and
    // one of them is always checked.
    rBtnCaliVisual->setChecked(true);
    FLayout->addWidget(rBtnCaliHardware);
    FLayout->addWidget(rBtnCaliVisual);
    FLayout->addStretch();
}

TFrameProbeInstructions::TFrameProbeInstructions(QWidget *parent)
    : TCalibratorFrame(QStringLiteral("Probe Instructions"), parent)
{
    AddText(QStringLiteral("Make sure that the probe is connected to the computer and working."));
    AddText(QStringLiteral("Click Next and place the probe in the circle as the illustration shows,"));
    AddText(QStringLiteral("then click Start."));
    auto *row = new QHBoxLayout;
    // Left: the empty disc; right: the disc with the probe drawn in it.
    row->addWidget(picture(probeIllustration(false), this));
    row->addWidget(picture(probeIllustration(true), this));
    row->addStretch();
    FLayout->addLayout(row);
}

TFrameDoCalibrate::TFrameDoCalibrate(QWidget *parent)
    : TCalibratorFrame(QStringLiteral("Begin Calibrating"), parent)
{
    auto *row = new QHBoxLayout;
    auto *left = new QVBoxLayout;
    auto *line1 = new QLabel(QStringLiteral("Place the probe in the circle."), this);
    auto *line2 = new QLabel(QStringLiteral("Click Start when ready."), this);
    btnCalibrate = new QPushButton(QStringLiteral("Calibrate"), this);
    btnCalibrate->setObjectName(QStringLiteral("btnCalibrate"));
    lblProgress = new QLabel(this);
    lblProgress->setObjectName(QStringLiteral("lblProgress"));
    // Starts hidden; the bar below it starts at 0 on a 0 to 100 range.
    lblProgress->hide();
    progressBar = new QProgressBar(this);
    progressBar->setRange(0, 100);
    progressBar->setValue(0);
    left->addWidget(line1);
    left->addWidget(line2);
    left->addWidget(btnCalibrate, 0, Qt::AlignLeft);
    left->addWidget(lblProgress);
    left->addWidget(progressBar);
    left->addStretch();
    // The probe widget sits to the right of the instructions and controls.
    probe = new TProbeUI(this);
    row->addLayout(left);
    row->addWidget(probe);
    FLayout->addLayout(row);
}

TFrameCalibrationError::TFrameCalibrationError(QWidget *parent)
    : TCalibratorFrame(QStringLiteral("Calibration Error!"), parent)
{
    // The message is one sentence split over two labels; the stretch below keeps them at the top
    // of the page.
    AddText(QStringLiteral("An error has occurred communicating with the Probe. Please make sure that the probe is "
                           "attached to the "));
    AddText(QStringLiteral("computer (USB or Serial), and that all software drivers have been installed correctly."));
    FLayout->addStretch();
}
