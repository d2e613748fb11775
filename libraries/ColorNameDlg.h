#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;

// "Choose New Color Name": asks a colour's name; OK only while the name is not empty.
class TColorNameDlg : public QDialog
{
    Q_OBJECT

public:
    explicit TColorNameDlg(QWidget *owner);
    ~TColorNameDlg() override;

    QLineEdit *edtInput = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;
};

// Shows the dialog with `name` filled in; on OK stores the typed name and answers true.
bool AskColorName(QWidget *owner, QString &name);
