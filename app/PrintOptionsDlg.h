#pragma once

#include "PrintOptions.h"

#include <QDialog>

class QCheckBox;
class QPushButton;
class QRadioButton;

// "Print options": fit the picture to the page or print it at its size, centred or not.
class TPrintOptionsDlg : public QDialog
{
    Q_OBJECT

public:
    explicit TPrintOptionsDlg(QWidget *parent = nullptr);

    TPrintOptions PrintOptions;

    QRadioButton *rbFitToPage = nullptr;
    QRadioButton *rbActualSize = nullptr;
    QCheckBox *chkCenterOnPage = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;

    void btnOKClick();
};
