#pragma once

#include <QFlags>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <memory>

class QPrinter;
class QWidget;

// Kinds of message box, as the dialogs of the original platform named them.
enum class TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };

enum class TMsgDlgBtn : unsigned {
    mbYes = 0x1,
    mbNo = 0x2,
    mbOK = 0x4,
    mbCancel = 0x8,
    mbAbort = 0x10,
    mbRetry = 0x20,
    mbIgnore = 0x40,
    mbNoToAll = 0x100,
    mbYesToAll = 0x200,
};
Q_DECLARE_FLAGS(TMsgDlgButtons, TMsgDlgBtn)
Q_DECLARE_OPERATORS_FOR_FLAGS(TMsgDlgButtons)

// Modal results: what a dialog answers (the numbers callers compare with).
enum TModalResult : int {
    mrNone = 0,
    mrOk = 1,
    mrCancel = 2,
    mrAbort = 3,
    mrRetry = 4,
    mrIgnore = 5,
    mrYes = 6,
    mrNo = 7,
    mrNoToAll = 9,
    mrYesToAll = 10,
};

// Everything the program asks of the user or of the desktop: message boxes, file and
// folder choices, and launching outside programs and web pages. The program installs
// the Qt implementation at start-up; tests install a recorder with scripted answers,
// so that no test ever meets a real modal box.
class TUserInterface
{
public:
    virtual ~TUserInterface();

    // A stay-on-top modal message box; the answer is a TModalResult.
    virtual int messageDlg(const QString &text, TMsgDlgType type, TMsgDlgButtons buttons) = 0;

    // Empty text when the user cancels.
    virtual QString getOpenFileName(QWidget *parent, const QString &caption, const QString &folder,
                                    const QString &filter) = 0;
    virtual QString getSaveFileName(QWidget *parent, const QString &caption, const QString &path,
                                    const QString &filter) = 0;
    virtual QString getExistingDirectory(QWidget *parent, const QString &caption,
                                         const QString &folder) = 0;

    // Starts `program` detached with `arguments` as separate arguments (never through a
    // shell). Answers an empty text on success, else the system's reason.
    virtual QString startProgram(const QString &program, const QStringList &arguments,
                                 const QString &workingFolder) = 0;
    // Opens a web page or a local file with the desktop's handler; false when none took it.
    virtual bool openUrl(const QUrl &url) = 0;

    // The print dialog and the page set-up dialog on `printer`, which takes the user's
    // choices; false when the user cancelled.
    // `printToFile` offers printing to a file; jobs that go to the printer raw turn it off.
    virtual bool printDialog(QWidget *parent, QPrinter &printer, bool printToFile = true) = 0;
    virtual bool pageSetupDialog(QWidget *parent, QPrinter &printer) = 0;
    // The names of the installed printers; empty when there is none.
    virtual QStringList printerNames() = 0;
};

// The installed service (the Qt one unless something else was installed).
TUserInterface &userInterface();
// Installs `ui` and hands back the one it replaces; null reinstalls the Qt one.
std::unique_ptr<TUserInterface> setUserInterface(std::unique_ptr<TUserInterface> ui);

// The Qt widgets behind the service.
class TQtUserInterface : public TUserInterface
{
public:
    int messageDlg(const QString &text, TMsgDlgType type, TMsgDlgButtons buttons) override;
    QString getOpenFileName(QWidget *parent, const QString &caption, const QString &folder,
                            const QString &filter) override;
    QString getSaveFileName(QWidget *parent, const QString &caption, const QString &path,
                            const QString &filter) override;
    QString getExistingDirectory(QWidget *parent, const QString &caption,
                                 const QString &folder) override;
    QString startProgram(const QString &program, const QStringList &arguments,
                         const QString &workingFolder) override;
    bool openUrl(const QUrl &url) override;
    bool printDialog(QWidget *parent, QPrinter &printer, bool printToFile = true) override;
    bool pageSetupDialog(QWidget *parent, QPrinter &printer) override;
    QStringList printerNames() override;
};
