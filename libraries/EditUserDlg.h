#pragma once

#include "NewUserDlg.h"

// "Edit User": the new-user form plus a confirmation that must repeat the password.
class TEditUserDlg : public TNewUserDlg
{
    Q_OBJECT

public:
    explicit TEditUserDlg(QWidget *parent = nullptr);

    QLineEdit *edtNewPassword = nullptr;

protected:
    // Stays open and raises message 1038 when the confirmation differs.
    void btnOKClick() override;
};
