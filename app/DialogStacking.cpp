#include "DialogStacking.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace {

// Set on a modal window whose stay-on-top wish was added here, not by its maker.
constexpr char kAddedOnTop[] = "twStackingAddedOnTop";

} // namespace

TDialogStacking::TDialogStacking(QObject *parent)
    : QObject(parent)
{
    qApp->installEventFilter(this);
}

TDialogStacking::~TDialogStacking()
{
    qApp->removeEventFilter(this);
}

bool TDialogStacking::StayOnTopToolWindowShows(const QWidget *except)
{
    for (const QWidget *window : QApplication::topLevelWidgets()) {
        if (window != except && window->isVisible() && window->windowType() == Qt::Tool
            && window->windowFlags().testFlag(Qt::WindowStaysOnTopHint))
            return true;
    }
    return false;
}

bool TDialogStacking::eventFilter(QObject *watched, QEvent *event)
{
    // The show event comes after the native window exists and before it is mapped, so
    // what the window manager reads at the map is already set.
    if (event->type() == QEvent::Show && watched->isWidgetType()) {
        auto *widget = static_cast<QWidget *>(watched);
        if (widget->isWindow() && widget->isModal() && widget->windowHandle())
            placeModal(widget);
    } else if (event->type() == QEvent::Hide && watched->isWidgetType()) {
        // A dialog object shown again later, when no palette shows, must not stay above
        // every program's windows.
        auto *widget = static_cast<QWidget *>(watched);
        if (widget->isWindow() && widget->property(kAddedOnTop).toBool())
            dropAddedOnTop(widget);
    }
    return QObject::eventFilter(watched, event);
}

void TDialogStacking::placeModal(QWidget *modal)
{
    QWindow *handle = modal->windowHandle();
    if (StayOnTopToolWindowShows(modal)) {
        // Above the palettes the dialog must be in the stay-on-top layer too. Made
        // transient for the whole program rather than for one window, it lies above all
        // of its windows: a window manager that raises a modal dialog together with the
        // one window it belongs to would put it back under the palettes.
        if (!modal->windowFlags().testFlag(Qt::WindowStaysOnTopHint)) {
            // Told to the window system without re-creating the window.
            modal->overrideWindowFlags(modal->windowFlags() | Qt::WindowStaysOnTopHint);
            handle->setFlags(modal->windowFlags());
            modal->setProperty(kAddedOnTop, true);
        }
        handle->setTransientParent(nullptr);
    } else {
        if (modal->property(kAddedOnTop).toBool())
            dropAddedOnTop(modal);
        if (!handle->transientParent()) {
            QWidget *owner = QApplication::activeWindow();
            if (owner && owner != modal && owner->windowHandle())
                handle->setTransientParent(owner->windowHandle());
        }
    }
    // A window manager may place a window that opens while another has the focus under
    // that window; once mapped, the dialog asks to be on top.
    QTimer::singleShot(0, modal, [modal = QPointer<QWidget>(modal)] {
        if (modal && modal->isVisible()) {
            modal->raise();
            modal->activateWindow();
        }
    });
}

void TDialogStacking::dropAddedOnTop(QWidget *modal)
{
    modal->setProperty(kAddedOnTop, QVariant());
    modal->overrideWindowFlags(modal->windowFlags() & ~Qt::WindowStaysOnTopHint);
    QWindow *handle = modal->windowHandle();
    if (!handle)
        return;
    handle->setFlags(modal->windowFlags());
    // It was made transient for the whole program; it belongs to its owner again.
    if (QWidget *owner = modal->parentWidget())
        handle->setTransientParent(owner->window()->windowHandle());
}
