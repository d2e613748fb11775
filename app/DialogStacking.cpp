#include "DialogStacking.h"

#include <QApplication>
#include <QEvent>
#include <QLayout>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>

TDialogStacking::TDialogStacking(QObject *parent)
    : QObject(parent)
{
    qApp->installEventFilter(this);
}

TDialogStacking::~TDialogStacking()
{
    qApp->removeEventFilter(this);
}

QWidget *TDialogStacking::OwningWindow(QWidget *from)
{
    QWidget *window = from ? from->window() : QApplication::activeWindow();
    // A palette (a tool window, docked ones included through their host) belongs to the
    // window it was made for.
    while (window && window->windowType() == Qt::Tool && window->parentWidget())
        window = window->parentWidget()->window();
    if (window)
        return window;
    // Nothing of the program is active: its main window, when one shows.
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (top->windowType() == Qt::Window && top->isVisible())
            return top;
    }
    return nullptr;
}

bool TDialogStacking::isDialog(const QWidget *widget)
{
    if (!widget->isWindow() || !widget->windowHandle())
        return false;
    const Qt::WindowType type = widget->windowType();
    return type == Qt::Dialog || (type == Qt::Window && widget->isModal());
}

bool TDialogStacking::belongsToAWindow(const QWidget *widget)
{
    // A palette floating on its own (a docked one is no window).
    const bool palette = widget->isWindow() && widget->windowType() == Qt::Tool && widget->parentWidget();
    return palette || isDialog(widget);
}

bool TDialogStacking::eventFilter(QObject *watched, QEvent *event)
{
    // The show event comes after the native window exists and before it is mapped, so
    // what the window manager reads at the map is already set.
    if (event->type() == QEvent::Show && watched->isWidgetType()) {
        auto *widget = static_cast<QWidget *>(watched);
        if (isDialog(widget)) {
            fitWrappedTexts(widget);
            placeDialog(widget);
        }
    } else if (event->type() == QEvent::WindowDeactivate && watched->isWidgetType()) {
        // Qt takes the activation from a window as it hides it, before the hide event: a
        // dialog or palette that loses it while it is being hidden is the one the user
        // was in.
        auto *widget = static_cast<QWidget *>(watched);
        if (widget->isHidden() && belongsToAWindow(widget))
            handFocusBack(widget);
    } else if (event->type() == QEvent::Hide && watched->isWidgetType()) {
        auto *widget = static_cast<QWidget *>(watched);
        if (widget->isActiveWindow() && belongsToAWindow(widget))
            handFocusBack(widget);
    }
    return QObject::eventFilter(watched, event);
}

void TDialogStacking::fitWrappedTexts(QWidget *dialog)
{
    QLayout *layout = dialog->layout();
    if (!layout || !layout->hasHeightForWidth())
        return;
    // Qt opens a window that can grow in height at most two thirds of the screen high,
    // and no lower than its smallest size, which leaves out the lines its word-wrapped
    // texts take at a width: they would be cut off at the bottom.
    const int needed = layout->totalHeightForWidth(dialog->width());
    if (needed <= dialog->height())
        return;
    // Still the size Qt chose, not one the caller asked for.
    const bool resized = dialog->testAttribute(Qt::WA_Resized);
    dialog->resize(dialog->width(), needed);
    dialog->setAttribute(Qt::WA_Resized, resized);
}

void TDialogStacking::placeDialog(QWidget *dialog)
{
    QWidget *owner = OwningWindow(dialog->parentWidget());
    if (owner && owner != dialog && owner->windowHandle())
        dialog->windowHandle()->setTransientParent(owner->windowHandle());
    // A window manager may place a window that opens while another has the focus under
    // that window; once mapped, the dialog asks to be on top.
    QTimer::singleShot(0, dialog, [dialog = QPointer<QWidget>(dialog)] {
        if (dialog && dialog->isVisible()) {
            dialog->raise();
            dialog->activateWindow();
        }
    });
}

void TDialogStacking::handFocusBack(QWidget *window)
{
    const QWindow *parent = window->windowHandle()->transientParent();
    QWidget *owner = nullptr;
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (parent && top->windowHandle() == parent)
            owner = top;
    }
    if (!owner)
        return;
    // Once the window is gone; a manager may hand the focus to a palette meanwhile, and
    // with none the focus would stay nowhere (the server gives it to the root window).
    QTimer::singleShot(0, owner, [owner = QPointer<QWidget>(owner)] {
        if (!owner || !owner->isVisible() || owner->isMinimized())
            return;
        // Another dialog has come up: it takes the focus itself.
        const QWidget *modal = QApplication::activeModalWidget();
        if (modal && modal != owner)
            return;
        if (QApplication::activeWindow() != owner)
            owner->activateWindow();
    });
}
