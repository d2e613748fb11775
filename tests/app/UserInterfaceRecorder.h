#pragma once

#include "UserInterface.h"

#include <QString>
#include <QStringList>
#include <QUrl>

#include <deque>
#include <functional>
#include <memory>
#include <vector>

namespace tw::test {

// Stands in for the user: answers message boxes and file dialogs from scripts and
// records every request. A message box that nobody scripted answers OK when it offers
// OK and fails the test otherwise.
class TUserInterfaceRecorder : public TUserInterface
{
public:
    struct Message
    {
        QString text;
        TMsgDlgType type;
        TMsgDlgButtons buttons;
    };
    struct Launch
    {
        QString program;
        QStringList arguments;
        QString workingFolder;
    };

    std::deque<int> answers;          // message-box results, first asked first
    std::deque<QString> fileAnswers;  // file and folder dialogs; empty = cancelled
    QString launchError;              // what startProgram answers
    bool openUrlResult = true;

    std::vector<Message> messages;
    std::vector<QString> fileDialogs; // captions
    std::vector<QString> fileDialogPaths; // the folder or path each dialog starts at
    std::vector<Launch> launches;
    std::vector<QUrl> openedUrls;

    // Print and page set-up dialogs: scripted answers (unscripted = cancelled), and a
    // hook that sets the printer up the way the user would.
    std::deque<bool> printAnswers;
    std::deque<bool> pageSetupAnswers;
    std::function<void(QPrinter &)> onPrintDialog;
    int printDialogs = 0;
    // Whether the last print dialog offered printing to a file.
    bool lastPrintToFile = true;
    // The installed printers the program sees.
    QStringList printers{QStringLiteral("Office_Laser")};
    int pageSetupDialogs = 0;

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
    QStringList printerNames() override { return printers; }

private:
    QString nextFileAnswer(const QString &caption, const QString &path);
};

// Installs a recorder for its lifetime and puts the previous service back afterwards.
class ScopedUserInterfaceRecorder
{
public:
    ScopedUserInterfaceRecorder();
    ~ScopedUserInterfaceRecorder();
    ScopedUserInterfaceRecorder(const ScopedUserInterfaceRecorder &) = delete;
    ScopedUserInterfaceRecorder &operator=(const ScopedUserInterfaceRecorder &) = delete;

    TUserInterfaceRecorder *operator->() const noexcept { return m_recorder; }
    TUserInterfaceRecorder &operator*() const noexcept { return *m_recorder; }

private:
    TUserInterfaceRecorder *m_recorder;
    std::unique_ptr<TUserInterface> m_previous;
};

} // namespace tw::test
