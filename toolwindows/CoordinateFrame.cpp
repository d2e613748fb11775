/*
 * Builds the colour window's Coordinate page: the wheel is given the shade selector at
 * construction, and a combo box, a group of variation radios and a reset button beside the wheel
 * drive them. The combo index is one less than the wheel's relationship value, so index 0,
 * "Single", is relationship 1, and the checked radio's id is passed to the selector as its
 * indicator. The handlers are connected only after the starting state is set.
 */
#include "CoordinateFrame.h"

#include "ColorSelector.h"
#include "ColorWheel.h"
#include "Help.h"
#include "MessageDlg.h"
#include "UserInterface.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QUrl>
#include <QVBoxLayout>

TfrmColorWheel::TfrmColorWheel(QWidget *parent)
    : QWidget(parent)
{
    ColorWheel1 = new TColorWheel(this);
    ColorWheel1->setObjectName(QStringLiteral("ColorWheel1"));
    ColorSelector1 = new TColorSelector(this);
    ColorSelector1->setObjectName(QStringLiteral("ColorSelector1"));
    ColorWheel1->SetColorSelector(ColorSelector1);
    // The colour window is not sizeable: each control gets just what it paints, so that
    // the wheel with its labels and every row of shades show at the window's own size.
    const QRect wheel = ColorWheelMath::PaintedRect();
    // right() + 1 and bottom() + 1 measure from the widget's origin to the far edge of the painted
    // rectangle, so an offset of that rectangle is included in the size.
    ColorWheel1->setFixedSize(wheel.right() + 1, wheel.bottom() + 1);
    ColorSelector1->setFixedSize(TColorSelector::kPaintedSize);
    ComboBox1 = new QComboBox(this);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->addItems({QStringLiteral("Single"), QStringLiteral("Analogous"), QStringLiteral("Complementary"),
                         QStringLiteral("Triangle1"), QStringLiteral("Triangle2"), QStringLiteral("Tetrad"),
                         QStringLiteral("Pentad"), QStringLiteral("Sextet")});
    RadioGroup1 = new QGroupBox(QStringLiteral("Variations"), this);
    RadioGroup1->setObjectName(QStringLiteral("RadioGroup1"));
    RadioButtons = new QButtonGroup(this);
    // Two columns, filled top to bottom, to fit beside the wheel.
    auto *radios = new QGridLayout(RadioGroup1);
    radios->setContentsMargins(4, 2, 4, 2);
    radios->setVerticalSpacing(0);
    int id = 0;
    for (const char *caption : {"Tone", "Shade", "Tint", "Cold", "Warm"}) {
        auto *radio = new QRadioButton(QLatin1String(caption), RadioGroup1);
        RadioButtons->addButton(radio, id);
        // id % 3 picks the row and id / 3 the column: Tone, Shade and Tint fill the first column,
        // and Cold and Warm rows 0 and 1 of the second.
        radios->addWidget(radio, id % 3, id / 3);
        ++id;
    }
    // Tone, id 0, starts checked, so RadioGroup1Index starts at 0 rather than -1.
    RadioButtons->button(0)->setChecked(true);
    Button1 = new QPushButton(QStringLiteral("Reset"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    LinkLabel1 = new QLabel(QStringLiteral("<a href=\"%1\">www.tintwise.com</a>").arg(QLatin1String(kMakerUrl)), this);
    LinkLabel1->setVisible(false);

    auto *beside = new QVBoxLayout;
    beside->setSpacing(2);
    beside->addWidget(ComboBox1);
    beside->addWidget(RadioGroup1);
    beside->addWidget(Button1, 0, Qt::AlignLeft);
    beside->addWidget(LinkLabel1);
    beside->addStretch();
    auto *top = new QHBoxLayout;
    top->setSpacing(4);
    top->addWidget(ColorWheel1, 0, Qt::AlignTop);
    top->addLayout(beside, 1);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);
    layout->addLayout(top);
    layout->addWidget(ColorSelector1);
    layout->addStretch();

    // This runs before the connections, so no handler fires; the next line gives the wheel the
    // matching relationship itself.
    ComboBox1->setCurrentIndex(0);
    ColorWheel1->SetRelationship(TColorWheel::TWheelRelationship(ComboBox1->currentIndex() + 1));
    connect(ComboBox1, &QComboBox::currentIndexChanged, this, [this] { guarded([&] { ComboBox1Change(); }); });
    connect(RadioButtons, &QButtonGroup::idClicked, this, [this] { guarded([&] { RadioGroup1Click(); }); });
    connect(Button1, &QPushButton::clicked, this, [this] { guarded([&] { Button1Click(); }); });
    connect(LinkLabel1, &QLabel::linkActivated, this,
            [](const QString &link) { guarded([&] { OpenUrlOrSay(QUrl(link)); }); });
}

void TfrmColorWheel::ComboBox1Change()
{
    ColorWheel1->SetRelationship(TColorWheel::TWheelRelationship(ComboBox1->currentIndex() + 1));
}

int TfrmColorWheel::RadioGroup1Index() const
{
    return RadioButtons->checkedId();
}

void TfrmColorWheel::SetRadioGroup1Index(int index)
{
    // An id with no radio, such as 5 or -1, leaves the checked radio as it is.
    if (QAbstractButton *button = RadioButtons->button(index))
        button->setChecked(true);
}

void TfrmColorWheel::RadioGroup1Click()
{
    // The indicator is set before DrawColorPicker, so the redraw uses the new variation.
    ColorSelector1->SetMIndicator(RadioGroup1Index());
    ColorSelector1->DrawColorPicker();
}

void TfrmColorWheel::Button1Click()
{
    ColorWheel1->SetRelationship(TColorWheel::Sextet);
    // When the index changes, currentIndexChanged runs ComboBox1Change, which sets the same
    // relationship again.
    ComboBox1->setCurrentIndex(int(ColorWheel1->Relationship()) - 1);
    // setChecked does not emit QButtonGroup::idClicked, so RadioGroup1Click does not run for this
    // change.
    SetRadioGroup1Index(0);
}
