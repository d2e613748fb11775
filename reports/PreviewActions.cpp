/*
 * Builds the preview's toolbar actions, all owned by this object. There are three checkable zoom
 * actions that call applyZoomState with their state, and four page actions that set the preview's
 * current page. update runs after every zoom choice and on each previewChanged, so the checks
 * follow the widget's actual zoom mode, not the action clicked last.
 */
#include "PreviewActions.h"

#include <QAction>
#include <QPrintPreviewWidget>
#include <QToolBar>

#include <functional>

TPreviewActions::TPreviewActions(QPrintPreviewWidget *preview, QObject *parent)
    : QObject(parent)
    , m_preview(preview)
{
    const auto zoom = [this](const QString &text, int state) {
        auto *action = new QAction(text, this);
        action->setCheckable(true);
        // A click toggles the action's own check, and update then sets every check from the
        // widget's mode, so clicking an already checked action leaves it checked.
        connect(action, &QAction::triggered, this, [this, state] { applyZoomState(state); });
        return action;
    };
    FitToPage = zoom(QStringLiteral("Fit to Page"), 0);
    FitToWidth = zoom(QStringLiteral("Fit to Width"), 1);
    ActualSize = zoom(QStringLiteral("Actual Size"), 2);
    const auto navigate = [this](const QString &text, std::function<int()> page) {
        auto *action = new QAction(text, this);
        connect(action, &QAction::triggered, this, [this, page] { m_preview->setCurrentPage(page()); });
        return action;
    };
    FirstPage = navigate(QStringLiteral("First"), [] { return 1; });
    // Prior and Next count from the page shown at the moment of the click.
    PriorPage = navigate(QStringLiteral("Prior"), [this] { return m_preview->currentPage() - 1; });
    NextPage = navigate(QStringLiteral("Next"), [this] { return m_preview->currentPage() + 1; });
    LastPage = navigate(QStringLiteral("Last"), [this] { return m_preview->pageCount(); });
    connect(m_preview, &QPrintPreviewWidget::previewChanged, this, &TPreviewActions::update);
}

void TPreviewActions::addTo(QToolBar *bar)
{
    bar->addActions({FitToPage, FitToWidth, ActualSize});
    bar->addSeparator();
    bar->addActions({FirstPage, PriorPage, NextPage, LastPage});
}

void TPreviewActions::applyZoomState(int state)
{
    m_zoomState = state;
    switch (state) {
    case 0:
        m_preview->fitInView();
        break;
    case 1:
        m_preview->fitToWidth();
        break;
    // Any state other than 0 and 1 means actual size: custom zoom at factor 1.0.
    default:
        m_preview->setZoomMode(QPrintPreviewWidget::CustomZoom);
        m_preview->setZoomFactor(1.0);
        break;
    }
    update();
}

void TPreviewActions::update()
{
    const auto mode = m_preview->zoomMode();
    FitToPage->setChecked(mode == QPrintPreviewWidget::FitInView);
    FitToWidth->setChecked(mode == QPrintPreviewWidget::FitToWidth);
    // Checked only at exactly 1.0; a custom zoom at any other factor leaves all three zoom actions
    // unchecked.
    ActualSize->setChecked(mode == QPrintPreviewWidget::CustomZoom && m_preview->zoomFactor() == 1.0);
}
