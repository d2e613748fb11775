#pragma once

#include "MiscUtils.h"

#include <QKeyCombination>
#include <QPoint>
#include <QRect>

#include <memory>

class QPainter;
class QWidget;
class TImageViewer;
class TPictureHost;

// The tools of the palette, in palette order; the index is the tool's slot.
enum TDrawingToolIndex : int {
    tiHand = 0,
    tiZoomIn = 1,
    tiZoomOut = 2,
    tiMove = 3,
    tiRectangle = 4,
    tiEllipse = 5,
    tiPolygon = 6,
    tiFreehand = 7,
    tiMagicWand = 8,
};
inline constexpr int DrawingToolCount = 9;

// A way of working on the picture with the mouse. While a tool is current the main
// window hands it the viewer's mouse and key events, in the viewer's client pixels.
//
// Life cycle: construct, then LoadSettings() and BindToolbar() (MakeDrawingTool does
// both; C++ constructors cannot dispatch to a descendant's overrides); SaveSettings()
// runs before destruction (TDrawingToolPtr's deleter).
class TBaseDrawingTool
{
public:
    explicit TBaseDrawingTool(TPictureHost &host);
    virtual ~TBaseDrawingTool();
    TBaseDrawingTool(const TBaseDrawingTool &) = delete;
    TBaseDrawingTool &operator=(const TBaseDrawingTool &) = delete;

    // The cursor the main window shows over the picture (ToolCursors::toolCursor).
    int Cursor() const noexcept { return FCursor; }
    // The key that selects the tool: a plain letter without modifiers; none when empty.
    QKeyCombination ShortCut() const noexcept { return FShortCut; }
    // A tool that only changes the view and works in every edit mode.
    bool Navigation() const noexcept { return FNavigation; }

    // Sets pen and brush for drawing the tool's feedback.
    virtual void PrepareCanvas(QPainter &canvas);
    // The tool's option tool bar; none by default.
    virtual QWidget *GetToolbar() const;
    virtual void LoadSettings();
    virtual void SaveSettings();
    // Connects the option tool bar's controls to the tool.
    virtual void BindToolbar();
    virtual void DblClick();
    // `key` is a Qt::Key; a tool that consumes it sets it to 0. `shift` holds the
    // modifiers (ssShift, ssCtrl, ssAlt).
    virtual void KeyDown(int &key, TShiftState shift);
    virtual void KeyUp(int &key, TShiftState shift);
    // Mouse positions are the viewer's client pixels; `shift` holds the modifiers.
    // Tools remember their own presses, so moves need not report the buttons held; a
    // press marked ssDouble (the second press of a double click) adds nothing.
    virtual void MouseDown(Qt::MouseButton button, TShiftState shift, int x, int y) = 0;
    virtual void MouseMove(TShiftState shift, int x, int y) = 0;
    virtual void MouseUp(Qt::MouseButton button, TShiftState shift, int x, int y) = 0;
    // Draws the tool's feedback over the freshly painted picture (the viewer's
    // afterPaint): tools keep marquees and rubber lines as state and draw them here.
    virtual void AfterPaint(QPainter *canvas);
    virtual void MouseEnter();
    virtual void MouseLeave();
    // Shows the option tool bar, when there is one.
    virtual void Activate();
    // Hides the option tool bar, when there is one.
    virtual void Deactivate();

protected:
    TPictureHost &Host() const noexcept { return m_host; }
    // The main window's viewer; throws EInvalidOperation when it has none.
    TImageViewer &Viewer() const;

    void SetCursor(int cursor) noexcept { FCursor = cursor; }
    void SetShortCut(QKeyCombination shortCut) noexcept { FShortCut = shortCut; }
    void SetNavigation(bool navigation) noexcept { FNavigation = navigation; }

    // Client pixels to picture pixels: the scroll offsets added, then the viewer's
    // truncating WorkspaceToImage.
    QPoint ClientToImage(int x, int y) const;
    // Picture pixels to client pixels, for drawing; far-off values are clamped to a
    // range QPainter handles.
    QPoint ImageToClient(qint64 x, qint64 y) const;
    QPoint ImageToClient(QPoint p) const { return ImageToClient(p.x(), p.y()); }

private:
    TPictureHost &m_host;
    int FCursor = 0;
    QKeyCombination FShortCut = QKeyCombination(Qt::Key_unknown);
    bool FNavigation = false;
};

// Runs SaveSettings (an error is shown, not thrown) and deletes the tool.
struct TDrawingToolDeleter
{
    void operator()(TBaseDrawingTool *tool) const noexcept;
};
using TDrawingToolPtr = std::unique_ptr<TBaseDrawingTool, TDrawingToolDeleter>;

// Constructs a tool and completes it: LoadSettings, then BindToolbar.
template <typename Tool, typename... Args>
TDrawingToolPtr MakeDrawingTool(Args &&...args)
{
    auto tool = std::make_unique<Tool>(std::forward<Args>(args)...);
    tool->LoadSettings();
    tool->BindToolbar();
    return TDrawingToolPtr(tool.release());
}
