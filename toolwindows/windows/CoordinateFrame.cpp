/*
 * Builds a colour-wheel panel whose wheel is linked to a colour selector, with a combo box that
 * chooses the wheel's colour relationship, a radio group that chooses the selector's variation,
 * and a reset button. Each control's signal runs its handler inside guarded. The combo's index
 * maps to the relationship by adding one, and the reset button maps back by subtracting one, so
 * the combo's item order must follow the relationship order. The link label is created but kept
 * hidden.
 */
#include "CoordinateFrame.h"

#include "ColorSelector.h"
#include "ColorWheel.h"
#include "MessageDlg.h"
#include "UserInterface.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QUrl>
#include <QVBoxLayout>

TfrmColorWheel::TfrmColorWheel(QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QGridLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    ColorWheel1 = new TColorWheel(this);
    ColorWheel1->setObjectName(QStringLiteral("ColorWheel1"));
    ColorSelector1 = new TColorSelector(this);
    ColorSelector1->setObjectName(QStringLiteral("ColorSelector1"));
    ColorWheel1->SetColorSelector(ColorSelector1);
    ComboBox1 = new QComboBox(this);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->addItems({QStringLiteral("Single"), QStringLiteral("Analogous"), QStringLiteral("Complementary"),
                         QStringLiteral("Triangle1"), QStringLiteral("Triangle2"), QStringLiteral("Tetrad"),
                         QStringLiteral("Pentad"), QStringLiteral("Sextet")});
    RadioGroup1 = new QGroupBox(QStringLiteral("Variations"), this);
    RadioGroup1->setObjectName(QStringLiteral("RadioGroup1"));
    RadioButtons = new QButtonGroup(this);
    auto *radios = new QVBoxLayout(RadioGroup1);
    int id = 0;
    // The ids 0 to 4 follow the caption order and are what RadioGroup1Index hands the selector as
    // its indicator; for example, Cold is id 3.
    for (const char *caption : {"Tone", "Shade", "Tint", "Cold", "Warm"}) {
        auto *radio = new QRadioButton(QLatin1String(caption), RadioGroup1);
        RadioButtons->addButton(radio, id++);
        radios->addWidget(radio);
    }
    // Checking Tone up front keeps checkedId within 0..4, since with nothing checked it returns
    // -1.
    RadioButtons->button(0)->setChecked(true);
    Button1 = new QPushButton(QStringLiteral("Reset"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    LinkLabel1 = new QLabel(QStringLiteral("<a href=\"%1\">www.tintwise.com</a>").arg(QLatin1String(kMakerUrl)), this);
    LinkLabel1->setVisible(false);

    layout->addWidget(ColorWheel1, 0, 0);
    layout->addWidget(ColorSelector1, 0, 1, 3, 1);
    layout->addWidget(ComboBox1, 1, 0);
    layout->addWidget(RadioGroup1, 2, 0);
    layout->addWidget(Button1, 3, 0);
    layout->addWidget(LinkLabel1, 3, 1);

    ComboBox1->setCurrentIndex(0);
    // Applied directly because the change signal is connected only below; index 0 (Single) gives
    // relationship value 1.
    ColorWheel1->SetRelationship(TColorWheel::TWheelRelationship(ComboBox1->currentIndex() + 1));
    connect(ComboBox1, &QComboBox::currentIndexChanged, this, [this] { guarded([&] { ComboBox1Change(); }); });
    connect(RadioButtons, &QButtonGroup::idClicked, this, [this] { guarded([&] { RadioGroup1Click(); }); });
    connect(Button1, &QPushButton::clicked, this, [this] { guarded([&] { Button1Click(); }); });
    connect(LinkLabel1, &QLabel::linkActivated, this,
            [](const QString &link) { guarded([&] { userInterface().openUrl(QUrl(link)); }); });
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
    // An index outside 0..4 has no button, so the current check stays.
    if (QAbstractButton *button = RadioButtons->button(index))
        button->setChecked(true);
}

void TfrmColorWheel::RadioGroup1Click()
{
    ColorSelector1->SetMIndicator(RadioGroup1Index());
    ColorSelector1->DrawColorPicker();
}

void TfrmColorWheel::Button1Click()
{
    ColorWheel1->SetRelationship(TColorWheel::Sextet);
    // Moves the combo to the Sextet entry by reversing the +1 mapping; when this changes the
    // index, ComboBox1Change runs and sets the same relationship again.
    ComboBox1->setCurrentIndex(int(ColorWheel1->Relationship()) - 1);
    SetRadioGroup1Index(0);
}
