/*
 * Builds the New User form: three line edits in a captioned group, with the password edit masking
 * what is typed, above an OK, Cancel and Help row. OK goes through the virtual btnOKClick, whose
 * base version only accepts, so a subclass can check the entries before the dialog closes. Cancel
 * rejects directly. The edits are public members, so the values are read from them after the
 * dialog closes.
 */
#include "NewUserDlg.h"

#include "Help.h"
#include "MessageDlg.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TNewUserDlg::TNewUserDlg(QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("New User"));
    grpDetails = new QGroupBox(QStringLiteral("Details "), this);
    edtUsername = new QLineEdit(grpDetails);
    // Object names let code that holds the dialog find each edit by name through Qt's findChild.
    edtUsername->setObjectName(QStringLiteral("edtUsername"));
    edtEmail = new QLineEdit(grpDetails);
    edtEmail->setObjectName(QStringLiteral("edtEmail"));
    edtPassword = new QLineEdit(grpDetails);
    edtPassword->setObjectName(QStringLiteral("edtPassword"));
    edtPassword->setEchoMode(QLineEdit::Password);
    auto *form = new QFormLayout(grpDetails);
    form->addRow(QStringLiteral("&User Name:"), edtUsername);
    form->addRow(QStringLiteral("&E-mail:"), edtEmail);
    form->addRow(QStringLiteral("&Password:"), edtPassword);

    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnOK->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btnHelp = new QPushButton(QStringLiteral("&Help"), this);
    connect(btnOK, &QPushButton::clicked, this, [this] { guarded([this] { btnOKClick(); }); });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // m_helpContext is read when Help is clicked, not when the connection is made, so a value a
    // subclass sets later with setHelpContext is the one shown.
    connect(btnHelp, &QPushButton::clicked, this, [this] { guarded([this] { ShowHelpContext(m_helpContext); }); });
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    buttons->addWidget(btnHelp);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(grpDetails);
    layout->addLayout(buttons);
}

void TNewUserDlg::btnOKClick()
{
    // The base handler checks nothing, so empty or malformed fields still close the dialog with
    // Accepted.
    accept();
}
