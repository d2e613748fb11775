#pragma once

#include "Color.h"

#include <QWidget>

class QAction;
class QFrame;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QToolButton;

// Turns typed RGB values or an HTML colour into a QOR Code; a page of the colour
// window, which handles "&Apply".
class TfrmColorConvert : public QWidget
{
    Q_OBJECT

public:
    explicit TfrmColorConvert(QWidget *parent = nullptr);

    // The converted colour as a screen colour (the colour of pnlResult).
    TColor GetResultColor() const noexcept { return m_resultColor; }

    QGroupBox *grpRGB = nullptr;
    QSpinBox *edtR = nullptr;
    QSpinBox *edtG = nullptr;
    QSpinBox *edtB = nullptr;
    QGroupBox *grpHTML = nullptr;
    QLineEdit *edtHTML = nullptr;
    QGroupBox *grpResult = nullptr;
    QLineEdit *edtResult = nullptr;
    QAction *EditCopy1 = nullptr;
    QToolButton *btnCopy = nullptr;
    QFrame *pnlResult = nullptr;
    QPushButton *btnApply = nullptr;

    void edtRGBChange();
    void edtHTMLChange();
    void EditCopy1Execute();

private:
    void ShowResult(int R, int G, int B);
    void ShowResultColor();

    TColor m_resultColor;
};
