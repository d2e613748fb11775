#pragma once

#include <QWidget>

class QButtonGroup;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class TColorSelector;
class TColorWheel;

// The colour window's Coordinate page: the hue wheel with its harmony relationship and
// the shade selector with its variation.
class TfrmColorWheel : public QWidget
{
    Q_OBJECT

public:
    static constexpr char kMakerUrl[] = "https://www.tintwise.com/";

    explicit TfrmColorWheel(QWidget *parent = nullptr);

    void ComboBox1Change();
    void RadioGroup1Click();
    void Button1Click();
    // The variation group's index; -1 when none is checked.
    int RadioGroup1Index() const;
    void SetRadioGroup1Index(int index);

    TColorWheel *ColorWheel1 = nullptr;
    TColorSelector *ColorSelector1 = nullptr;
    QComboBox *ComboBox1 = nullptr;
    QGroupBox *RadioGroup1 = nullptr;
    QButtonGroup *RadioButtons = nullptr;
    QPushButton *Button1 = nullptr;
    QLabel *LinkLabel1 = nullptr;
};
