#pragma once

#include "Color.h"
#include "DockingForm.h"
#include "ScreenReader.h"

#include <QImage>

#include <functional>
#include <memory>

class QAction;
class QCheckBox;
class QFrame;
class QLabel;
class QPushButton;
class QSlider;
class QTimer;
class QToolButton;

// The colour grabber: a magnifier following the pointer anywhere on the screen, and a
// press-and-hold dropper that picks the colour under the pointer while dragged.
class TPixelSelectorDlg : public TDockingForm
{
    Q_OBJECT

public:
    static constexpr int HelpContextId = 1132;
    static constexpr int MagnifierWidth = 138;
    static constexpr int MagnifierHeight = 119;
    static constexpr int TickMs = 25;
    static constexpr int DropperCursor = 5038;

    // `screen` is the real screen unless given.
    explicit TPixelSelectorDlg(QWidget *owner, std::unique_ptr<TScreenReader> screen = nullptr);
    ~TPixelSelectorDlg() override;

    // "Apply" hands the colour to this; without one the button stays disabled.
    void SetApplyColor(std::function<void(TColor)> apply);

    void SetPickedColor(TColor color);
    TColor PickedColor() const noexcept { return m_picked; }

    // One magnifier tick: the source around the pointer, stretched into the picture,
    // with the crosshair when asked.
    void Timer1Timer();
    // The source rectangle around `pointer` at the slider's zoom.
    QRect SourceRect(QPoint pointer) const;
    const QImage &Magnified() const noexcept { return m_magnified; }

    void SpeedButtonDropperMouseDown();
    void SpeedButtonDropperMouseMove();
    void SpeedButtonDropperMouseUp();
    void ButtonSetColorClick();
    void EditCopy1Execute();

    bool FDropperDown = false;
    bool FPicking = false;

    QToolButton *SpeedButtonDropper = nullptr;
    QLabel *lblQOR = nullptr;
    QAction *EditCopy1 = nullptr;
    QFrame *PanelColorPreview = nullptr;
    QPushButton *ButtonSetColor = nullptr;
    QSlider *Slider = nullptr;
    QLabel *Image1 = nullptr;
    QCheckBox *cbSrediste = nullptr;
    QTimer *Timer1 = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    std::unique_ptr<TScreenReader> m_screen;
    std::function<void(TColor)> m_apply;
    TColor m_picked = TColor(0);
    QImage m_magnified;
};

// The colour grabber while it exists.
extern TPixelSelectorDlg *PixelSelectorDlg;
