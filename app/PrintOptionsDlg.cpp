/*
 * Builds the print options dialog in code. PrintOptions is written only when OK is pressed; Cancel
 * rejects and leaves it as it was, so a caller reads it after exec reports the dialog accepted.
 */
#include "PrintOptionsDlg.h"

#include "DialogLayout.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

TPrintOptionsDlg::TPrintOptionsDlg(QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Print options"));
    auto *group = new QGroupBox(QStringLiteral("Image size "), this);
    rbFitToPage = new QRadioButton(QStringLiteral("Fit to page"), group);
    rbActualSize = new QRadioButton(QStringLiteral("Actual size"), group);
    // Starting on Actual size matches PrintOptions' default of FitToPage false.
    rbActualSize->setChecked(true);
    auto *radios = new QVBoxLayout(group);
    radios->addWidget(rbFitToPage);
    radios->addWidget(rbActualSize);
    chkCenterOnPage = new QCheckBox(QStringLiteral("Center on page"), this);
    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addWidget(chkCenterOnPage);
    layout->addLayout(buttonRow({btnOK, btnCancel}));
    connect(btnOK, &QPushButton::clicked, this, &TPrintOptionsDlg::btnOKClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TPrintOptionsDlg::btnOKClick()
{
    // Only one radio is read: the two share a group box, so Actual size checked means FitToPage
    // false.
    PrintOptions.FitToPage = rbFitToPage->isChecked();
    PrintOptions.CenterOnPage = chkCenterOnPage->isChecked();
    accept();
}
