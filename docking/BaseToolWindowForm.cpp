#include "BaseToolWindowForm.h"

#include "DockingForm.h"
#include "InputFocus.h"
#include "QORTreeView.h"
#include "SmallCaptionMetrics.h"
#include "TabHostForm.h"
#include "TaskbarHints.h"
#include "TinyButton.h"
#include "ToolWindowTitleBar.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScopeGuard>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>

namespace {

QList<TBaseToolWindowForm *> &toolWndList()
{
    static QList<TBaseToolWindowForm *> list;
    return list;
}

QList<QPointer<TBaseToolWindowForm>> &savedVisibleWindows()
{
    static QList<QPointer<TBaseToolWindowForm>> list;
    return list;
}

QPointer<QAction> &palettesAction()
{
    static QPointer<QAction> action;
    return action;
}

// Stacking order as far as this program knows it: windows raised or activated later
// lie above those raised earlier.
quint64 nextRaiseSerial()
{
    static quint64 serial = 0;
    return ++serial;
}

// Glyph 0 (pressed: the window is rolled up) points down, glyph 1 points up.
QList<QPixmap> captionGlyphs(const QColor &colour)
{
    QList<QPixmap> glyphs;
    for (bool down : {true, false}) {
        QPixmap pixmap(7, 5);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        QPainterPath path;
        if (down) {
            path.moveTo(0, 0);
            path.lineTo(7, 0);
            path.lineTo(3.5, 5);
        } else {
            path.moveTo(0, 5);
            path.lineTo(7, 5);
            path.lineTo(3.5, 0);
        }
        painter.fillPath(path, colour);
        glyphs.append(pixmap);
    }
    return glyphs;
}

constexpr char kShowWithoutActivating[] = "_q_showWithoutActivating";

QTreeWidgetItem *childWithId(QTreeWidgetItem *node, quint32 id)
{
    for (int i = 0; i < node->childCount(); ++i) {
        if (TQORTreeView::NodeRecordId(node->child(i)) == id)
            return node->child(i);
    }
    return nullptr;
}

} // namespace

// Hides a main window's palettes while it is minimized and shows them again when it is
// restored; one per main window, made by its first palette.
class TOwnerStateWatcher : public QObject
{
public:
    static void watch(QWidget *owner)
    {
        if (!owner)
            return;
        // Found by name: without a meta-object of its own, a search by type would take
        // any child (the palettes themselves) for it.
        QWidget *window = owner->window();
        if (!window->findChild<QObject *>(QLatin1String(kName), Qt::FindDirectChildrenOnly))
            new TOwnerStateWatcher(window);
    }
    static bool ownerMinimized(const QWidget *owner) { return owner && owner->window()->isMinimized(); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == parent() && event->type() == QEvent::WindowStateChange) {
            auto *window = static_cast<QWidget *>(parent());
            const bool minimized = window->isMinimized();
            // A restore before, still watched, is over.
            m_returned.clear();
            ++m_restore;
            for (TBaseToolWindowForm *form : TBaseToolWindowForm::GetToolWindowList()) {
                if (!form->m_owner || form->m_owner->window() != window)
                    continue;
                if (minimized)
                    form->hideWithOwner();
                else if (form->showWithOwner())
                    m_returned.append(form);
            }
            // The palettes came back without the focus: it is the main window's again, or
            // the dialog's the user was in, as before the minimize.
            if (!m_returned.isEmpty())
                QTimer::singleShot(0, this, [this, restore = m_restore] { giveFocusBack(restore, kFocusTries); });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    static constexpr char kName[] = "twOwnerStateWatcher";

    // A manager may give the focus to a palette when it maps it, whatever the palette
    // asked (fluxbox does): while a palette that came back has it, it is handed on. It is
    // looked at every few milliseconds until every such palette is on the screen, for a
    // second at most.
    static constexpr int kFocusTries = 50;
    static constexpr int kFocusRetryMs = 20;

    void giveFocusBack(int restore, int triesLeft)
    {
        auto *window = static_cast<QWidget *>(parent());
        if (restore != m_restore || window->isMinimized())
            return;
        QList<QWindow *> returned;
        bool pending = false;
        for (const QPointer<TBaseToolWindowForm> &form : std::as_const(m_returned)) {
            if (!form || !form->isWindow() || !form->isVisible() || !form->windowHandle())
                continue;
            returned.append(form->windowHandle());
            pending = pending || !form->windowHandle()->isExposed();
        }
        QWidget *modal = QApplication::activeModalWidget();
        QWidget *target = modal && modal->isVisible() ? modal : window;
        // Never asked of the manager: a user who minimized the window again meanwhile
        // would see it come back.
        MoveInputFocus(returned, target->windowHandle());
        if (pending && triesLeft > 0)
            QTimer::singleShot(kFocusRetryMs, this,
                               [this, restore, triesLeft] { giveFocusBack(restore, triesLeft - 1); });
        else
            m_returned.clear();
    }

    // The palettes the last restore brought back, and its number.
    QList<QPointer<TBaseToolWindowForm>> m_returned;
    int m_restore = 0;

    explicit TOwnerStateWatcher(QWidget *window)
        : QObject(window)
    {
        setObjectName(QLatin1String(kName));
        window->installEventFilter(this);
    }
};

TBaseToolWindowForm::TBaseToolWindowForm(QWidget *owner, const QString &name, QSize designSize)
    : QWidget(owner, Qt::Tool | Qt::FramelessWindowHint)
    , m_owner(owner)
{
    setObjectName(name);
    setMouseTracking(true);
    m_layout = new QVBoxLayout(this);
    m_layout->setSpacing(0);
    m_titleBar = new TToolWindowTitleBar(this);
    m_client = new QWidget(this);
    m_layout->addWidget(m_titleBar);
    m_layout->addWidget(m_client, 1);
    applyFrame();

    TTinyButton *button = btnMinimize();
    button->SetImageList(captionGlyphs(palette().color(QPalette::ButtonText)));
    button->hide();
    connect(button, &TTinyButton::clicked, this, [this] { SetMinimized(!FMinimized); });

    m_normalMinimum = QSize(3 * tw::metrics::SmallButtonWidth, CaptionHeight());
    setMinimumSize(m_normalMinimum);
    resize(designSize.expandedTo(m_normalMinimum));
    toolWndList().append(this);
    InitParams();
    TOwnerStateWatcher::watch(owner);
}

TBaseToolWindowForm::~TBaseToolWindowForm()
{
    LeaveToolWindowList();
}

void TBaseToolWindowForm::LeaveToolWindowList()
{
    toolWndList().removeAll(this);
}

TTinyButton *TBaseToolWindowForm::btnMinimize() const noexcept
{
    return m_titleBar->MinimizeButton();
}

int TBaseToolWindowForm::CaptionHeight()
{
    return tw::metrics::SmallCaptionHeight + 2 * tw::metrics::ResizeFrame;
}

void TBaseToolWindowForm::applyFrame()
{
    const int frame = m_host ? 0 : tw::metrics::ResizeFrame;
    m_layout->setContentsMargins(frame, frame, frame, frame);
    m_titleBar->setVisible(!m_host);
    // Docked, the caption and the frame need no room; a host sizes itself to the rest.
    if (m_minimumFromLayout && !FMinimized)
        SetNormalMinimumSize(minimumSizeHint());
}

void TBaseToolWindowForm::InitParams()
{
    m_undockSize = size();
    FRestoreHeight = height();
    InitMinimizeButton();
}

void TBaseToolWindowForm::InitMinimizeButton()
{
    btnMinimize()->resize(tw::metrics::SmallButtonWidth - 2, tw::metrics::SmallButtonHeight - 4);
    ArrangeTitleButtons();
}

void TBaseToolWindowForm::ArrangeTitleButtons()
{
    TTinyButton *button = btnMinimize();
    button->move(m_titleBar->width() - 2 * button->width() - 2,
                 (tw::metrics::SmallCaptionHeight - button->height()) / 2);
}

void TBaseToolWindowForm::HideChildren(bool hide)
{
    m_client->setVisible(!hide);
}

void TBaseToolWindowForm::SetMinimized(bool value)
{
    if (value == FMinimized)
        return;
    if (value) {
        // The resize of a hidden window reaches FormResize only when it is shown.
        FRestoreHeight = height();
        HideChildren(true);
        m_onResizeAttached = false;
        const auto reattach = qScopeGuard([this] { m_onResizeAttached = true; });
        FMinimized = true;
        // A rolled-up window takes no resize at all, from the user or from code.
        const QSize rolledUp(width(), CaptionHeight());
        setMinimumSize(rolledUp);
        setMaximumSize(rolledUp);
        resize(rolledUp);
    } else {
        // Lifting the rolled-up bounds resizes the window to its smallest height on the
        // way, which FormResize would take for the height to restore.
        const int restoreHeight = FRestoreHeight;
        FMinimized = false;
        setMinimumSize(m_normalMinimum);
        setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        resize(width(), restoreHeight);
        HideChildren(false);
    }
    btnMinimize()->SetChecked(FMinimized);
    m_titleBar->update();
}

void TBaseToolWindowForm::SetNormalMinimumSize(QSize size)
{
    m_normalMinimum = size.expandedTo(QSize(3 * tw::metrics::SmallButtonWidth, CaptionHeight()));
    if (FMinimized) {
        FRestoreHeight = std::max(FRestoreHeight, m_normalMinimum.height());
        return;
    }
    setMinimumSize(m_normalMinimum);
    resize(this->size().expandedTo(m_normalMinimum));
}

void TBaseToolWindowForm::SetMinimumFromLayout()
{
    m_minimumFromLayout = true;
    if (!FMinimized)
        SetNormalMinimumSize(minimumSizeHint());
}

void TBaseToolWindowForm::SetShown(bool shown)
{
    m_shown = shown;
    if (!m_host)
        setQtVisible(shown);
}

void TBaseToolWindowForm::setVisible(bool visible)
{
    // Page switches of a host show and hide docked windows; those are not the window's
    // own state, and neither are the hides that re-parenting makes.
    if (!m_host && m_internalVisibility == 0)
        m_shown = visible;
    if (deferredWhileOwnerMinimized(visible))
        return;
    QWidget::setVisible(visible);
}

void TBaseToolWindowForm::setQtVisible(bool visible)
{
    if (deferredWhileOwnerMinimized(visible))
        return;
    ++m_internalVisibility;
    const auto done = qScopeGuard([this] { --m_internalVisibility; });
    QWidget::setVisible(visible);
}

bool TBaseToolWindowForm::deferredWhileOwnerMinimized(bool visible)
{
    if (!visible || !isWindow() || !TOwnerStateWatcher::ownerMinimized(m_owner))
        return false;
    // Shown while the main window is minimized (a layout loaded then): it comes with
    // the main window, where it is placed by then.
    if (!m_hiddenWithOwner) {
        m_hiddenWithOwner = true;
        m_boundsBeforeOwnerMinimized = QRect();
    }
    return true;
}

void TBaseToolWindowForm::hideWithOwner()
{
    // A docked window goes with its host.
    if (m_hiddenWithOwner || !isWindow() || !isVisible())
        return;
    m_boundsBeforeOwnerMinimized = geometry();
    m_hiddenWithOwner = true;
    ++m_internalVisibility;
    const auto done = qScopeGuard([this] { --m_internalVisibility; });
    QWidget::setVisible(false);
}

bool TBaseToolWindowForm::showWithOwner()
{
    if (!m_hiddenWithOwner)
        return false;
    m_hiddenWithOwner = false;
    // Hidden meanwhile, or docked: nothing to bring back.
    if (!isWindow() || !m_shown)
        return false;
    // A manager that minimized it with the main window left that state with it; shown
    // minimized, it would stay on the task bar.
    if (windowState() & Qt::WindowMinimized) {
        m_changingState = true;
        const auto done = qScopeGuard([this] { m_changingState = false; });
        setWindowState(windowState() & ~Qt::WindowMinimized);
    }
    if (m_boundsBeforeOwnerMinimized.isValid())
        setGeometry(m_boundsBeforeOwnerMinimized);
    // A manager gives the focus to a window mapped after the one the user restored,
    // unless the window asks it not to (a user time of 0). Qt reads that wish of
    // WA_ShowWithoutActivating from this property of the native window when it maps it;
    // the attribute itself reaches the property only when the window is created.
    QWindow *handle = windowHandle();
    const QVariant withoutActivating = handle ? handle->property(kShowWithoutActivating) : QVariant();
    if (handle)
        handle->setProperty(kShowWithoutActivating, true);
    setQtVisible(true);
    if (handle)
        handle->setProperty(kShowWithoutActivating, withoutActivating);
    return true;
}

bool TBaseToolWindowForm::GetAvailable() const
{
    if (m_host)
        return m_shown && m_host->IsShown();
    return m_shown;
}

bool TBaseToolWindowForm::ManualDock(TTabHostForm *host)
{
    if (!host || host == this)
        return false;
    if (host == m_host)
        return true;
    if (TTabHostForm *old = m_host) {
        if (!old->RequestUnDock(this, host))
            return false;
        if (m_host == old)
            old->RemovePage(this);
    } else {
        // A rolled-up window's floating size is the one it unrolls to.
        m_undockSize = QSize(width(), FMinimized ? FRestoreHeight : height());
    }
    host->InsertPage(this);
    host->NotifyDockDrop(this);
    return true;
}

bool TBaseToolWindowForm::ManualFloat(const QRect &bounds)
{
    if (TTabHostForm *old = m_host) {
        if (!old->RequestUnDock(this, nullptr))
            return false;
        if (m_host == old) {
            old->RemovePage(this);
            becomeFloating(bounds);
            return true;
        }
    }
    setGeometry(bounds);
    return true;
}

void TBaseToolWindowForm::becomeDocked(TTabHostForm *host)
{
    m_host = host;
    applyFrame();
}

void TBaseToolWindowForm::becomeFloating(const QRect &bounds)
{
    {
        ++m_internalVisibility;
        const auto done = qScopeGuard([this] { --m_internalVisibility; });
        m_host = nullptr;
        setParent(m_owner, Qt::Tool | Qt::FramelessWindowHint);
        applyFrame();
        setGeometry(bounds);
    }
    setQtVisible(m_shown);
}

void TBaseToolWindowForm::SaveIDList(TQORTreeView *tree, bool keepExisting)
{
    if (keepExisting && !m_idList.isEmpty())
        return;
    CleanIDList();
    for (QTreeWidgetItem *node = tree->currentItem(); node; node = node->parent()) {
        if (const auto id = TQORTreeView::NodeRecordId(node))
            m_idList.prepend(*id);
    }
}

void TBaseToolWindowForm::RestoreSelection(TQORTreeView *tree, QTreeWidgetItem *startNode)
{
    if (m_idList.isEmpty())
        return;
    QTreeWidgetItem *node = nullptr;
    if (startNode) {
        node = childWithId(startNode, m_idList.first());
        if (!node)
            node = startNode;
    } else {
        for (QTreeWidgetItemIterator it(tree); *it; ++it) {
            if (TQORTreeView::NodeRecordId(*it) == m_idList.first()) {
                node = *it;
                break;
            }
        }
        if (!node)
            return;
    }
    node->setExpanded(true);
    for (qsizetype i = 1; i < m_idList.size(); ++i) {
        if (QTreeWidgetItem *child = childWithId(node, m_idList[i])) {
            node = child;
            node->setExpanded(true);
        }
    }
    tree->SelectNode(node);
}

QList<TBaseToolWindowForm *> TBaseToolWindowForm::GetToolWindowList()
{
    return toolWndList();
}

TBaseToolWindowForm *TBaseToolWindowForm::FindWindowByName(const QString &name)
{
    for (TBaseToolWindowForm *window : toolWndList()) {
        if (window->objectName() == name)
            return window;
    }
    return nullptr;
}

void TBaseToolWindowForm::SaveVisibleWindows()
{
    auto &saved = savedVisibleWindows();
    saved.clear();
    for (TBaseToolWindowForm *window : toolWndList()) {
        if (!window->IsShown())
            continue;
        TBaseToolWindowForm *form = window->m_host ? static_cast<TBaseToolWindowForm *>(window->m_host) : window;
        if (!saved.contains(form))
            saved.append(form);
    }
    for (const auto &form : saved) {
        if (form)
            form->SetShown(false);
    }
}

QList<QPointer<TBaseToolWindowForm>> TBaseToolWindowForm::SavedVisibleWindows()
{
    return savedVisibleWindows();
}

void TBaseToolWindowForm::ClearIndustryHarmonyItems(TBaseToolWindowForm *window)
{
    if (!window)
        return;
    window->FormStartDock();
    if (TQORTreeView *tree = window->ReloadableTree()) {
        window->SaveIDList(tree, true);
        window->ClearTree();
    }
}

void TBaseToolWindowForm::ReloadIndustryHarmonyItems(TBaseToolWindowForm *window)
{
    if (window && window->ReloadableTree() && window->IsShown())
        window->ReloadTree();
}

void TBaseToolWindowForm::SetPalettesAction(QAction *action)
{
    palettesAction() = action;
}

TBaseToolWindowForm *TBaseToolWindowForm::FindDropTarget(const QPoint &globalPos, const TBaseToolWindowForm *except)
{
    TBaseToolWindowForm *best = nullptr;
    for (TBaseToolWindowForm *window : toolWndList()) {
        if (window == except || window->m_host || !window->isVisible())
            continue;
        if (!window->frameGeometry().contains(globalPos))
            continue;
        if (!best || window->m_raiseSerial > best->m_raiseSerial)
            best = window;
    }
    return best;
}

bool TBaseToolWindowForm::DropToolWindow(TBaseToolWindowForm *dragged, TBaseToolWindowForm *target)
{
    if (!dragged || !target || dragged == target || !dragged->IsDockable())
        return false;
    if (auto *host = qobject_cast<TTabHostForm *>(target)) {
        if (!host->PageControl1DockOver())
            return false;
        if (auto *draggedHost = qobject_cast<TTabHostForm *>(dragged)) {
            host->PageControl1DockDrop(draggedHost);
            return true;
        }
        return dragged->ManualDock(host);
    }
    if (auto *form = qobject_cast<TDockingForm *>(target)) {
        if (!form->IsDockSite() || !form->FormDockOver())
            return false;
        form->CMDockClientHandler(dragged);
        return true;
    }
    return false;
}

void TBaseToolWindowForm::CaptionButtonPressed()
{
    BringToFront();
    activateWindow();
    setFocus();
    btnMinimize()->Click();
}

void TBaseToolWindowForm::BringToFront()
{
    raise();
    m_raiseSerial = nextRaiseSerial();
}

void TBaseToolWindowForm::BeginCaptionDrag(const QPoint &globalPos)
{
    if (m_host)
        return;
    m_captionDrag = true;
    m_captionMoved = false;
    m_dragStart = globalPos;
    m_windowStart = pos();
}

void TBaseToolWindowForm::MoveCaptionDrag(const QPoint &globalPos)
{
    if (!m_captionDrag || m_host)
        return;
    if (globalPos != m_dragStart)
        m_captionMoved = true;
    move(m_windowStart + globalPos - m_dragStart);
}

void TBaseToolWindowForm::EndCaptionDrag(const QPoint &globalPos)
{
    if (!m_captionDrag)
        return;
    MoveCaptionDrag(globalPos);
    m_captionDrag = false;
    if (!m_captionMoved)
        return;
    if (TBaseToolWindowForm *target = FindDropTarget(globalPos, this))
        DropToolWindow(this, target);
}

void TBaseToolWindowForm::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (m_onResizeAttached)
        FormResize();
}

void TBaseToolWindowForm::FormResize()
{
    ArrangeTitleButtons();
    btnMinimize()->show();
    // Qt delivers the resize of a hidden window when it is shown; a rolled-up window's
    // caption height must never become its height to restore.
    if (!FMinimized)
        FRestoreHeight = height();
}

void TBaseToolWindowForm::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (isWindow()) {
        m_raiseSerial = nextRaiseSerial();
        // Before the window is mapped, where the manager reads it, and asked again once
        // it is mapped.
        SkipTaskbarAndPager(windowHandle());
        QMetaObject::invokeMethod(this, [this] {
            if (isWindow() && isVisible())
                SkipTaskbarAndPager(windowHandle());
        }, Qt::QueuedConnection);
    }
    FormShow();
}

void TBaseToolWindowForm::FormShow()
{
    ArrangeTitleButtons();
    btnMinimize()->show();
}

void TBaseToolWindowForm::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange && !m_changingState && windowState().testFlag(Qt::WindowMinimized)) {
        // A manager minimizes the tool windows with the main window they belong to, and
        // may tell them before it tells the main window: wait for its news. Minimized
        // with the main window, they are hidden by it and come back as they were.
        QTimer::singleShot(0, this, [this] {
            if (windowState().testFlag(Qt::WindowMinimized) && !TOwnerStateWatcher::ownerMinimized(m_owner)
                && !m_hiddenWithOwner)
                rollUpInsteadOfWindowState();
        });
    } else if (event->type() == QEvent::WindowStateChange && !m_changingState
               && (windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen))) {
        rollUpInsteadOfWindowState();
    } else if (event->type() == QEvent::ActivationChange) {
        m_titleBar->update();
    } else if (event->type() == QEvent::WindowTitleChange) {
        m_titleBar->updateGeometry();
        m_titleBar->update();
        if (m_host)
            m_host->PageControl1()->setTabText(m_host->PageControl1()->indexOf(this), windowTitle());
    }
}

void TBaseToolWindowForm::rollUpInsteadOfWindowState()
{
    // Minimize and maximize requests roll the window up or down instead.
    m_changingState = true;
    const auto done = qScopeGuard([this] { m_changingState = false; });
    setWindowState(Qt::WindowNoState);
    btnMinimize()->Click();
}

bool TBaseToolWindowForm::event(QEvent *event)
{
    if (event->type() == QEvent::WindowActivate)
        m_raiseSerial = nextRaiseSerial();
    const bool handled = QWidget::event(event);
    // The layout posts this request whenever a control comes, goes or changes its size;
    // rolled up, it holds the caption only.
    if (event->type() == QEvent::LayoutRequest && m_minimumFromLayout && !FMinimized)
        SetNormalMinimumSize(minimumSizeHint());
    return handled;
}

void TBaseToolWindowForm::keyPressEvent(QKeyEvent *event)
{
    FormKeyDown(event);
}

void TBaseToolWindowForm::FormKeyDown(QKeyEvent *event)
{
    if (event->key() == Qt::Key_F12 && event->modifiers() == (Qt::ShiftModifier | Qt::ControlModifier)
        && palettesAction()) {
        palettesAction()->trigger();
        return;
    }
    QWidget::keyPressEvent(event);
}

Qt::Edges TBaseToolWindowForm::edgesAt(const QPoint &pos) const
{
    Qt::Edges edges;
    if (m_host || FMinimized)
        return edges;
    const int frame = tw::metrics::ResizeFrame;
    if (pos.x() < frame)
        edges |= Qt::LeftEdge;
    if (pos.x() >= width() - frame)
        edges |= Qt::RightEdge;
    if (pos.y() < frame)
        edges |= Qt::TopEdge;
    if (pos.y() >= height() - frame)
        edges |= Qt::BottomEdge;
    return edges;
}

void TBaseToolWindowForm::mousePressEvent(QMouseEvent *event)
{
    const Qt::Edges edges = edgesAt(event->position().toPoint());
    if (event->button() != Qt::LeftButton || !edges) {
        QWidget::mousePressEvent(event);
        return;
    }
    m_resizeEdges = edges;
    m_resizeStart = geometry();
    m_dragStart = event->globalPosition().toPoint();
}

void TBaseToolWindowForm::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_resizeEdges) {
        const Qt::Edges edges = edgesAt(event->position().toPoint());
        if ((edges & (Qt::LeftEdge | Qt::RightEdge)) && (edges & (Qt::TopEdge | Qt::BottomEdge)))
            setCursor(bool(edges & Qt::LeftEdge) == bool(edges & Qt::TopEdge) ? Qt::SizeFDiagCursor : Qt::SizeBDiagCursor);
        else if (edges & (Qt::LeftEdge | Qt::RightEdge))
            setCursor(Qt::SizeHorCursor);
        else if (edges)
            setCursor(Qt::SizeVerCursor);
        else
            unsetCursor();
        return;
    }
    if (!FormCanResize())
        return;
    const QPoint delta = event->globalPosition().toPoint() - m_dragStart;
    QRect next = m_resizeStart;
    const QSize minimum = minimumSize();
    if (m_resizeEdges & Qt::LeftEdge)
        next.setLeft(std::min(next.left() + delta.x(), next.right() + 1 - minimum.width()));
    if (m_resizeEdges & Qt::RightEdge)
        next.setRight(std::max(next.right() + delta.x(), next.left() + minimum.width() - 1));
    if (m_resizeEdges & Qt::TopEdge)
        next.setTop(std::min(next.top() + delta.y(), next.bottom() + 1 - minimum.height()));
    if (m_resizeEdges & Qt::BottomEdge)
        next.setBottom(std::max(next.bottom() + delta.y(), next.top() + minimum.height() - 1));
    setGeometry(next);
}

void TBaseToolWindowForm::mouseReleaseEvent(QMouseEvent *event)
{
    if (m_resizeEdges && event->button() == Qt::LeftButton) {
        m_resizeEdges = {};
        return;
    }
    QWidget::mouseReleaseEvent(event);
}
