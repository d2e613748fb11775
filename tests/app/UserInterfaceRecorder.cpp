#include "UserInterfaceRecorder.h"

#include <gtest/gtest.h>

namespace tw::test {

int TUserInterfaceRecorder::messageDlg(const QString &text, TMsgDlgType type, TMsgDlgButtons buttons)
{
    messages.push_back({text, type, buttons});
    // A scripted answer always wins, even when the box also offers OK; answers are used up in the
    // order the boxes appear.
    if (!answers.empty()) {
        const int answer = answers.front();
        answers.pop_front();
        return answer;
    }
    // With the script used up, a box offering OK is simply confirmed; any other box is a question
    // nobody prepared for, so the test fails and the box gets Cancel.
    if (buttons.testFlag(TMsgDlgBtn::mbOK))
        return mrOk;
    ADD_FAILURE() << "unscripted message box: " << text.toStdString();
    return mrCancel;
}

// Open, save and folder dialogs all draw on the one fileAnswers queue, so answers are used in call
// order whatever kind of dialog asks.
QString TUserInterfaceRecorder::nextFileAnswer(const QString &caption, const QString &path)
{
    fileDialogs.push_back(caption);
    fileDialogPaths.push_back(path);
    // An empty queue stands for a cancelled dialog, which answers with an empty string.
    if (fileAnswers.empty())
        return {};
    QString answer = fileAnswers.front();
    fileAnswers.pop_front();
    return answer;
}

QString TUserInterfaceRecorder::getOpenFileName(QWidget *, const QString &caption, const QString &folder,
                                                const QString &)
{
    return nextFileAnswer(caption, folder);
}

QString TUserInterfaceRecorder::getSaveFileName(QWidget *, const QString &caption, const QString &path,
                                                const QString &)
{
    return nextFileAnswer(caption, path);
}

QString TUserInterfaceRecorder::getExistingDirectory(QWidget *, const QString &caption, const QString &folder)
{
    return nextFileAnswer(caption, folder);
}

QString TUserInterfaceRecorder::startProgram(const QString &program, const QStringList &arguments,
                                             const QString &workingFolder)
{
    launches.push_back({program, arguments, workingFolder});
    return launchError;
}

bool TUserInterfaceRecorder::openUrl(const QUrl &url)
{
    openedUrls.push_back(url);
    return openUrlResult;
}

bool TUserInterfaceRecorder::printDialog(QWidget *, QPrinter &printer, bool printToFile)
{
    ++printDialogs;
    lastPrintToFile = printToFile;
    if (printAnswers.empty())
        return false;
    const bool answer = printAnswers.front();
    printAnswers.pop_front();
    // The printer hook runs only when the dialog is accepted, the way a user sets the printer up
    // only when they go on to print.
    if (answer && onPrintDialog)
        onPrintDialog(printer);
    return answer;
}

bool TUserInterfaceRecorder::pageSetupDialog(QWidget *, QPrinter &)
{
    ++pageSetupDialogs;
    if (pageSetupAnswers.empty())
        return false;
    const bool answer = pageSetupAnswers.front();
    pageSetupAnswers.pop_front();
    return answer;
}

ScopedUserInterfaceRecorder::ScopedUserInterfaceRecorder()
{
    auto recorder = std::make_unique<TUserInterfaceRecorder>();
    // The raw pointer is kept before the unique_ptr is moved into the service, which leaves it
    // empty.
    m_recorder = recorder.get();
    // Whatever service setUserInterface hands back is kept so the destructor can reinstall it.
    m_previous = setUserInterface(std::move(recorder));
}

ScopedUserInterfaceRecorder::~ScopedUserInterfaceRecorder()
{
    // Reinstalling the kept service takes the recorder out of use, so the pointer from operator->
    // must not be used after this.
    setUserInterface(std::move(m_previous));
}

} // namespace tw::test
