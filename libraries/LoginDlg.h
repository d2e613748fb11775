#pragma once

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QPushButton;

// "Login": the password of a user the caller names.
class TLoginDlg : public QDialog
{
    Q_OBJECT

public:
    explicit TLoginDlg(QWidget *parent = nullptr);

    QLineEdit *edtUsername = nullptr;
    QLineEdit *edtPassword = nullptr;
    QCheckBox *chkAutoLogin = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
};
