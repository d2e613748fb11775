/*
 * Extends the new-user dialog with a masked confirmation field, added as a row of its details
 * group. It accepts only when that field matches the password field.
 */
#include "EditUserDlg.h"

#include "Exception.h"
#include "StringTable.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>

TEditUserDlg::TEditUserDlg(QWidget *parent)
    : TNewUserDlg(parent)
{
    setWindowTitle(QStringLiteral("Edit User"));
    setHelpContext(2027);
    edtNewPassword = new QLineEdit(grpDetails);
    edtNewPassword->setObjectName(QStringLiteral("edtNewPassword"));
    edtNewPassword->setEchoMode(QLineEdit::Password);
    static_cast<QFormLayout *>(grpDetails->layout())->addRow(QStringLiteral("&Confirm Password:"), edtNewPassword);
}

void TEditUserDlg::btnOKClick()
{
    // The comparison is exact, so a difference in case or a trailing space also fails.
    if (edtNewPassword->text() != edtPassword->text())
        throw Exception(LoadStr(1038));
    accept();
}
