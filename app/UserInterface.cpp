/*
 * Holds the process-wide TUserInterface, created as a TQtUserInterface on first use unless another
 * one has been installed, and implements the Qt version: message boxes, file and folder choosers,
 * print dialogs, program start and URL opening. The message boxes, choosers and print dialogs
 * first check TerminationRequested and, while the process is ending, return the answer that
 * changes nothing without showing anything. Message answers pass between the program's button set
 * and Qt's standard buttons through the single kButtons table.
 */
#include "UserInterface.h"

#include "Termination.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QMessageBox>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrinterInfo>
#include <QProcess>

#include <cstdio>

TUserInterface::~TUserInterface() = default;

namespace {

// A function-local static, so the pointer exists before its first use, whatever the order of
// static initialisation.
std::unique_ptr<TUserInterface> &installed()
{
    static std::unique_ptr<TUserInterface> ui;
    return ui;
}

// Links a requested button, the Qt button shown for it and the result code returned when it is
// clicked.
struct ButtonMap
{
    TMsgDlgBtn button;
    QMessageBox::StandardButton qt;
    int result;
};

constexpr ButtonMap kButtons[] = {
    {TMsgDlgBtn::mbYes, QMessageBox::Yes, mrYes},
    {TMsgDlgBtn::mbNo, QMessageBox::No, mrNo},
    {TMsgDlgBtn::mbOK, QMessageBox::Ok, mrOk},
    {TMsgDlgBtn::mbCancel, QMessageBox::Cancel, mrCancel},
    {TMsgDlgBtn::mbAbort, QMessageBox::Abort, mrAbort},
    {TMsgDlgBtn::mbRetry, QMessageBox::Retry, mrRetry},
    {TMsgDlgBtn::mbIgnore, QMessageBox::Ignore, mrIgnore},
    {TMsgDlgBtn::mbNoToAll, QMessageBox::NoToAll, mrNoToAll},
    {TMsgDlgBtn::mbYesToAll, QMessageBox::YesToAll, mrYesToAll},
};

QMessageBox::Icon iconOf(TMsgDlgType type)
{
    switch (type) {
    case TMsgDlgType::mtWarning: return QMessageBox::Warning;
    case TMsgDlgType::mtError: return QMessageBox::Critical;
    case TMsgDlgType::mtInformation: return QMessageBox::Information;
    case TMsgDlgType::mtConfirmation: return QMessageBox::Question;
    case TMsgDlgType::mtCustom: break;
    }
    return QMessageBox::NoIcon;
}

QString captionOf(TMsgDlgType type)
{
    switch (type) {
    case TMsgDlgType::mtWarning: return QStringLiteral("Warning");
    case TMsgDlgType::mtError: return QStringLiteral("Error");
    case TMsgDlgType::mtInformation: return QStringLiteral("Information");
    case TMsgDlgType::mtConfirmation: return QStringLiteral("Confirm");
    case TMsgDlgType::mtCustom: break;
    }
    // A custom message takes the program's display name as its caption.
    return QApplication::applicationDisplayName();
}

// The cancelling answer the set offers.
int cancellingAnswer(TMsgDlgButtons buttons)
{
    // Order of preference: Cancel, then No, then OK. An empty set counts as OK because messageDlg
    // shows an OK button for it. For example, Yes and No give mrNo; Abort, Retry and Ignore match
    // none of these and fall back to mrCancel.
    if (buttons.testFlag(TMsgDlgBtn::mbCancel))
        return mrCancel;
    if (buttons.testFlag(TMsgDlgBtn::mbNo))
        return mrNo;
    if (buttons.testFlag(TMsgDlgBtn::mbOK) || buttons == TMsgDlgButtons())
        return mrOk;
    return mrCancel;
}

} // namespace

TUserInterface &userInterface()
{
    auto &ui = installed();
    // Created lazily, so an interface installed with setUserInterface before the first call is
    // used from the start instead of the Qt one.
    if (!ui)
        ui = std::make_unique<TQtUserInterface>();
    return *ui;
}

std::unique_ptr<TUserInterface> setUserInterface(std::unique_ptr<TUserInterface> ui)
{
    // The caller gets ownership of the previous interface back; installing null makes the next
    // userInterface() call create a new Qt one.
    auto previous = std::move(installed());
    installed() = std::move(ui);
    return previous;
}

int TQtUserInterface::messageDlg(const QString &text, TMsgDlgType type, TMsgDlgButtons buttons)
{
    // The string table stores line breaks as "\n\r" (and a few as "\n\n\r").
    QString shown = text;
    // Each "\n\r" pair becomes one "\n", so "\n\n\r" becomes "\n\n", a blank line.
    shown.replace(QStringLiteral("\n\r"), QStringLiteral("\n"));
    if (TerminationRequested()) {
        // Nobody will answer while the program ends (a logout): the message is reported
        // and the answer is the one that changes nothing.
        std::fprintf(stderr, "qorhuevant: %s: %s\n", captionOf(type).toLocal8Bit().constData(),
                     shown.toLocal8Bit().constData());
        return cancellingAnswer(buttons);
    }
    QMessageBox box(iconOf(type), captionOf(type), shown, QMessageBox::NoButton,
                    QApplication::activeWindow());
    // Messages carry server and database text: never markup.
    box.setTextFormat(Qt::PlainText);
    for (const auto &b : kButtons) {
        if (buttons.testFlag(b.button))
            box.addButton(b.qt);
    }
    // With no buttons requested an OK button is still added so the box can be closed;
    // cancellingAnswer then gives mrOk.
    if (buttons == TMsgDlgButtons())
        box.addButton(QMessageBox::Ok);
    box.exec();
    const auto clicked = box.standardButton(box.clickedButton());
    for (const auto &b : kButtons) {
        // Testing the requested flags as well keeps a button the box added on its own (the OK of
        // an empty set) from giving a result here.
        if (b.qt == clicked && buttons.testFlag(b.button))
            return b.result;
    }
    // Closed with Escape or the title bar.
    return cancellingAnswer(buttons);
}

QString TQtUserInterface::getOpenFileName(QWidget *parent, const QString &caption,
                                          const QString &folder, const QString &filter)
{
    // An empty name is the same answer a cancelled chooser gives.
    if (TerminationRequested())
        return {};
    return QFileDialog::getOpenFileName(parent, caption, folder, filter);
}

QString TQtUserInterface::getSaveFileName(QWidget *parent, const QString &caption,
                                          const QString &path, const QString &filter)
{
    if (TerminationRequested())
        return {};
    return QFileDialog::getSaveFileName(parent, caption, path, filter);
}

QString TQtUserInterface::getExistingDirectory(QWidget *parent, const QString &caption,
                                               const QString &folder)
{
    if (TerminationRequested())
        return {};
    return QFileDialog::getExistingDirectory(parent, caption, folder);
}

QString TQtUserInterface::startProgram(const QString &program, const QStringList &arguments,
                                       const QString &workingFolder)
{
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setWorkingDirectory(workingFolder);
    // startDetached does not wait for the program. An empty result means it started; any other
    // text is the reason it did not.
    if (process.startDetached())
        return {};
    const QString reason = process.errorString();
    return reason.isEmpty() ? QStringLiteral("The program could not be started.") : reason;
}

bool TQtUserInterface::openUrl(const QUrl &url)
{
    return QDesktopServices::openUrl(url);
}

// `printToFile` turns the dialog's print-to-file option on or off.
bool TQtUserInterface::printDialog(QWidget *parent, QPrinter &printer, bool printToFile)
{
    if (TerminationRequested())
        return false;
    QPrintDialog dialog(&printer, parent);
    dialog.setOption(QAbstractPrintDialog::PrintToFile, printToFile);
    return dialog.exec() == QDialog::Accepted;
}

bool TQtUserInterface::pageSetupDialog(QWidget *parent, QPrinter &printer)
{
    if (TerminationRequested())
        return false;
    QPageSetupDialog dialog(&printer, parent);
    return dialog.exec() == QDialog::Accepted;
}

QStringList TQtUserInterface::printerNames()
{
    // Shows nothing, so it needs no check for the process ending.
    return QPrinterInfo::availablePrinterNames();
}
