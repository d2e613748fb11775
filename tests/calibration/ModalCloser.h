#pragma once

#include <QString>
#include <QTimer>

// Closes every modal window that comes up while it lives (as the close box does) and
// keeps the title of the last one.
class TModalCloser
{
public:
    TModalCloser();
    QString lastTitle() const { return m_title; }

private:
    QTimer m_timer;
    QString m_title;
};
