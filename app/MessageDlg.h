#pragma once

#include "UserInterface.h"

#include <QString>

#include <exception>
#include <utility>

// Every message box of the program: stay-on-top, modal, answered with a TModalResult.
int ShowMessageDlg(const QString &text, TMsgDlgType type, TMsgDlgButtons buttons);
// The same for a text of the string table.
int ShowMessageDlgRes(int stringId, TMsgDlgType type, TMsgDlgButtons buttons);

// Shows what escaped an event handler the way the application's exception display does
// (an error box with OK); a silent abort shows nothing.
void showException(const std::exception_ptr &error) noexcept;

// Runs `f` at an event-loop boundary: nothing thrown may leave a slot, timer or
// event handler, so the message is shown here instead.
template <typename F>
void guarded(F &&f) noexcept
{
    try {
        std::forward<F>(f)();
    } catch (...) {
        showException(std::current_exception());
    }
}
