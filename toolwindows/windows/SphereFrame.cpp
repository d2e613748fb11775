/*
 * Shows a material sphere and a magnifier in the same square, one at a time, with zoom and centre
 * buttons below and a rotate menu behind the arrow button. Zooming in stops rotation and gives the
 * magnifier the sphere's bitmap and current colour; zooming out gives the magnifier's colour back
 * to the sphere. A speed slider for the sphere and a fineness slider for the magnifier share one
 * spot at the right, and ShowTrackBars picks which one shows. FindNearest keeps a copy of the
 * sphere's bitmap, which later zooms magnify instead of the live one.
 */
#include "SphereFrame.h"

#include "D3DSphere.h"
#include "D3DSphereThread.h"
#include "MessageDlg.h"
#include "NearestColor.h"
#include "ZoomBMP.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QSlider>
#include <QToolButton>

namespace {

constexpr int kBarWidth = 24;
constexpr int kButtonSide = 22;

} // namespace

TsphFrame::TsphFrame(QWidget *parent)
    : QWidget(parent)
{
    Sphere1 = new TD3DSphere(this);
    Sphere1->setObjectName(QStringLiteral("Sphere1"));
    Sphere1->setToolTip(QStringLiteral("Right click and drag to rotate sphere"));
    ZoomBMP1 = new TZoomBMP(this);
    ZoomBMP1->setObjectName(QStringLiteral("ZoomBMP1"));
    // Matches the fineness slider's starting value: 5 times 5 gives 25.
    ZoomBMP1->SetFine(25);

    TrackBar1 = new QSlider(Qt::Vertical, this);
    TrackBar1->setObjectName(QStringLiteral("TrackBar1"));
    TrackBar1->setRange(1, 20);
    TrackBar1->setValue(1);
    connect(TrackBar1, &QSlider::valueChanged, this, [this] { guarded([&] { TrackBar1Change(); }); });
    TrackBar3 = new QSlider(Qt::Vertical, this);
    TrackBar3->setObjectName(QStringLiteral("TrackBar3"));
    TrackBar3->setRange(1, 10);
    TrackBar3->setValue(5);
    connect(TrackBar3, &QSlider::valueChanged, this, [this] { guarded([&] { TrackBar3Change(); }); });
    Label1 = new QLabel(this);
    Label2 = new QLabel(this);

    auto make = [this](const QString &caption, const QString &hint) {
        auto *action = new QAction(caption, this);
        action->setToolTip(hint);
        return action;
    };
    ZoomInAction = make(QStringLiteral("Zoom In"), QStringLiteral("Zoom In"));
    ZoomOutAction = make(QStringLiteral("Zoom Out"), QStringLiteral("Zoom Out"));
    CenterSelection1 = make(QStringLiteral("Center selection"), QStringLiteral("Center selection"));
    RotateLeftAction = make(QStringLiteral("Rotate &Left"), QString());
    RotateUpAction = make(QStringLiteral("Rotate &Up"), QString());
    RotateDownAction = make(QStringLiteral("Rotate &Down"), QString());
    RotateRightAction = make(QStringLiteral("Rotate &Right"), QString());
    connect(ZoomInAction, &QAction::triggered, this, [this] { guarded([&] { ZoomInActionExecute(); }); });
    connect(ZoomOutAction, &QAction::triggered, this, [this] { guarded([&] { ZoomOutActionExecute(); }); });
    connect(CenterSelection1, &QAction::triggered, this, [this] { guarded([&] { CenterSelection1Execute(); }); });
    // Orientation codes passed to the sphere are up 1, down 2, left 3 and right 4; each lambda
    // captures its own copy of the code.
    for (auto [action, orientation] : {std::pair{RotateLeftAction, 3}, {RotateUpAction, 1}, {RotateDownAction, 2},
                                       {RotateRightAction, 4}}) {
        connect(action, &QAction::triggered, this, [this, o = orientation] { guarded([&] { Rotate(o); }); });
    }
    // The sphere shows first, so only Zoom In is offered until the magnifier is up.
    ZoomOutAction->setVisible(false);
    CenterSelection1->setVisible(false);

    auto button = [this](QAction *action) {
        auto *b = new QToolButton(this);
        b->setDefaultAction(action);
        b->setAutoRaise(true);
        return b;
    };
    btnZoomIn = button(ZoomInAction);
    btnCenter = button(CenterSelection1);
    btnZoomOut = button(ZoomOutAction);
    ppMore = new QMenu(this);
    ppMore->addAction(RotateLeftAction);
    ppMore->addAction(RotateUpAction);
    ppMore->addAction(RotateRightAction);
    ppMore->addAction(RotateDownAction);
    connect(ppMore, &QMenu::aboutToShow, this, &TsphFrame::UpdateRotateActions);
    btnMore = new QToolButton(this);
    btnMore->setObjectName(QStringLiteral("btnMore"));
    btnMore->setArrowType(Qt::DownArrow);
    btnMore->setAutoRaise(true);
    connect(btnMore, &QToolButton::clicked, this,
            [this] { ppMore->popup(btnMore->mapToGlobal(QPoint(0, btnMore->height()))); });

    ShowTrackBars(true);
    Sphere1->show();
    ZoomBMP1->hide();
    arrange();
}

void TsphFrame::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    arrange();
}

void TsphFrame::arrange()
{
    const int w = width(), h = height();
    // The square's side is the smaller of the width left beside the slider column and the height
    // left above the button row, and never negative; for example, 200 by 180 gives min(172, 154) =
    // 154, with the buttons at y 156.
    const int side = std::max(0, std::min(w - kBarWidth - 4, h - kButtonSide - 4));
    Sphere1->setGeometry(0, 0, side, side);
    ZoomBMP1->setGeometry(0, 0, side, side);
    const int barLeft = w - kBarWidth;
    Label1->setGeometry(barLeft - 8, 0, kBarWidth + 8, 14);
    TrackBar1->setGeometry(barLeft, 16, kBarWidth, std::max(0, side - 32));
    // Both sliders take the same rectangle; ShowTrackBars never makes both visible.
    TrackBar3->setGeometry(TrackBar1->geometry());
    Label2->setGeometry(barLeft - 8, std::max(0, side - 14), kBarWidth + 8, 14);
    int x = 0;
    for (QToolButton *b : {btnZoomIn, btnCenter, btnZoomOut, btnMore}) {
        b->setGeometry(x, side + 2, kButtonSide, kButtonSide);
        x += kButtonSide + 2;
    }
}

void TsphFrame::ShowTrackBars(bool sphereMode)
{
    TrackBar1->setVisible(sphereMode);
    // In magnifier mode the fineness slider also needs FShowFineness; without it, neither slider
    // shows.
    TrackBar3->setVisible(!sphereMode && FShowFineness);
    Label1->setText(sphereMode ? QStringLiteral("Slow") : QStringLiteral("Fine"));
    Label2->setText(sphereMode ? QStringLiteral("Fast") : QStringLiteral("Rough"));
}

void TsphFrame::TrackBar1Change()
{
    Sphere1->SetSpeed(TrackBar1->value());
}

void TsphFrame::TrackBar3Change()
{
    // Slider values 1..10 become fineness 5..50 in steps of 5, and then the magnifier is
    // recentred.
    ZoomBMP1->SetFine(TrackBar3->value() * 5);
    recentreMagnifier();
}

void TsphFrame::recentreMagnifier()
{
    // The current colour becomes the centre colour before the position moves to the middle of the
    // magnifier.
    ZoomBMP1->SetCenColor(ZoomBMP1->GetCurrRGB());
    ZoomBMP1->SetCurrPos(ZoomBMP1->width() / 2, ZoomBMP1->height() / 2);
}

void TsphFrame::UpdateRotateActions()
{
    // Rotation acts only on the visible sphere, so the menu's actions are disabled while the
    // magnifier shows.
    const bool sphereShown = !Sphere1->isHidden();
    for (QAction *action : {RotateLeftAction, RotateUpAction, RotateDownAction, RotateRightAction})
        action->setEnabled(sphereShown);
}

void TsphFrame::Rotate(int orientation)
{
    // Rotation is for the sphere only, so nothing changes while magnifying.
    if (Sphere1->isHidden())
        return;
    Sphere1->SetOrientation(orientation);
    Sphere1->SetRotate(true);
    // A pick suspends the thread without clearing Rotate.
    if (TD3DSphereThread *thread = Sphere1->RotationThread(); thread && thread->Suspended())
        thread->Resume();
}

void TsphFrame::ZoomInActionExecute()
{
    // Rotation is halted both by suspending the thread and by clearing Rotate, so Rotate has to
    // set the flag again and resume the thread.
    if (TD3DSphereThread *thread = Sphere1->RotationThread())
        thread->Suspend();
    Sphere1->SetRotate(false);
    // When the magnifier is already showing, this only recentres it, as the centre button does.
    if (Sphere1->isHidden()) {
        recentreMagnifier();
        return;
    }
    // A bitmap saved by FindNearest takes precedence over the sphere's live one.
    ZoomBMP1->SetBMP(FMaterialBitmap.isNull() ? Sphere1->GetBMP() : FMaterialBitmap);
    ZoomBMP1->SetCurrRGB(Sphere1->GetCurrRGB());
    ZoomBMP1->show();
    recentreMagnifier();
    Sphere1->hide();
    ZoomInAction->setVisible(false);
    ZoomOutAction->setVisible(true);
    CenterSelection1->setVisible(true);
    ShowTrackBars(false);
}

void TsphFrame::ZoomOutActionExecute()
{
    ZoomBMP1->hide();
    Sphere1->show();
    ZoomInAction->setVisible(true);
    ZoomOutAction->setVisible(false);
    CenterSelection1->setVisible(false);
    ShowTrackBars(true);
    // Rotation stays stopped after zooming out; only a Rotate action restarts it.
    Sphere1->SetCurrRGB(ZoomBMP1->GetCurrRGB());
    Sphere1->SetToFront();
}

void TsphFrame::CenterSelection1Execute()
{
    recentreMagnifier();
}

void TsphFrame::FindNearest(TColor color)
{
    // Copied so that the searches and a later zoom work on the bitmap as it was at this call.
    FMaterialBitmap = Sphere1->GetBMP().copy();
    const std::optional<NearestColor::TTexel> texel = NearestColor::FindNearest(FMaterialBitmap, color);
    // When no texel is found, the previous nearest position and colour stay unchanged; only
    // m_found tells the outcome.
    m_found = texel.has_value();
    if (!texel)
        return;
    FNearestX = texel->position.x();
    FNearestY = texel->position.y();
    FFoundColor = texel->color;
}

TColor TsphFrame::FindDarker(TColor color)
{
    // FindNearest runs first to refresh the saved bitmap that the darker search reads; a failed
    // search leaves a default TColor as the result.
    FindNearest(color);
    const std::optional<TColor> found = NearestColor::FindDarker(FMaterialBitmap, color);
    FFoundColor = found.value_or(TColor());
    return FFoundColor;
}

TColor TsphFrame::FindLighter(TColor color)
{
    FindNearest(color);
    // Works like FindDarker but uses the lighter search.
    const std::optional<TColor> found = NearestColor::FindLighter(FMaterialBitmap, color);
    FFoundColor = found.value_or(TColor());
    return FFoundColor;
}
