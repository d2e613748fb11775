/*
 * Declares the New User dialog, whose public edit pointers carry the typed name, e-mail and
 * password out to the caller. A subclass can change OK handling through btnOKClick and the help
 * topic, which starts at 2025, through setHelpContext.
 */
#pragma once

#include <QDialog>

class QGroupBox;
class QLineEdit;
class QPushButton;

// "New User": a user's name, e-mail and password, taken as typed.
class TNewUserDlg : public QDialog
{
    Q_OBJECT

public:
    explicit TNewUserDlg(QWidget *parent = nullptr);

    QGroupBox *grpDetails = nullptr;
    QLineEdit *edtUsername = nullptr;
    QLineEdit *edtEmail = nullptr;
    QLineEdit *edtPassword = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;
    QPushButton *btnHelp = nullptr;

    int helpContext() const noexcept { return m_helpContext; }

protected:
    void setHelpContext(int context) noexcept { m_helpContext = context; }
    virtual void btnOKClick();

private:
    int m_helpContext = 2025;
};
