/*
 * A dockable "Color Grabber" window that, while shown, grabs the screen around the pointer on each
 * timer tick and shows it enlarged, with an optional crosshair. Pressing the dropper button and
 * dragging reads the pixel near the pointer at every move. The picked colour shows as a swatch
 * with its code. The code can be copied as text, and Apply passes the colour to a callback set
 * with SetApplyColor. Screen access goes through a TScreenReader, a TQtScreenReader unless another
 * one is passed in, and PixelSelectorDlg points to the live window.
 */
#include "PixelSelectorDlg.h"

#include "ColorManager.h"
#include "ScreenReader.h"
#include "SplashDlg.h"
#include "StringTable.h"
#include "ToolCursors.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QGroupBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QSlider>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

TPixelSelectorDlg *PixelSelectorDlg = nullptr;

namespace {

// A line as the desktop draws one: from `from` up to, not including, `to`.
void drawLineWithoutEnd(QImage &image, QPoint from, QPoint to, QRgb colour)
{
    // Each coordinate of the step is the sign of that axis's difference. From (10,5) to (13,5) the
    // step is (1,0) and pixels 10, 11 and 12 are set; when `from` equals `to`, nothing is drawn.
    const QPoint step((to.x() > from.x()) - (to.x() < from.x()), (to.y() > from.y()) - (to.y() < from.y()));
    for (QPoint p = from; p != to; p += step) {
        // Points outside the image are skipped rather than written.
        if (image.rect().contains(p))
            image.setPixel(p, colour);
    }
}

} // namespace

TPixelSelectorDlg::TPixelSelectorDlg(QWidget *owner, std::unique_ptr<TScreenReader> screen)
    : TDockingForm(owner, QStringLiteral("PixelSelectorDlg"), QSize(160, 330))
    , m_screen(screen ? std::move(screen) : std::make_unique<TQtScreenReader>())
{
    PixelSelectorDlg = this;
    setWindowTitle(QStringLiteral("Color Grabber"));
    SetHelpContext(HelpContextId);
    SetAcceptsClients(false);

    SpeedButtonDropper = new QToolButton(this);
    SpeedButtonDropper->setObjectName(QStringLiteral("SpeedButtonDropper"));
    SpeedButtonDropper->setText(LoadStr(1076));
    SpeedButtonDropper->setCheckable(true);
    // The filter takes over this button's mouse presses, moves and releases, which drive the
    // picking.
    SpeedButtonDropper->installEventFilter(this);

    auto *selected = new QGroupBox(QStringLiteral("Selected color "), this);
    lblQOR = new QLabel(selected);
    lblQOR->setAlignment(Qt::AlignCenter);
    EditCopy1 = new QAction(QStringLiteral("Copy"), this);
    EditCopy1->setToolTip(QStringLiteral("Copy"));
    EditCopy1->setStatusTip(QStringLiteral("Copies the selection and puts it on the Clipboard"));
    EditCopy1->setShortcut(QKeySequence(QStringLiteral("Ctrl+C")));
    // Ctrl+C copies only while focus is inside this window, so it does not take the shortcut from
    // other windows.
    EditCopy1->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(EditCopy1);
    auto *copy = new QToolButton(selected);
    copy->setDefaultAction(EditCopy1);
    copy->setAutoRaise(true);
    PanelColorPreview = new QFrame(selected);
    PanelColorPreview->setFrameShape(QFrame::Panel);
    PanelColorPreview->setFrameShadow(QFrame::Sunken);
    PanelColorPreview->setAutoFillBackground(true);
    PanelColorPreview->setMinimumHeight(24);
    ButtonSetColor = new QPushButton(QStringLiteral("Apply"), selected);
    ButtonSetColor->setDefault(true);
    // Stays disabled until SetApplyColor supplies a callback.
    ButtonSetColor->setEnabled(false);
    auto *selectedLayout = new QGridLayout(selected);
    selectedLayout->addWidget(lblQOR, 0, 0);
    selectedLayout->addWidget(copy, 0, 1);
    selectedLayout->addWidget(PanelColorPreview, 1, 0, 1, 2);
    selectedLayout->addWidget(ButtonSetColor, 2, 0, 1, 2);

    auto *zoom = new QGroupBox(QStringLiteral("Zoom Factor "), this);
    Slider = new QSlider(Qt::Horizontal, zoom);
    Slider->setRange(1, 4);
    // The slider's value p gives a 2p-fold enlargement, so 1 to 4 match the labels 2 x to 8 x
    // written below it.
    Slider->setValue(4);
    Slider->setPageStep(1);
    Slider->setTickPosition(QSlider::TicksBelow);
    auto *zoomLayout = new QGridLayout(zoom);
    zoomLayout->addWidget(Slider, 0, 0, 1, 4);
    for (int i = 0; i < 4; ++i)
        zoomLayout->addWidget(new QLabel(QStringLiteral("%1 x").arg(2 * (i + 1)), zoom), 1, i);

    Image1 = new QLabel(this);
    Image1->setFixedSize(MagnifierWidth, MagnifierHeight);
    Image1->setFrameShape(QFrame::Panel);
    Image1->setFrameShadow(QFrame::Sunken);
    cbSrediste = new QCheckBox(QStringLiteral("Show crosshair"), this);
    cbSrediste->setChecked(true);

    Timer1 = new QTimer(this);
    Timer1->setInterval(TickMs);

    auto *layout = new QVBoxLayout(ClientArea());
    layout->addWidget(SpeedButtonDropper);
    layout->addWidget(selected);
    layout->addWidget(zoom);
    layout->addWidget(Image1, 0, Qt::AlignHCenter);
    layout->addWidget(cbSrediste);

    // The code line keeps its height while no colour is picked, and the window never
    // opens smaller than its controls need, whatever size a layout gives it; a longer
    // code needs a wider window.
    lblQOR->setMinimumHeight(lblQOR->fontMetrics().height());
    SetMinimumFromLayout();

    connect(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });
    connect(ButtonSetColor, &QPushButton::clicked, this, [this] { ButtonSetColorClick(); });
    connect(EditCopy1, &QAction::triggered, this, [this] { EditCopy1Execute(); });
    if (SplashDlg)
        SplashDlg->StepProgress(1068);
}

TPixelSelectorDlg::~TPixelSelectorDlg()
{
    if (PixelSelectorDlg == this)
        PixelSelectorDlg = nullptr;
}

void TPixelSelectorDlg::SetApplyColor(std::function<void(TColor)> apply)
{
    m_apply = std::move(apply);
    // An empty function disables Apply again.
    ButtonSetColor->setEnabled(bool(m_apply));
}

void TPixelSelectorDlg::SetPickedColor(TColor color)
{
    m_picked = color;
    QPalette palette = PanelColorPreview->palette();
    QString code;
    // The palette was copied above. If the RGB conversion raises, the swatch keeps its previous
    // colour; if only the code conversion raises, the swatch changes but the code is cleared.
    // m_picked takes the new colour either way.
    try {
        int r = 0, g = 0, b = 0;
        TColorManager::TColortoRGB(color, r, g, b);
        palette.setColor(QPalette::Window, QColor(r, g, b));
        TColorManager::TColortoQOR(color, code, true);
    } catch (...) {
        // A colour that does not convert (a system colour the desktop does not
        // know) shows no code.
        code.clear();
    }
    PanelColorPreview->setPalette(palette);
    lblQOR->setText(code);
}

QRect TPixelSelectorDlg::SourceRect(QPoint pointer) const
{
    const int p = Slider->value();
    // With p = 4, dx is MagnifierWidth / 16, so the grabbed rectangle is MagnifierWidth / 8 wide,
    // centred on the pointer, and scaling it to MagnifierWidth enlarges it eight times; integer
    // division can make it a little narrower.
    const int dx = MagnifierWidth / (4 * p);
    const int dy = MagnifierHeight / (4 * p);
    return QRect(pointer.x() - dx, pointer.y() - dy, 2 * dx, 2 * dy);
}

void TPixelSelectorDlg::Timer1Timer()
{
    // No screen is grabbed while the application is hidden.
    if (QGuiApplication::applicationState() == Qt::ApplicationHidden)
        return;
    // No pending events are processed here: a tick must not run inside another.
    const QImage source = m_screen->grab(SourceRect(m_screen->cursorPos()));
    if (source.isNull())
        return; // the last picture stays
    // The copy is made RGB32 so setPixel can take a QRgb, and it is scaled without smoothing, so
    // each screen pixel stays a sharp block.
    QImage magnified = source.convertToFormat(QImage::Format_RGB32)
                           .scaled(MagnifierWidth, MagnifierHeight, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    if (cbSrediste->isChecked()) {
        const int w = MagnifierWidth, h = MagnifierHeight;
        // Each crosshair arm spans the middle half of the picture, from a quarter to three
        // quarters of its width or height.
        drawLineWithoutEnd(magnified, QPoint(w / 2 - w / 4, h / 2), QPoint(w / 2 + w / 4, h / 2), qRgb(0, 0, 0));
        drawLineWithoutEnd(magnified, QPoint(w / 2, h / 2 - h / 4), QPoint(w / 2, h / 2 + h / 4), qRgb(0, 0, 0));
    }
    m_magnified = magnified;
    Image1->setPixmap(QPixmap::fromImage(m_magnified));
}

void TPixelSelectorDlg::SpeedButtonDropperMouseDown()
{
    // A second press while picking changes nothing.
    if (FDropperDown)
        return;
    SpeedButtonDropper->setChecked(true);
    FDropperDown = true;
    SpeedButtonDropper->setText(LoadStr(1075));
    SpeedButtonDropper->setCursor(ToolCursors::toolCursor(DropperCursor));
    FPicking = true;
}

void TPixelSelectorDlg::SpeedButtonDropperMouseMove()
{
    if (!FPicking)
        return;
    // The pixel read is the one a step up and left of the position the reader gives.
    const QPoint at = m_screen->cursorPos() - QPoint(1, 1);
    const QImage pixel = m_screen->grab(QRect(at, QSize(1, 1)));
    // When the grab fails, the previous pick stays.
    if (!pixel.isNull())
        SetPickedColor(TColor::fromQRgb(pixel.pixel(0, 0)));
}

void TPixelSelectorDlg::SpeedButtonDropperMouseUp()
{
    // Resets the button whatever state it is in, so a release without a matching press is
    // harmless.
    SpeedButtonDropper->setChecked(false);
    FDropperDown = false;
    SpeedButtonDropper->setText(LoadStr(1076));
    SpeedButtonDropper->unsetCursor();
    FPicking = false;
}

void TPixelSelectorDlg::ButtonSetColorClick()
{
    if (m_apply)
        m_apply(m_picked);
}

void TPixelSelectorDlg::EditCopy1Execute()
{
    QGuiApplication::clipboard()->setText(lblQOR->text());
}

bool TPixelSelectorDlg::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == SpeedButtonDropper) {
        switch (event->type()) {
        // Presses are swallowed even when not left-button, so the tool button never toggles
        // itself; a right-button press starts nothing.
        case QEvent::MouseButtonPress:
            if (static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton)
                SpeedButtonDropperMouseDown();
            return true;
        case QEvent::MouseMove:
            // Without mouse tracking, Qt sends these moves only while a button is held, and
            // FPicking limits the reading to a left-button drag.
            SpeedButtonDropperMouseMove();
            return true;
        case QEvent::MouseButtonRelease:
            // The button holds the mouse, so a release anywhere ends the picking.
            if (static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton)
                SpeedButtonDropperMouseUp();
            return true;
        default:
            break;
        }
    }
    return TDockingForm::eventFilter(watched, event);
}

void TPixelSelectorDlg::showEvent(QShowEvent *event)
{
    TDockingForm::showEvent(event);
    // Each time the window shows, the pick goes back to a fixed system colour before the ticks
    // begin.
    SetPickedColor(TColor::systemColor(15));
    Timer1->start();
}

void TPixelSelectorDlg::hideEvent(QHideEvent *event)
{
    // Stopped before the base class hides the window, so no tick grabs the screen for a hidden
    // magnifier.
    Timer1->stop();
    TDockingForm::hideEvent(event);
}
