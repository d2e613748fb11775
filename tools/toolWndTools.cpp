/*
 * Builds the tool palette: one drawing tool per slot, a checkable button for each existing tool in
 * three centred grids, and the index of the current tool. A button click or a matching shortcut
 * goes through switchTo, which deactivates the current tool, presses the new tool's button through
 * SelectTool and then activates that tool. FTools, FButtons and kPlaces share one slot index, so
 * createTools must run before createButtons, which skips empty slots.
 */
#include "toolWndTools.h"

#include "EllipseSelectionTool.h"
#include "FreehandSelectionTool.h"
#include "HandTool.h"
#include "MagicSelectionTool.h"
#include "MoveTool.h"
#include "MessageDlg.h"
#include "PolygonSelectionTool.h"
#include "RectSelectionTool.h"
#include "ToolCursors.h"
#include "ZoomTool.h"
#include "frmToolToolBars.h"

#include <QGridLayout>
#include <QToolButton>
#include <QVBoxLayout>

// The destructor clears this only while it still points at that palette.
TtoolWndTools *toolWndTools = nullptr;

namespace {

// Two columns and five rows of buttons fit the palette's 54 x 148 pixels with its caption.
constexpr int kButtonSize = 22;

// Where each tool's button sits: panel (0 marking tools, 1 zoom tools, 2 the hand),
// row and column; and its hint. Slots of tools that do not exist stay empty.
struct ButtonPlace
{
    int panel;
    int row;
    int column;
    const char *hint;
};

// Indexed by tool slot, like FTools. Panel 0 uses rows 0 to 2 and both columns, and panels 1 and 2
// use row 0 only, matching kPanelRows.
constexpr ButtonPlace kPlaces[DrawingToolCount] = {
    {2, 0, 0, "Hand Tool (H)|"},
    {1, 0, 1, "Zoom In Tool (Z)|"},
    {1, 0, 0, "Zoom Out Tool|"},
    {0, 0, 1, "Move Tool (V)|"},
    {0, 0, 0, "Rectangular Marquee Tool (M)|"},
    {0, 2, 0, "Ellipse Marquee Tool (E)|"},
    {0, 1, 0, "Polygon Marquee Tool (P)|"},
    {0, 1, 1, "Freehand Marquee Tool (F)|"},
    {0, 2, 1, "Magic Wand Selection Tool (W)|"},
};
// Each row gets a minimum height of kButtonSize, so panel 0 is at least 44 x 66 pixels even with
// an empty slot.
constexpr int kPanelRows[3] = {3, 1, 1};

} // namespace

TtoolWndTools::TtoolWndTools(QWidget *owner, TPictureHost &host, TfrmToolToolBars &toolBars)
    : TDockingForm(owner, QStringLiteral("toolWndTools"), QSize(DesignWidth, DesignHeight))
{
    setWindowTitle(QStringLiteral("Toolbox"));
    SetHelpContext(HelpContextId);
    SetAcceptsClients(false);
    createTools(host, toolBars);
    createButtons();
    // The buttons have a fixed size: a smaller window would lay them over each other.
    SetMinimumFromLayout();

    // SelectTool only stores the index and presses the button, so the hand is not activated; its
    // bar, when it has one, is shown here directly.
    const int start = tiHand;
    SelectTool(start);
    if (QWidget *bar = FTools[std::size_t(start)]->GetToolbar())
        bar->show();
}

TtoolWndTools::~TtoolWndTools()
{
    if (toolWndTools == this)
        toolWndTools = nullptr;
    // Each tool saves its settings as it goes.
    for (TDrawingToolPtr &tool : FTools)
        tool.reset();
}

void TtoolWndTools::createTools(TPictureHost &host, TfrmToolToolBars &toolBars)
{
    FTools[tiHand] = MakeDrawingTool<THandTool>(host, toolBars);
    FTools[tiZoomIn] = MakeDrawingTool<TZoomInTool>(host, toolBars);
    FTools[tiZoomOut] = MakeDrawingTool<TZoomOutTool>(host, toolBars);
    FTools[tiMove] = MakeDrawingTool<TMoveTool>(host, toolBars);
    FTools[tiRectangle] = MakeDrawingTool<TRectSelectionTool>(host, toolBars);
    FTools[tiEllipse] = MakeDrawingTool<TEllipseSelectionTool>(host, toolBars);
    FTools[tiPolygon] = MakeDrawingTool<TPolygonSelectionTool>(host, toolBars);
    FTools[tiFreehand] = MakeDrawingTool<TFreehandSelectionTool>(host, toolBars);
    FTools[tiMagicWand] = MakeDrawingTool<TMagicSelectionTool>(host, toolBars);
}

void TtoolWndTools::createButtons()
{
    auto *column = new QVBoxLayout(ClientArea());
    column->setContentsMargins(1, 1, 1, 1);
    column->setSpacing(3);
    std::array<QGridLayout *, 3> panels{};
    // The minimum column widths and row heights keep a cell's place even when its slot holds no
    // button.
    for (std::size_t panel = 0; panel < panels.size(); ++panel) {
        auto *frame = new QWidget(ClientArea());
        auto *grid = new QGridLayout(frame);
        grid->setContentsMargins(0, 0, 0, 0);
        grid->setSpacing(0);
        for (int c = 0; c < 2; ++c)
            grid->setColumnMinimumWidth(c, kButtonSize);
        for (int r = 0; r < kPanelRows[panel]; ++r)
            grid->setRowMinimumHeight(r, kButtonSize);
        column->addWidget(frame, 0, Qt::AlignHCenter);
        panels[panel] = grid;
    }
    column->addStretch(1);

    for (int index = 0; index < DrawingToolCount; ++index) {
        // An empty slot gets no button; its FButtons entry stays null, so ToolButton returns null
        // for it.
        if (!FTools[std::size_t(index)])
            continue;
        const ButtonPlace &place = kPlaces[index];
        auto *button = new QToolButton(ClientArea());
        button->setObjectName(QStringLiteral("btnTool%1").arg(index));
        button->setAutoRaise(true);
        button->setCheckable(true);
        button->setFixedSize(kButtonSize, kButtonSize);
        button->setIcon(ToolCursors::toolGlyph(index));
        const QString hint = QString::fromLatin1(place.hint);
        // "Hand Tool (H)|" gives the tooltip "Hand Tool (H)"; a hint without '|' makes indexOf
        // return -1, and left(-1) keeps the whole hint.
        button->setToolTip(hint.left(hint.indexOf(u'|')));
        button->setProperty("Tag", index);
        connect(button, &QToolButton::clicked, this, [this, button] { guarded([&] { AllBtnClick(button); }); });
        panels[std::size_t(place.panel)]->addWidget(button, place.row, place.column);
        FButtons[std::size_t(index)] = button;
    }
}

TBaseDrawingTool *TtoolWndTools::GetCurrentTool() const noexcept
{
    return Tool(FCurrentTool);
}

TBaseDrawingTool *TtoolWndTools::Tool(int index) const noexcept
{
    // A negative or too large index gives null, which also lets AllBtnClick reject a bad Tag.
    if (index < 0 || index >= DrawingToolCount)
        return nullptr;
    return FTools[std::size_t(index)].get();
}

QToolButton *TtoolWndTools::ToolButton(int index) const noexcept
{
    if (index < 0 || index >= DrawingToolCount)
        return nullptr;
    return FButtons[std::size_t(index)];
}

// Nothing is activated or deactivated here. An index out of range checks no button and leaves
// GetCurrentTool returning null. Every button is set, so a click on the current tool, which
// unchecks it, checks it again.
void TtoolWndTools::SelectTool(int index)
{
    FCurrentTool = index;
    for (int i = 0; i < DrawingToolCount; ++i) {
        if (QToolButton *button = FButtons[std::size_t(i)])
            button->setChecked(i == index);
    }
}

void TtoolWndTools::switchTo(int index)
{
    // The old tool is deactivated before FCurrentTool changes, since GetCurrentTool reads that
    // index; choosing the current tool again deactivates and reactivates it.
    if (TBaseDrawingTool *current = GetCurrentTool())
        current->Deactivate();
    SelectTool(index);
    if (TBaseDrawingTool *tool = GetCurrentTool())
        tool->Activate();
}

void TtoolWndTools::AllBtnClick(QAbstractButton *sender)
{
    if (!sender)
        return;
    bool ok = false;
    // A missing or non-numeric Tag leaves ok false, and an empty slot has no tool; either way the
    // click changes nothing.
    const int index = sender->property("Tag").toInt(&ok);
    if (!ok || !Tool(index))
        return;
    switchTo(index);
    // The palette must not keep the keyboard: tool shortcuts go to the main window.
    if (QWidget *owner = Owner())
        owner->activateWindow();
}

bool TtoolWndTools::SelectToolByShortCut(QKeyCombination shortCut)
{
    // Slots are searched in order, so the lower slot wins a shared shortcut; a tool whose key is
    // Qt::Key_unknown never matches.
    for (int index = 0; index < DrawingToolCount; ++index) {
        const TBaseDrawingTool *tool = FTools[std::size_t(index)].get();
        if (!tool || tool->ShortCut().key() == Qt::Key_unknown || tool->ShortCut() != shortCut)
            continue;
        switchTo(index);
        if (QWidget *owner = Owner())
            owner->activateWindow();
        return true;
    }
    return false;
}

QKeyCombination TtoolWndTools::ShortCutOf(int key, TShiftState shift) noexcept
{
    // Other flags of shift are ignored: Qt::Key_M with ssShift gives Shift+M.
    Qt::KeyboardModifiers modifiers;
    if (shift.testFlag(TShiftStateFlag::ssShift))
        modifiers |= Qt::ShiftModifier;
    if (shift.testFlag(TShiftStateFlag::ssCtrl))
        modifiers |= Qt::ControlModifier;
    if (shift.testFlag(TShiftStateFlag::ssAlt))
        modifiers |= Qt::AltModifier;
    return QKeyCombination(modifiers, Qt::Key(key));
}
