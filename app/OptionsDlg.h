#pragma once

#include <QDialog>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class TOptions;
class TUpDown;

// "Preferences": edits a TOptions. OK checks every field before it assigns any;
// a field out of range shows its message and keeps the dialog open.
class TOptionsDlg : public QDialog
{
    Q_OBJECT

public:
    static constexpr int HelpContexts[] = {1152, 1153, 1154, 1155, 1156};

    TOptionsDlg(TOptions &options, QWidget *parent = nullptr);

    // The help context of the page shown.
    int helpContext() const;

    // Controls, named as the form names them.
    QTabWidget *PageControl1 = nullptr;
    QCheckBox *chkShowLabels = nullptr;
    QComboBox *cbWelcomeScreen = nullptr;
    QComboBox *cbTipsStartup = nullptr;
    QLineEdit *edtMaxHistColors = nullptr;
    TUpDown *UpDown1 = nullptr;
    QComboBox *cbImgOpen = nullptr;
    QCheckBox *chkUndoAfterSave = nullptr;
    QCheckBox *chkBackupFile = nullptr;
    QLineEdit *edtUndoLimit = nullptr;
    TUpDown *UpDown2 = nullptr;
    QLineEdit *edtAlbumsFolder = nullptr;
    QPushButton *btnBrowse = nullptr;
    QGroupBox *RadioGroup1 = nullptr;
    QRadioButton *rbCalibrator[3] = {};
    QCheckBox *chkEnablePIM = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;
    QPushButton *btnHelp = nullptr;

    void FormShow();
    void btnBrowseClick();
    void btnOKClick();
    void btnHelpClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    TOptions &m_options;
};
