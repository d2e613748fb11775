/*
 * Builds the colour-name dialog and provides AskColorName. AskColorName fills the dialog with a
 * starting name, runs it modally and copies the typed name back only when the user accepts.
 */
#include "ColorNameDlg.h"

#include "DialogLayout.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TColorNameDlg::TColorNameDlg(QWidget *owner)
    : QDialog(owner)
{
    setWindowTitle(QStringLiteral("Choose New Color Name"));
    edtInput = new QLineEdit(this);
    edtInput->setObjectName(QStringLiteral("edtInput"));
    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Please provide a color name:"), this));
    layout->addWidget(edtInput);
    layout->addLayout(buttonRow({btnOK, btnCancel}));
    // OK follows the field's text and is enabled only while it is non-empty, so an accepted dialog
    // never hands back an empty name.
    const auto update = [this] { btnOK->setEnabled(!edtInput->text().isEmpty()); };
    connect(edtInput, &QLineEdit::textChanged, this, update);
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // This runs once here because no textChanged has fired for the empty field yet. A later
    // setText with a different name re-runs it through the signal.
    update();
}

TColorNameDlg::~TColorNameDlg() = default;

bool AskColorName(QWidget *owner, QString &name)
{
    TColorNameDlg dialog(owner);
    dialog.edtInput->setText(name);
    // On Cancel or closing, `name` keeps the value it was passed in.
    if (dialog.exec() != QDialog::Accepted)
        return false;
    name = dialog.edtInput->text();
    return true;
}
