#pragma once

#include "PaintCalculation.h"

#include <QDialog>

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QRadioButton;
class QWidget;
class TPictureHost;

// "Paint Calculator": the paint a job needs, from typed-in walls or from the picture's
// areas measured through its scale. The figures come from TPaintCalculation; the form
// only gathers the inputs and shows the results.
class TPaintCalcuWzd : public QDialog
{
    Q_OBJECT

public:
    static constexpr int HelpContextId = 1164;

    // `scale` is the picture's scale in feet per pixel (-1: none), written through when
    // the user defines it; `host` gives the areas and the picture (none: no picture).
    TPaintCalcuWzd(QWidget *owner, double *scale, TPictureHost *host = nullptr);
    ~TPaintCalcuWzd() override;

    // The result after OK: gallons, or litres when "Meters/Litres" is checked.
    float PaintAmount = 0;

    void SetUnits(bool metric);
    void FillAreas();
    void Calculate();
    void DefineScaleExecute();
    void cbSourceChange();

    QRadioButton *rbFeet = nullptr;
    QRadioButton *rbMetric = nullptr;
    QWidget *pnlSource = nullptr;
    QComboBox *cbSource = nullptr;
    QAction *DefineScale = nullptr;
    QWidget *pnlCustom = nullptr;
    QLineEdit *edtW1 = nullptr, *edtW2 = nullptr, *edtW3 = nullptr, *edtW4 = nullptr;
    QLineEdit *edtH1 = nullptr, *edtH2 = nullptr, *edtH3 = nullptr, *edtH4 = nullptr;
    QWidget *pnlAreas = nullptr;
    QListWidget *lbAreas = nullptr;
    QWidget *pnlAreasStep1 = nullptr;
    QLineEdit *edtSingleDoors = nullptr, *edtDoubleDoors = nullptr;
    QLineEdit *edtSmallWindows = nullptr, *edtLargeWindows = nullptr;
    QLineEdit *edtOther = nullptr;
    QRadioButton *rbSmooth = nullptr, *rbLight = nullptr, *rbMedium = nullptr, *rbHeavy = nullptr;
    QRadioButton *rbCustom = nullptr;
    QLineEdit *edtCustom = nullptr;
    QLineEdit *edtTotalArea = nullptr, *edtNotPainted = nullptr, *edtPaintingArea = nullptr;
    QLineEdit *edtPaintRequired = nullptr;
    // Unit labels.
    QLabel *lblSingleDoors = nullptr, *lblDoubleDoors = nullptr;
    QLabel *lblSmallWindows = nullptr, *lblLargeWindows = nullptr;
    QLabel *lblOther = nullptr;
    QLabel *lblSmooth = nullptr, *lblLight = nullptr, *lblMedium = nullptr, *lblHeavy = nullptr;
    QLabel *lblCustom = nullptr;
    QLabel *lblTotalArea = nullptr, *lblNotPainted = nullptr, *lblPaintingArea = nullptr;
    QLabel *lblPaintRequired = nullptr;
    QPushButton *btnFinish = nullptr;
    QPushButton *btnCancel = nullptr;
    QPushButton *btnHelp = nullptr;

private:
    QLineEdit *numberEdit(const char *name);
    void relabel();
    TPaintCalculation inputs() const;

    double *FScale;
    TPictureHost *m_host;
    bool FMetric = false;
};
