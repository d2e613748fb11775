#pragma once

#include <QCursor>
#include <QIcon>

// The cursors and button glyphs of the drawing tools, drawn by the program itself.
// Tools name their cursor by number (TBaseDrawingTool::Cursor); the main window turns
// that number into a QCursor here.
namespace ToolCursors {

inline constexpr int crHand = 5001;
inline constexpr int crHandGrab = 5002;
inline constexpr int crZoomIn = 5003;
inline constexpr int crZoomOut = 5004;
inline constexpr int crMove = 5005;
inline constexpr int crRectSelection = 5007;
inline constexpr int crEllipseSelection = 5008;
inline constexpr int crFreehandSelection = 5009;
inline constexpr int crPolygonSelection = 5010;
inline constexpr int crRectSelectionAdd = 5011;
inline constexpr int crRectSelectionSubtract = 5012;
inline constexpr int crEllipseSelectionAdd = 5013;
inline constexpr int crEllipseSelectionSubtract = 5014;
inline constexpr int crPolygonSelectionAdd = 5015;
inline constexpr int crPolygonSelectionSubtract = 5016;
inline constexpr int crFreehandSelectionAdd = 5017;
inline constexpr int crFreehandSelectionSubtract = 5018;
inline constexpr int crMagicWand = 5019;
inline constexpr int crMagicWandAdd = 5020;
inline constexpr int crMagicWandSubtract = 5021;
// The colour grabber's dropper while it is held.
inline constexpr int crDropper = 5038;

// Whether `id` is one of the cursors drawn here.
bool isToolCursor(int id) noexcept;
// The cursor of number `id`; the arrow for a number that is none of the tools'.
QCursor toolCursor(int id);

// The palette button of the tool at `toolIndex` (TtoolWndTools' order); a null icon
// for an index that is no tool's.
QIcon toolGlyph(int toolIndex);
// The button of a selection combine mode (0 new, 1 add, 2 subtract, 3 intersect).
QIcon combineModeGlyph(int mode);

} // namespace ToolCursors
