#pragma once

#include <QObject>

class QAction;
class QPrintPreviewWidget;
class QToolBar;

// The zoom and page actions of a report preview: "Fit to Page" (zoom state 0), "Fit to
// Width" (1) and "Actual Size" (2, zoom 1.0), each checked while it holds, and "First",
// "Prior", "Next", "Last".
class TPreviewActions : public QObject
{
    Q_OBJECT

public:
    TPreviewActions(QPrintPreviewWidget *preview, QObject *parent);

    void addTo(QToolBar *bar);
    // The state last chosen, and putting it back (after the pages were rebuilt).
    int zoomState() const noexcept { return m_zoomState; }
    void applyZoomState(int state);
    // Checks the zoom action that holds.
    void update();

    QAction *FitToPage = nullptr;
    QAction *FitToWidth = nullptr;
    QAction *ActualSize = nullptr;
    QAction *FirstPage = nullptr;
    QAction *PriorPage = nullptr;
    QAction *NextPage = nullptr;
    QAction *LastPage = nullptr;

private:
    QPrintPreviewWidget *m_preview;
    int m_zoomState = 0;
};
