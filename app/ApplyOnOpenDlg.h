#pragma once

#include <QDialog>

class QCheckBox;
class QPushButton;
class TOptions;

// "Apply Colors": asks whether to apply the colours stored with a document's areas.
// Answers mrYes or mrNo; with "Remember my answer..." checked the answer becomes
// the ApplyOnOpen option.
class TApplyOnOpenDlg : public QDialog
{
    Q_OBJECT

public:
    TApplyOnOpenDlg(TOptions &options, QWidget *parent = nullptr);

    QPushButton *btnYes = nullptr;
    QPushButton *btnNo = nullptr;
    QCheckBox *chkRemember = nullptr;

    void done(int result) override;

private:
    TOptions &m_options;
};
