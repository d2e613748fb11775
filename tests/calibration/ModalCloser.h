#pragma once

#include <QString>
#include <QTimer>

#include <functional>

// Closes every modal window that comes up while it lives (as the close box does) and
// keeps the title of the last one; `beforeClose` runs while the window is still open.
class TModalCloser
{
public:
    explicit TModalCloser(std::function<void()> beforeClose = {});
    QString lastTitle() const { return m_title; }

private:
    QTimer m_timer;
    QString m_title;
    std::function<void()> m_beforeClose;
};
