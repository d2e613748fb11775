/*
 * Builds the File Info dialog from a copy of a document's information. The version, date, size and
 * file name are shown read-only, and the author and comments can be edited. The copy changes only
 * when OK is pressed, so Cancel leaves Information exactly as it was handed in; the caller reads
 * it back after an accepted dialog.
 */
#include "FileInfoDlg.h"

#include "DialogLayout.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

TFileInfoDlg::TFileInfoDlg(const TImageInformation &information, const QString &fileName, QWidget *parent)
    : QDialog(parent)
    , Information(information)
{
    setWindowTitle(QStringLiteral("File Info"));
    lblVersion = new QLabel(Information.Version, this);
    // The creation date is shown without its time, in the user's locale's long date form.
    lblCreationDate = new QLabel(QLocale().toString(Information.CreationDate.date(), QLocale::LongFormat), this);
    // Text already longer than the limit is cut before editing, so a field never starts over its
    // maximum.
    edtAuthor = new QLineEdit(Information.Author.left(MaxAuthor), this);
    edtAuthor->setMaxLength(MaxAuthor);
    memComments = new QPlainTextEdit(Information.Comments.left(MaxComments), this);
    // A plain text edit has no maximum length of its own, so limitLength keeps the comments within
    // MaxComments.
    limitLength(memComments, MaxComments);
    edtFileName = new QLineEdit(fileName, this);
    // The file name can be selected and copied, but not edited.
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
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btnHelp = new QPushButton(QStringLiteral("&Help"), this);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttonRow({btnOK, btnCancel, btnHelp}));

    connect(btnOK, &QPushButton::clicked, this, &TFileInfoDlg::btnOKClick);
    // Cancel only rejects, so Information keeps the values the dialog was built with.
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TFileInfoDlg::btnOKClick()
{
    // The texts are cut again when they are taken, so Information never holds more than MaxAuthor
    // and MaxComments characters.
    Information.Author = edtAuthor->text().left(MaxAuthor);
    Information.Comments = memComments->toPlainText().left(MaxComments);
    accept();
}
