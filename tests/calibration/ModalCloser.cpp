#include "ModalCloser.h"

#include <QApplication>
#include <QWidget>

TModalCloser::TModalCloser()
{
    QObject::connect(&m_timer, &QTimer::timeout, [this] {
        if (QWidget *modal = QApplication::activeModalWidget()) {
            m_title = modal->windowTitle();
            modal->close();
        }
    });
    m_timer.start(10);
}
