#include "FileInfoDlg.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

TFileInfoDlg::TFileInfoDlg(const TImageInformation &information, const QString &fileName, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint)
    , Information(information)
{
    setWindowTitle(QStringLiteral("File Info"));
    lblVersion = new QLabel(Information.Version, this);
    lblCreationDate = new QLabel(QLocale().toString(Information.CreationDate.date(), QLocale::LongFormat), this);
    edtAuthor = new QLineEdit(Information.Author.left(MaxAuthor), this);
    edtAuthor->setMaxLength(MaxAuthor);
    memComments = new QPlainTextEdit(Information.Comments.left(MaxComments), this);
    // A memo has no length limit of its own: cut what goes past it.
    connect(memComments, &QPlainTextEdit::textChanged, this, [this] {
        const QString text = memComments->toPlainText();
        if (text.size() > MaxComments) {
            memComments->setPlainText(text.left(MaxComments));
            memComments->moveCursor(QTextCursor::End);
        }
    });
    edtFileName = new QLineEdit(fileName, this);
    edtFileName->setReadOnly(true);
    lblImageSize = new QLabel(QStringLiteral("%1 x %2 pixels").arg(Information.Width).arg(Information.Height), this);
    lblImageMode = new QLabel(QStringLiteral("24 Bit, RGB"), this);

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("File Version Number:"), lblVersion);
    form->addRow(QStringLiteral("Creation Date:"), lblCreationDate);
    form->addRow(QStringLiteral("Author:"), edtAuthor);
    form->addRow(QStringLiteral("Comments:"), memComments);
    form->addRow(QStringLiteral("File Name:"), edtFileName);
    form->addRow(QStringLiteral("Image Size:"), lblImageSize);
    form->addRow(QStringLiteral("Image Mode:"), lblImageMode);

    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnOK->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btnHelp = new QPushButton(QStringLiteral("&Help"), this);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    buttons->addWidget(btnHelp);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);

    connect(btnOK, &QPushButton::clicked, this, &TFileInfoDlg::btnOKClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TFileInfoDlg::btnOKClick()
{
    Information.Author = edtAuthor->text().left(MaxAuthor);
    Information.Comments = memComments->toPlainText().left(MaxComments);
    accept();
}
