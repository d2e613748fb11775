/*
 * Lays out the login dialog: a read-only user name, a masked password, an optional "Auto login"
 * box, and OK and Cancel buttons wired to accept and reject.
 */
#include "LoginDlg.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TLoginDlg::TLoginDlg(QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Login"));
    edtUsername = new QLineEdit(this);
    edtUsername->setObjectName(QStringLiteral("edtUsername"));
    // The name is disabled because the caller fills it in and only the password is typed here.
    edtUsername->setEnabled(false);
    edtPassword = new QLineEdit(this);
    edtPassword->setObjectName(QStringLiteral("edtPassword"));
    edtPassword->setEchoMode(QLineEdit::Password);
    chkAutoLogin = new QCheckBox(QStringLiteral("Auto login"), this);
    chkAutoLogin->setObjectName(QStringLiteral("chkAutoLogin"));
    btnOK = new QPushButton(QStringLiteral("OK"), this);
    // As the default button, OK is triggered by Enter in the password field.
    btnOK->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("User Name:"), edtUsername);
    form->addRow(QStringLiteral("Password:"), edtPassword);
    form->addRow(QString(), chkAutoLogin);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
}

void TLoginDlg::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Focus goes to the password each time the dialog is shown, since it is the only field meant
    // to be typed in.
    edtPassword->setFocus();
}
