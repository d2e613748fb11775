/*
 * Routes every message box through the user interface object, looking up string-table texts by id,
 * and turns an exception pointer into an error box; showException must not throw, so a failure of
 * the box itself is swallowed.
 */
#include "MessageDlg.h"

#include "Exception.h"
#include "StringTable.h"

int ShowMessageDlg(const QString &text, TMsgDlgType type, TMsgDlgButtons buttons)
{
    return userInterface().messageDlg(text, type, buttons);
}

int ShowMessageDlgRes(int stringId, TMsgDlgType type, TMsgDlgButtons buttons)
{
    return ShowMessageDlg(LoadStr(stringId), type, buttons);
}

void showException(const std::exception_ptr &error) noexcept
{
    QString text;
    try {
        // Rethrowing is how the stored exception's type is learned; the catches are tried in
        // order, so EAbort stays ahead of the broader handlers.
        std::rethrow_exception(error);
    } catch (const EAbort &) {
        return;
    } catch (const Exception &e) {
        text = e.message();
    } catch (const std::exception &e) {
        text = QString::fromLocal8Bit(e.what());
    } catch (...) {
        text = QStringLiteral("Unknown error.");
    }
    try {
        ShowMessageDlg(text, TMsgDlgType::mtError, TMsgDlgBtn::mbOK);
    } catch (...) {
        // Nothing is left to show it with; the event loop must go on.
    }
}
