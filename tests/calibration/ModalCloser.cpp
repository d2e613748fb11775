/*
 * Polls every 10 ms for the active modal widget, keeps its title, runs the optional callback while
 * it is open, then closes it.
 */
#include "ModalCloser.h"

#include <QApplication>
#include <QWidget>

TModalCloser::TModalCloser(std::function<void()> beforeClose)
    : m_beforeClose(std::move(beforeClose))
{
    QObject::connect(&m_timer, &QTimer::timeout, [this] {
        if (QWidget *modal = QApplication::activeModalWidget()) {
            m_title = modal->windowTitle();
            if (m_beforeClose)
                m_beforeClose();
            modal->close();
        }
    });
    m_timer.start(10);
}
