// The main window's edit modes, the routing of the viewer's events, the painting of the
// areas, the zoom commands and the View menu.
#include "frmImage.h"

#include "AreaPainter.h"
#include "BaseToolWindowForm.h"
#include "Branding.h"
#include "DesktopSwitcher.h"
#include "Desktops.h"
#include "DockingForm.h"
#include "EditModes.h"
#include "Exception.h"
#include "Help.h"
#include "ImageViewer.h"
#include "MessageDlg.h"
#include "DragColorObject.h"
#include "ModeTabBar.h"
#include "Options.h"
#include "PixelSelectorDlg.h"
#include "PolygonSelectionTool.h"
#include "SelectionUndo.h"
#include "QORAreas.h"
#include "TabHostForm.h"
#include "ToolRouter.h"
#include "UndoManager.h"
#include "WindowPlacement.h"
#include "ZoomTool.h"
#include "ZonepicAreaList.h"
#include "frmToolToolBars.h"
#include "toolWndAlbums.h"
#include "toolWndColor.h"
#include "toolWndColorPreview.h"
#include "toolWndHistory.h"
#include "toolWndTools.h"
#include "toolWndZonepic.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDropEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace {

// One wheel notch.
constexpr int kWheelNotch = 120;
constexpr double kWheelZoomStep = 2.5;

const char *const kZoomItems[] = {"Zoom To Fit", "10%",  "25%",  "50%",   "75%",   "100%",
                                  "200%",        "400%", "600%", "800%", "1200%", "1600%"};

} // namespace

// --- The picture as tools and tool windows see it --------------------------------

TPictureHost::TEditMode TfrmImage::editMode() const
{
    // The tab index is taken as the mode itself, so the order of the mode tabs has to match the
    // values of TEditMode.
    return TEditMode(tsEdit->currentIndex());
}

// The change goes through noteChange, so the change counter advances along with the modified flag.
// Work away from the GUI thread compares that counter before and after.
void TfrmImage::SetModified()
{
    noteChange();
}

TQORArea *TfrmImage::GetSelectedArea() const
{
    return FQORAreas->FirstSelected();
}

void TfrmImage::SelectArea(TQORArea *area)
{
    // Every area's flag is rewritten, and only the one at the given address ends up selected. A
    // null area therefore clears the whole selection.
    for (qsizetype i = 0; i < FQORAreas->Count(); ++i) {
        TQORArea &item = FQORAreas->GetItem(i);
        item.SetSelected(&item == area);
    }
    // The colour window moves to the area's material unless the area's sphere id is -1. The
    // picture is repainted only in Prepare mode.
    if (area && area->GetSphereID() != -1 && toolWndColor)
        toolWndColor->SelectMaterial(area->GetSphereID());
    if (editMode() == emPrepare)
        imgvMain->update();
}

TQORArea &TfrmImage::AddArea(const TQORArea *source)
{
    // The room check runs before Add. The new area copies `source` when one is given, and is then
    // counted as a change of the document.
    FQORAreas->CheckRoomForArea();
    TQORArea &area = FQORAreas->Add();
    if (source)
        area.Assign(*source);
    noteChange();
    return area;
}

void TfrmImage::SetColorizeBitmap(const QImage &bitmap)
{
    // Only stores the picture: nothing is repainted here.
    FColorizeBitmap = bitmap;
}

void TfrmImage::RepaintPicture()
{
    imgvMain->update();
}

void TfrmImage::AreaAdded(TQORArea::Id id)
{
    // The areas window gets its row before the signal goes out, so listeners find the row already
    // there.
    if (toolWndZonepic)
        toolWndZonepic->AddAreaItem(id);
    emit areaAdded(id);
}

void TfrmImage::RefreshAreaList()
{
    // SetAreas hands the window the present list before it rebuilds its rows from it.
    if (toolWndZonepic) {
        toolWndZonepic->SetAreas(FQORAreas);
        toolWndZonepic->RefreshAreaList();
    }
}

void TfrmImage::SelectionCommitted(const TSelectionChange &change)
{
    // The change enters the undo list before UpdateActions, so the Undo command is enabled for it
    // at once.
    FUndoManager->AddShapeChange(change);
    UpdateActions();
    emit selectionCommitted(change);
}

void TfrmImage::PictureReplaced()
{
    // The new Original is whatever the viewer now shows. The Prepare and Colorize pictures are
    // reset and the recorded size follows the new picture.
    FOriginalBitmap = imgvMain->bitmap();
    ResetWorkBitmaps();
    FImageInformation.Width = FOriginalBitmap.width();
    FImageInformation.Height = FOriginalBitmap.height();
}

// --- Edit modes --------------------------------------------------------------------

bool TfrmImage::tsEditChanging()
{
    // A tab change is refused while a desktop layout is loading. Otherwise the tab being left is
    // kept in FPrevTab, so tsEditChange can build the pictures for the change from it.
    if (DesktopLoading)
        return false;
    FPrevTab = tsEdit->currentIndex();
    return true;
}

void TfrmImage::SetEditMode(TEditMode mode)
{
    // Asking for the present mode, or a refused change, does nothing.
    if (mode == editMode() || !tsEditChanging())
        return;
    // The tab's change runs tsEditChange.
    tsEdit->setCurrentIndex(mode);
}

void TfrmImage::tsEditChange()
{
    // Zoom and scroll position are read before SetBitmap replaces the picture. They are put back
    // only when the new mode shows a picture.
    const TEditMode mode = editMode();
    const double zoom = imgvMain->zoom();
    const int x = imgvMain->horizontalScrollBar()->value();
    const int y = imgvMain->verticalScrollBar()->value();

    // ModeChangePictures gets the mode left, the mode entered and the viewer's present picture,
    // which holds the edits of the mode left. It returns the new Prepare and Colorize pictures and
    // the one to show.
    const TModePictures pictures = ModeChangePictures(TEditMode(FPrevTab), mode, imgvMain->bitmap(), FOriginalBitmap,
                                                      FPrepareBitmap, FColorizeBitmap);
    FPrepareBitmap = pictures.prepare;
    FColorizeBitmap = pictures.colorize;
    // The tab that is shown now is the one a later change leaves.
    FPrevTab = mode;

    imgvMain->SetBitmap(pictures.shown);
    if (toolWndZonepic)
        toolWndZonepic->ZonepicAreaList1->SetMode(TVNMode(mode));
    if (!pictures.shown.isNull()) {
        imgvMain->SetZoom(zoom);
        imgvMain->horizontalScrollBar()->setValue(x);
        imgvMain->verticalScrollBar()->setValue(y);
    }
    UpdateActions();
    // The tool-window layout of the new mode is applied only while the palettes are shown.
    if (!FDesktops->PalettesHidden())
        SwitchDesktop(mode);
}

void TfrmImage::SwitchDesktop(int mode)
{
    FDesktops->SwitchDesktop(mode);
}

bool TfrmImage::PalettesHidden() const
{
    return FDesktops->PalettesHidden();
}

void TfrmImage::ViewFullScreenExecute()
{
    // Hides or shows the palettes for the present mode. UpdateActions then brings the commands up
    // to date.
    FDesktops->TogglePalettes(editMode(), this);
    UpdateActions();
}

// --- Areas at a point ----------------------------------------------------------------

TQORArea *TfrmImage::FindAreaAt(int x, int y)
{
    // The last argument tells locked and hidden areas apart: false here counts them, and true in
    // FindUnlockedAreaAt skips them.
    return FindAreaAtViewPoint(*FQORAreas, *imgvMain, x, y, false);
}

TQORArea *TfrmImage::FindUnlockedAreaAt(int x, int y)
{
    return FindAreaAtViewPoint(*FQORAreas, *imgvMain, x, y, true);
}

// --- Painting ------------------------------------------------------------------------

// The areas are drawn over each strip of the picture as the viewer draws it, all
// before the tool's own drawing after the paint.
void TfrmImage::imgvMainBeforePaint(QPainter *canvas, const QRect &exposed)
{
    // Original mode shows no areas. Each option is false when there are no Options. Zoom and
    // offsets let the painter place outlines over the strips that follow.
    if (editMode() == emOriginal || !FQORAreas)
        return;
    TAreaPaintOptions options;
    options.showBounds = Options && Options->ShowAreaBounds;
    options.showLabels = Options && Options->ShowAreaLabels;
    options.font = imgvMain->font();
    FAreaPainter->BeginPaint(*canvas, *FQORAreas, editMode(), exposed, imgvMain->zoom(), imgvMain->GetOffsetX(),
                             imgvMain->GetOffsetY(), options);
}

void TfrmImage::imgvMainAfterPaint(QPainter *canvas)
{
    // EndPaint runs before the early return, in every mode. The tool's own drawing goes on top
    // only outside Original mode.
    FAreaPainter->EndPaint();
    if (editMode() == emOriginal || !FQORAreas)
        return;
    FToolRouter->AfterPaint(canvas);
}

// --- Colour drops on the picture -----------------------------------------------------

void TfrmImage::imgvMainDragOver(QDragMoveEvent *event)
{
    // A colour drag is accepted only when the document is not busy, the areas window exists, the
    // mode is Colorize, the data carries colours, and the point is over an unlocked area.
    const QPoint p = event->position().toPoint();
    if (!documentBusy() && toolWndZonepic && editMode() == emColorize && TDragColorObject::colorsFrom(event->mimeData())
        && FindUnlockedAreaAt(p.x(), p.y()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void TfrmImage::imgvMainDrop(QDropEvent *event)
{
    // The drop point is checked again. Drag-over accepted only points over an area, so a missing
    // area is expected only when the document became busy in between.
    const QPoint p = event->position().toPoint();
    TQORArea *area = FindUnlockedAreaAt(p.x(), p.y());
    Q_ASSERT_X(area || documentBusy(), "imgvMainDrop", "nArea");
    if (!area || !toolWndZonepic || documentBusy())
        return;
    event->acceptProposedAction();
    // A drop from a floating tool window leaves that window active, so the main window takes back
    // activation and focus.
    if (!isActiveWindow() && isEnabled()) {
        activateWindow();
        setFocus(Qt::OtherFocusReason);
    }
    // The areas window applies the dropped colours to the area found, by its id.
    toolWndZonepic->DropColorOnItem(event->mimeData(), area->id());
}

// --- Zoom ----------------------------------------------------------------------------

QString TfrmImage::ZoomText(double zoom)
{
    // Forwards to the free function of the same name.
    return ::ZoomText(zoom);
}

void TfrmImage::UpdateZoomText()
{
    // setEditText is called only when the text differs, so a box already showing the zoom is left
    // alone.
    const QString text = ZoomText(imgvMain->zoom());
    // The zoom tool's box and the workspace box show the same zoom.
    for (QComboBox *box : {cbZoom, frmToolToolBars ? frmToolToolBars->tbZoom.cbZoom : nullptr}) {
        if (box && box->currentText() != text)
            box->setEditText(text);
    }
}

void TfrmImage::cbZoomSelect(int index)
{
    // Nothing is done without a picture or for index -1, which means no item.
    if (!FHasImage || index < 0)
        return;
    // Item 0 is "Zoom To Fit". The other items are not parsed from their text: item n uses the
    // viewer's ZoomFactors()[n-1].
    if (index == 0) {
        imgvMain->ZoomToFit();
        return;
    }
    // For example, item 5 ("100%") takes factor 4. An index past the end of the factors is
    // ignored.
    const QStringList &factors = imgvMain->ZoomFactors();
    if (index - 1 < factors.size())
        imgvMain->SetZoom(factors.at(index - 1).toDouble());
}

void TfrmImage::cbZoomEnter()
{
    if (!FHasImage)
        return;
    // Only the first '%' is removed: "150%" becomes "150" and zooms to 150.0. Text that is not a
    // number, such as "1x", raises an Exception naming it.
    QString text = cbZoom->currentText();
    const qsizetype percent = text.indexOf(QLatin1Char('%'));
    if (percent >= 0)
        text.remove(percent, 1);
    bool ok = false;
    const double zoom = text.trimmed().toDouble(&ok);
    if (!ok)
        throw Exception(QStringLiteral("'%1' is not a valid floating point value").arg(text));
    // An unchanged zoom is not set again.
    if (zoom != imgvMain->zoom())
        imgvMain->SetZoom(zoom);
}

void TfrmImage::wheelEvent(QWheelEvent *event)
{
    // Accepted even without a picture, so the wheel never reaches a parent widget.
    event->accept();
    if (!FHasImage)
        return;
    // Touchpads send many small deltas: a step per whole notch, the rest kept.
    FWheelDelta += event->angleDelta().y();
    // Integer division truncates toward zero. Deltas of 40, 40 and 50 make 130: one notch, with 10
    // kept. A delta of -130 gives -1 notch, with -10 kept.
    const int notches = FWheelDelta / kWheelNotch;
    FWheelDelta -= notches * kWheelNotch;
    if (notches == 0)
        return;
    // Each notch adds kWheelZoomStep to the zoom, within the viewer's limits. Two notches up from
    // 100 give 105.
    const double zoom =
        std::clamp(imgvMain->zoom() + notches * kWheelZoomStep, TImageViewer::MinZoom, TImageViewer::MaxZoom);
    if (zoom != imgvMain->zoom())
        guarded([&] { imgvMain->SetZoom(zoom); });
}

// --- Tool windows ----------------------------------------------------------------------

void TfrmImage::ShowToolWindow(TBaseToolWindowForm *window)
{
    // A window docked in a tab host becomes the host's current page. The host, or a floating
    // window, is raised and un-minimised only when it is visible and enabled; a hidden window is
    // not shown here.
    Q_ASSERT_X(window, "ShowToolWindow", "aForm");
    if (!window)
        return;
    if (TTabHostForm *host = window->HostDockSite()) {
        host->PageControl1()->setCurrentWidget(window);
        if (host->isVisible() && host->isEnabled()) {
            host->activateWindow();
            host->BringToFront();
            if (host->Minimized())
                host->SetMinimized(false);
        }
    } else if (window->isVisible() && window->isEnabled()) {
        window->activateWindow();
        window->BringToFront();
        if (window->Minimized())
            window->SetMinimized(false);
    }
}

void TfrmImage::PlaceToolToolbar()
{
    // Only the present tool's own toolbar is placed, and nothing happens without one.
    TBaseDrawingTool *tool = toolWndTools ? toolWndTools->GetCurrentTool() : nullptr;
    QWidget *bar = tool ? tool->GetToolbar() : nullptr;
    if (!bar)
        return;
    // The visibility is read first because changing a widget's parent hides it. Setting it again
    // afterwards keeps a shown bar shown.
    const bool shown = !bar->isHidden();
    if (bar->parentWidget() != pnlToolToolbar)
        bar->setParent(pnlToolToolbar);
    // The width 643 matches the fixed width of pnlToolToolbar.
    bar->setGeometry(0, 0, 643, pnlToolToolbar->height());
    bar->setVisible(shown);
}

bool TfrmImage::polygonHoldsPoints() const
{
    const auto *polygon =
        toolWndTools ? dynamic_cast<const TPolygonSelectionTool *>(toolWndTools->GetCurrentTool()) : nullptr;
    // True with one point or more. canUndoPolygonPoint below needs at least two.
    return polygon && polygon->PointCount() > 0;
}

bool TfrmImage::canUndoPolygonPoint() const
{
    const auto *polygon =
        toolWndTools ? dynamic_cast<const TPolygonSelectionTool *>(toolWndTools->GetCurrentTool()) : nullptr;
    return polygon && polygon->PointCount() > 1;
}

void TfrmImage::EditUndo2Execute()
{
    auto *polygon = toolWndTools ? dynamic_cast<TPolygonSelectionTool *>(toolWndTools->GetCurrentTool()) : nullptr;
    // While the polygon tool holds points, Undo takes back its last point instead of a step of the
    // undo list.
    if (polygon && polygon->PointCount() > 0)
        polygon->UndoLastPoint();
    else if (FUndoManager->CanUndo())
        FUndoManager->Undo(*imgvMain);
    UpdateActions();
}

void TfrmImage::EditRedo1Execute()
{
    // Redo works on the undo list only. The enabled state of the commands follows.
    if (FUndoManager->CanRedo())
        FUndoManager->Redo(*imgvMain);
    UpdateActions();
}

void TfrmImage::PlaceOpeningToolWindow(TBaseToolWindowForm *window)
{
    // Only a floating tool window not yet shown is moved.
    if (!window || window->IsDocked() || window->IsShown())
        return;
    // The places kept clear are the visible mode tabs in screen coordinates, and the main window's
    // title strip. For a frame top of 100 and a client top of 130, that strip is 30 pixels high.
    QList<QRect> keepClear;
    if (tsEdit && tsEdit->isVisible())
        keepClear.append(QRect(tsEdit->mapToGlobal(QPoint()), tsEdit->size()));
    const QRect outer = frameGeometry();
    if (const int title = geometry().top() - outer.top(); title > 0)
        keepClear.append(QRect(outer.topLeft(), QSize(outer.width(), title)));
    // The caption strip of each other visible top-level tool window is kept clear too, so its
    // title stays reachable.
    for (TBaseToolWindowForm *other : TBaseToolWindowForm::GetToolWindowList()) {
        if (other != window && other->isWindow() && other->isVisible())
            keepClear.append(QRect(other->frameGeometry().topLeft(),
                                   QSize(other->frameGeometry().width(), TBaseToolWindowForm::CaptionHeight())));
    }
    // Falls back to the primary screen. Without any screen the window keeps its place.
    const QScreen *screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (screen)
        window->move(FreePlaceFor(window->frameGeometry(), keepClear, screen->availableGeometry()));
}

void TfrmImage::showPalette(TDockingForm *window, bool always)
{
    if (!window)
        return;
    // The window is placed and shown when `always` asks, when it is not available, or when it
    // floats. A docked available window is only brought forward.
    if (always || !window->GetAvailable() || !window->IsDocked()) {
        PlaceOpeningToolWindow(window);
        window->SetShown(true);
        window->MakeVisible();
    }
    ShowToolWindow(window);
}

void TfrmImage::FormActivate()
{
    // Focus goes to the viewer when it can take it, else to the mode tabs.
    if (imgvMain->isVisible() && imgvMain->isEnabled())
        imgvMain->setFocus(Qt::ActiveWindowFocusReason);
    else
        tsEdit->setFocus(Qt::ActiveWindowFocusReason);
    if (toolWndZonepic)
        toolWndZonepic->SetAreas(FQORAreas);
    UpdateZoomText();
    if (toolWndZonepic)
        toolWndZonepic->ZonepicAreaList1->SetMode(TVNMode(editMode()));
    // The tool's toolbar is placed only after the first showing.
    if (!FFirstShow)
        PlaceToolToolbar();
}

void TfrmImage::changeEvent(QEvent *event)
{
    // The base class handles the change first.
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::ActivationChange) {
        // The help contents are the main window's: F1 in a floating tool window or a
        // dialog in front must not open them (Qt lets a tool window use its parent's
        // shortcuts).
        HelpContents2->setEnabled(isActiveForm());
        if (isActiveWindow())
            guarded([this] { FormActivate(); });
    }
}

// --- Construction ----------------------------------------------------------------------

void TfrmImage::createViewActions()
{
    // The QAction is owned by the window and stored into the field passed by reference. It is
    // returned so that calls can be chained on it.
    auto action = [this](QAction *&field, const char *name, const QString &caption) {
        field = new QAction(caption, this);
        field->setObjectName(QLatin1String(name));
        return field;
    };
    // Each command's handler runs inside guarded.
    auto run = [this](QAction *a, const std::function<void()> &handler) {
        connect(a, &QAction::triggered, this, [handler] { guarded(handler); });
    };

    // Undo and Redo start disabled, and UpdateActions enables them later.
    action(EditUndo2, "EditUndo2", QStringLiteral("&Undo"))->setShortcut(QKeySequence(QStringLiteral("Ctrl+Z")));
    action(EditRedo1, "EditRedo1", QStringLiteral("Redo"));
    run(EditUndo2, [this] { EditUndo2Execute(); });
    run(EditRedo1, [this] { EditRedo1Execute(); });
    EditUndo2->setEnabled(false);
    EditRedo1->setEnabled(false);

    // The tool windows' entries are enabled as the windows become part of the program.
    for (auto [field, name, caption] : {std::tuple{&ViewColor1, "ViewColor1", "Color &Palette"},
                                        {&ViewHistory1, "ViewHistory1", "Color &History"},
                                        {&ViewPreview1, "ViewPreview1", "Color C&hip"},
                                        {&ViewColorGrabber1, "ViewColorGrabber1", "Color &Grabber"},
                                        {&ViewMyColors1, "ViewMyColors1", "My Colors"},
                                        {&ViewIndustryColors1, "ViewIndustryColors1", "Industry C&olor Palette"},
                                        {&ViewHarmonies1, "ViewHarmonies1", "&Harmonies"},
                                        {&ViewZonepic1, "ViewZonepic1", "&Zonepic Areas"},
                                        {&ViewAlbums1, "ViewAlbums1", "&Image Color Palette"},
                                        {&ViewTools1, "ViewTools1", "&Toolbox"}})
        action(*field, name, QLatin1String(caption))->setEnabled(false);

    // The colour grabber passes `always`, so it is placed and shown whenever asked.
    run(ViewZonepic1, [this] { showPalette(toolWndZonepic, false); });
    run(ViewAlbums1, [this] { showPalette(toolWndAlbums, false); });
    run(ViewHistory1, [this] { showPalette(toolWndHistory, false); });
    run(ViewColor1, [this] { showPalette(toolWndColor, false); });
    run(ViewPreview1, [this] { showPalette(toolWndColorPreview, false); });
    run(ViewColorGrabber1, [this] { showPalette(PixelSelectorDlg, true); });
    run(ViewTools1, [this] {
        // The toolbox is placed and shown only while hidden, and it is brought forward in either
        // case.
        if (toolWndTools && toolWndTools->isHidden()) {
            PlaceOpeningToolWindow(toolWndTools);
            toolWndTools->SetShown(true);
        }
        if (toolWndTools)
            ShowToolWindow(toolWndTools);
    });

    // Zoom In and Zoom Out go through the viewer's factor steps. Actual Size is 100 percent.
    run(action(ViewZoomIn1, "ViewZoomIn1", QStringLiteral("Zoom In")), [this] { imgvMain->FactorZoomIn(); });
    run(action(ViewZoomOut1, "ViewZoomOut1", QStringLiteral("Zoom Out")), [this] { imgvMain->FactorZoomOut(); });
    run(action(ViewZoomToFit1, "ViewZoomToFit1", QStringLiteral("Zoom To Fit")), [this] { imgvMain->ZoomToFit(); });
    run(action(ViewActualPixels1, "ViewActualPixels1", QStringLiteral("Actual Size")),
        [this] { imgvMain->SetZoom(100.0); });
    // Plus and minus count only from the keypad, with Ctrl held.
    ViewZoomIn1->setShortcut(QKeySequence(QKeyCombination(Qt::ControlModifier | Qt::KeypadModifier, Qt::Key_Plus)));
    ViewZoomOut1->setShortcut(QKeySequence(QKeyCombination(Qt::ControlModifier | Qt::KeypadModifier, Qt::Key_Minus)));
    ViewZoomToFit1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_0));
    ViewActualPixels1->setShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_0));

    run(action(ViewFullScreen, "ViewFullScreen", QStringLiteral("Show/Hide All Palettes")),
        [this] { ViewFullScreenExecute(); });
    ViewFullScreen->setShortcut(QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_F12));
    // The command is checkable, so its check mark can show the palette state.
    ViewFullScreen->setCheckable(true);

    action(ViewStandard1, "ViewStandard1", QStringLiteral("&Standard"))->setCheckable(true);
    action(ViewWorkspace1, "ViewWorkspace1", QStringLiteral("&Workspace"))->setCheckable(true);
    action(ViewStatusBar1, "ViewStatusBar1", QStringLiteral("Status &Bar"))->setCheckable(true);

    // The maker's online colour-chart service, when the brand names one.
    const QString chartCaption = Branding ? Branding->GetLink2Caption() : QString();
    // The link is shown only when the brand gives both a caption and an address. The address is
    // captured by value, and DisableWhenMissing is applied only to a shown link.
    const QString chartUrl = Branding ? Branding->GetLink2URL() : QString();
    run(action(ViewColorChartLink1, "ViewColorChartLink1", chartCaption),
        [chartUrl] { OpenUrlOrSay(QUrl(chartUrl)); });
    ViewColorChartLink1->setVisible(!chartCaption.isEmpty() && !chartUrl.isEmpty());
    if (ViewColorChartLink1->isVisible())
        DisableWhenMissing(ViewColorChartLink1, chartUrl);
}

void TfrmImage::createViewMenu(QMenu *view)
{
    // The menu groups the colour palettes, then the areas, image-palette and toolbox windows, then
    // zoom, then palettes, bars and status bar, then the chart link.
    for (QAction *a : {ViewColor1, ViewHistory1, ViewPreview1, ViewColorGrabber1, ViewMyColors1,
                       ViewIndustryColors1, ViewHarmonies1})
        view->addAction(a);
    view->addSeparator();
    view->addAction(ViewZonepic1);
    view->addAction(ViewAlbums1);
    view->addAction(ViewTools1);
    view->addSeparator();
    view->addAction(ViewZoomIn1);
    view->addAction(ViewZoomOut1);
    view->addAction(ViewZoomToFit1);
    view->addAction(ViewActualPixels1);
    view->addSeparator();
    view->addAction(ViewFullScreen);
    QMenu *bars = view->addMenu(QStringLiteral("&Tool Bars"));
    bars->addAction(ViewStandard1);
    bars->addAction(ViewWorkspace1);
    view->addAction(ViewStatusBar1);
    view->addSeparator();
    view->addAction(ViewColorChartLink1);
    view->setToolTipsVisible(true);
}

void TfrmImage::createToolBars()
{
    // The standard bar shares the View commands with the menu, so a command disabled in one is
    // disabled in both.
    atbStandard = addToolBar(QStringLiteral("Standard"));
    atbStandard->setObjectName(QStringLiteral("atbStandard"));
    for (QAction *a : {FileNew1, FileOpen1, FileSave1, FilePrint1})
        atbStandard->addAction(a);
    atbStandard->addSeparator();
    for (QAction *a : {EditCut2, EditCopy2, EditPaste2})
        atbStandard->addAction(a);
    atbStandard->addSeparator();
    atbStandard->addAction(AutoApply1);
    atbStandard->addSeparator();
    for (QAction *a : {ViewTools1, ViewColor1, ViewHistory1, ViewPreview1, ViewColorGrabber1})
        atbStandard->addAction(a);
    atbStandard->addSeparator();
    atbStandard->addAction(ViewZonepic1);
    atbStandard->addSeparator();
    for (QAction *a : {ViewMyColors1, ViewIndustryColors1, ViewHarmonies1})
        atbStandard->addAction(a);
    atbStandard->addSeparator();
    atbStandard->addAction(ViewAlbums1);

    auto *report = addToolBar(QStringLiteral("Report"));
    report->setObjectName(QStringLiteral("atbReport"));
    report->setToolButtonStyle(Qt::ToolButtonTextOnly);
    report->addAction(ToolsGenReport1);
    auto *purchase = addToolBar(QStringLiteral("Purchase"));
    purchase->setObjectName(QStringLiteral("atbPurchase"));
    purchase->setToolButtonStyle(Qt::ToolButtonTextOnly);
    purchase->addAction(PurchaseMaterials1);

    // Each break starts a new toolbar row: first the workspace bar, then the tool options.
    addToolBarBreak();
    tbWorkspace = addToolBar(QStringLiteral("Workspace"));
    tbWorkspace->setObjectName(QStringLiteral("tbWorkspace"));
    cbZoom = new QComboBox(tbWorkspace);
    cbZoom->setObjectName(QStringLiteral("cbZoom"));
    // NoInsert keeps typed zooms out of the item list. Item 5 is "100%", matching the starting
    // zoom.
    cbZoom->setEditable(true);
    cbZoom->setInsertPolicy(QComboBox::NoInsert);
    for (const char *item : kZoomItems)
        cbZoom->addItem(QLatin1String(item));
    cbZoom->setCurrentIndex(5);
    cbZoom->setEditText(QStringLiteral("100%"));
    // Typed text is taken as typed: completing "20" to "200%" would zoom elsewhere.
    cbZoom->setCompleter(nullptr);
    // Enter is read here, before the box would look for a matching item. Keys reach
    // the box itself (its line edit passes the focus to it) and the box hands them to
    // the line edit directly, so the box is watched as well as its line edit.
    cbZoom->installEventFilter(this);
    cbZoom->lineEdit()->installEventFilter(this);
    // `activated` comes from choosing an item in the list. Typed text reaches cbZoomEnter through
    // the event filter.
    connect(cbZoom, &QComboBox::activated, this, [this](int index) { guarded([&] { cbZoomSelect(index); }); });
    tbWorkspace->addWidget(cbZoom);
    tbWorkspace->addAction(ViewActualPixels1);
    tbWorkspace->addAction(ViewZoomToFit1);
    tbWorkspace->addWidget(Image4);
    btnColorChartLink = new QToolButton(tbWorkspace);
    btnColorChartLink->setObjectName(QStringLiteral("btnColorChartLink"));
    btnColorChartLink->setDefaultAction(ViewColorChartLink1);
    btnColorChartLink->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // The button's toolbar entry follows the visibility of the chart link.
    tbWorkspace->addWidget(btnColorChartLink)->setVisible(ViewColorChartLink1->isVisible());

    addToolBarBreak();
    auto *options = addToolBar(QStringLiteral("Tool Options"));
    options->setObjectName(QStringLiteral("tbToolOptions"));
    options->setMovable(false);
    pnlToolToolbar = new QWidget(options);
    pnlToolToolbar->setObjectName(QStringLiteral("pnlToolToolbar"));
    // The fixed width 643 is the width PlaceToolToolbar gives each tool's toolbar.
    pnlToolToolbar->setFixedWidth(643);
    pnlToolToolbar->setMinimumHeight(26);
    options->addWidget(pnlToolToolbar);

    // The connections are made before setChecked, so checking already runs setVisible. Later
    // unchecking hides each bar.
    connect(ViewStandard1, &QAction::toggled, atbStandard, &QWidget::setVisible);
    connect(ViewWorkspace1, &QAction::toggled, tbWorkspace, &QWidget::setVisible);
    connect(ViewStatusBar1, &QAction::toggled, statusBar(), &QWidget::setVisible);
    ViewStandard1->setChecked(true);
    ViewWorkspace1->setChecked(true);
    ViewStatusBar1->setChecked(true);
}

void TfrmImage::connectViewer()
{
    // The viewer paints in order beforePaint, then one pictureStripPainted per strip, then
    // afterPaint. This feeds BeginPaint, PaintStrip and EndPaint in turn.
    connect(imgvMain, &TImageViewer::zoomChanged, this, [this] { UpdateZoomText(); });
    connect(imgvMain, &TImageViewer::beforePaint, this,
            [this](QPainter *canvas, const QRect &exposed) { imgvMainBeforePaint(canvas, exposed); });
    connect(imgvMain, &TImageViewer::pictureStripPainted, this,
            [this](QPainter *canvas, const QRect &strip) { FAreaPainter->PaintStrip(*canvas, strip); });
    connect(imgvMain, &TImageViewer::afterPaint, this, [this](QPainter *canvas) { imgvMainAfterPaint(canvas); });
    // The router asks for the present tool at each event, so a change of tool needs no rewiring.
    FToolRouter = std::make_unique<TToolRouter>(
        *this, [] { return toolWndTools ? toolWndTools->GetCurrentTool() : nullptr; });
    // Choosing a tool by its key also moves that tool's toolbar into the options bar.
    FToolRouter->SelectToolByShortCut = [this](QKeyCombination key) {
        const bool selected = toolWndTools && toolWndTools->SelectToolByShortCut(key);
        if (selected)
            PlaceToolToolbar();
        return selected;
    };
    // Zoom from the router triggers the View commands, so it takes the same path as the menu.
    FToolRouter->ZoomIn = [this] { ViewZoomIn1->trigger(); };
    FToolRouter->ZoomOut = [this] { ViewZoomOut1->trigger(); };
    FToolRouter->SelectionPicked = [] {
        if (toolWndZonepic)
            toolWndZonepic->ZonepicAreaList1->Repaint();
    };
    TToolRouter *router = FToolRouter.get();
    // While an open or a save runs, the tools do not start anything on the document.
    connect(imgvMain, &TImageViewer::mousePressed, this,
            [this, router](Qt::MouseButton b, Qt::KeyboardModifiers s, int x, int y) {
                // Press, double-click and key-down are dropped while the document is busy. Move,
                // release, enter, leave and key-up always reach the router, so a press that went
                // through still gets its release.
                if (!documentBusy())
                    guarded([&] { router->MouseDown(b, s, x, y); });
            });
    connect(imgvMain, &TImageViewer::mouseMoved, this, [router](Qt::KeyboardModifiers s, int x, int y) {
        guarded([&] { router->MouseMove(s, x, y); });
    });
    connect(imgvMain, &TImageViewer::mouseReleased, this,
            [router](Qt::MouseButton b, Qt::KeyboardModifiers s, int x, int y) {
                guarded([&] { router->MouseUp(b, s, x, y); });
            });
    connect(imgvMain, &TImageViewer::doubleClicked, this, [this, router] {
        if (!documentBusy())
            guarded([&] { router->DblClick(); });
    });
    connect(imgvMain, &TImageViewer::mouseEntered, this, [router] { guarded([&] { router->MouseEnter(); }); });
    connect(imgvMain, &TImageViewer::mouseLeft, this, [router] { guarded([&] { router->MouseLeave(); }); });
    connect(imgvMain, &TImageViewer::keyPressed, this, [this, router](QKeyEvent *event) {
        if (!documentBusy())
            guarded([&] { router->KeyDown(event); });
    });
    connect(imgvMain, &TImageViewer::keyReleased, this,
            [router](QKeyEvent *event) { guarded([&] { router->KeyUp(event); }); });
    connect(imgvMain, &TImageViewer::dragMoved, this,
            [this](QDragMoveEvent *event) { guarded([&] { imgvMainDragOver(event); }); });
    connect(imgvMain, &TImageViewer::dropped, this,
            [this](QDropEvent *event) { guarded([&] { imgvMainDrop(event); }); });
    // The tab bar asks tsEditChanging before it switches. A switch it allows then runs
    // tsEditChange through currentChanged.
    FModeTabs->Changing = [this] { return tsEditChanging(); };
    connect(tsEdit, &QTabBar::currentChanged, this, [this] { guarded([this] { tsEditChange(); }); });
}
