#pragma once

#include <QPointer>
#include <QWidget>

#include <array>

class QAction;
class QActionGroup;
class QComboBox;
class QLabel;
class QLineEdit;
class QSpinBox;
class QToolBar;

// The option tool bar of a selection tool: the four combine-mode buttons (new, add,
// subtract, intersect), checkable and grouped.
struct TSelectionToolBar
{
    QPointer<QToolBar> bar;
    std::array<QAction *, 4> modeButtons{};
    QActionGroup *modeGroup = nullptr;
};

// The bar of the rectangle and ellipse tools: the mode buttons, "Style: " with
// "Normal" and "Fixed Size", and the fixed width and height (picture pixels).
struct TMarqueeToolBar : TSelectionToolBar
{
    QLabel *lblStyle = nullptr;
    QComboBox *cbSelectionStyle = nullptr;
    QLabel *lblWidth = nullptr;
    QLineEdit *edtWidth = nullptr;
    QLabel *lblHeight = nullptr;
    QLineEdit *edtHeight = nullptr;
};

// The magic wand's bar: the mode buttons and "Tolerance: " with its number, 0 to 255.
struct TMagicToolBar : TSelectionToolBar
{
    QLabel *lblTolerance = nullptr;
    // Takes whole numbers only, so the wand never reads a text that is not one.
    QSpinBox *edtTolerance = nullptr;
};

// The hand's bar: "Actual Size" and "Fit On Screen".
struct THandToolBar
{
    QPointer<QToolBar> bar;
    QAction *tbHandActualPixels = nullptr;
    QAction *tbHandFitOnScreen = nullptr;
};

// The zoom tools' bar: which tool (one of the two pictures shows), the zoom box,
// "Actual Size" and "Fit On Screen".
struct TZoomToolBar
{
    QPointer<QToolBar> bar;
    QLabel *imgZoomIn = nullptr;
    QLabel *imgZoomOut = nullptr;
    QComboBox *cbZoom = nullptr;
    QAction *tbZoomActualPixels = nullptr;
    QAction *tbZoomFitOnScreen = nullptr;
};

// The move tool's bar: three check buttons.
struct TMoveToolBar
{
    QPointer<QToolBar> bar;
    QAction *tbAutoSelect = nullptr;
    QAction *tbBoundingBox = nullptr;
    QAction *tbShowLabels = nullptr;
};

// The holder of the tools' option tool bars, one per tool. It is never shown itself:
// the main window moves the current tool's bar into its own tool-bar panel, and each
// tool shows and hides its bar as it is activated and deactivated.
class TfrmToolToolBars : public QWidget
{
    Q_OBJECT

public:
    // A hidden window of `owner` (the main window), freed with it.
    explicit TfrmToolToolBars(QWidget *owner = nullptr);
    ~TfrmToolToolBars() override;

    TMarqueeToolBar tbRectSelection;
    TMarqueeToolBar tbEllipseSelection;
    TSelectionToolBar tbPolygonSelection;
    TSelectionToolBar tbFreehandSelection;
    TMagicToolBar tbMagicSelection;
    THandToolBar tbHand;
    TZoomToolBar tbZoom;
    TMoveToolBar tbMove;

private:
    QToolBar *makeBar(const QString &name);
    void makeSelectionBar(TSelectionToolBar &bar, const QString &name);
    void makeNavigationBars();
    void makeMarqueeBar(TMarqueeToolBar &bar, const QString &name, const QString &suffix);
};

// Set once by the main window when it creates the tool bars.
extern TfrmToolToolBars *frmToolToolBars;
