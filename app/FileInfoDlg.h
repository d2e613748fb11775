#pragma once

#include "ImageInformation.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// "File Info": shows a document's information; OK keeps the edited author and
// comments in `Information`, from where the caller takes them.
class TFileInfoDlg : public QDialog
{
    Q_OBJECT

public:
    static constexpr int MaxAuthor = 30;
    static constexpr int MaxComments = 255;

    TFileInfoDlg(const TImageInformation &information, const QString &fileName, QWidget *parent = nullptr);

    TImageInformation Information;

    QLabel *lblVersion = nullptr;
    QLabel *lblCreationDate = nullptr;
    QLineEdit *edtAuthor = nullptr;
    QPlainTextEdit *memComments = nullptr;
    QLineEdit *edtFileName = nullptr;
    QLabel *lblImageSize = nullptr;
    QLabel *lblImageMode = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;
    QPushButton *btnHelp = nullptr;

    void btnOKClick();
};
