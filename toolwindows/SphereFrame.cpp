/*
 * Builds and lays out the Sphere page: the sphere and the magnifier share one square at the top
 * left, with a vertical bar and its two labels to the right and a row of tool buttons below. Zoom
 * In suspends the sphere's rotation, gives the magnifier a picture and the current colour, and
 * swaps which controls, bars and actions are shown; Zoom Out swaps back and hands the magnifier's
 * colour to the sphere. The button row follows the actions, since every visibility change of the
 * three zoom actions re-runs arrange. The colour searches keep a copy of the sphere's texture in
 * FMaterialBitmap, which Zoom In then prefers over the sphere's own picture.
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

#include <algorithm>

namespace {

// Width of each vertical bar and the least width of the label column beside the square.
constexpr int kBarWidth = 24;
// Least width and height of each tool button in the row below the square.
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
    // The starting fineness of 25 equals TrackBar3's starting value 5 times the factor 5 used by
    // TrackBar3Change.
    ZoomBMP1->SetFine(25);

    TrackBar1 = new QSlider(Qt::Vertical, this);
    TrackBar1->setObjectName(QStringLiteral("TrackBar1"));
    // The value goes to SetSpeed unchanged, so the sphere's speed stays within 1 to 20.
    TrackBar1->setRange(1, 20);
    TrackBar1->setValue(1);
    connect(TrackBar1, &QSlider::valueChanged, this, [this] { guarded([&] { TrackBar1Change(); }); });
    TrackBar3 = new QSlider(Qt::Vertical, this);
    TrackBar3->setObjectName(QStringLiteral("TrackBar3"));
    // TrackBar3Change turns this range into a fineness of 5 to 50.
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
    // Each rotate action captures its own orientation code by value, so its handler does not refer
    // to the loop's binding after the loop ends.
    for (auto [action, orientation] : {std::pair{RotateLeftAction, 3}, {RotateUpAction, 1}, {RotateDownAction, 2},
                                       {RotateRightAction, 4}}) {
        connect(action, &QAction::triggered, this, [this, o = orientation] { guarded([&] { Rotate(o); }); });
    }
    // The page starts in sphere mode, so only Zoom In is shown until ZoomInActionExecute swaps
    // them.
    ZoomOutAction->setVisible(false);
    CenterSelection1->setVisible(false);
    // Showing or hiding any of these actions emits changed, which re-lays out the row so a hidden
    // button leaves no gap.
    for (QAction *action : {ZoomInAction, ZoomOutAction, CenterSelection1})
        connect(action, &QAction::changed, this, &TsphFrame::arrange);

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
    // Whether the rotate entries are enabled is checked each time the menu opens, not kept up to
    // date in between.
    connect(ppMore, &QMenu::aboutToShow, this, &TsphFrame::UpdateRotateActions);
    btnMore = new QToolButton(this);
    btnMore->setObjectName(QStringLiteral("btnMore"));
    btnMore->setArrowType(Qt::DownArrow);
    btnMore->setAutoRaise(true);
    // The menu drops down from the arrow button's bottom-left corner, mapped to screen
    // coordinates.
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

// The square side is the smaller of the width left beside the label column and the height left
// above the button row, each less a 4-pixel gap and clamped at 0. For a 300 by 250 frame with a
// 30-wide label column and 22-high buttons, side = min(266, 224) = 224.
void TsphFrame::arrange()
{
    const int w = width(), h = height();
    // The bar's words and the buttons' captions get the room they need to be read.
    const int labelWidth = std::max({kBarWidth, Label1->sizeHint().width(), Label2->sizeHint().width()});
    const int labelHeight = std::max(Label1->sizeHint().height(), Label2->sizeHint().height());
    const int buttonHeight = std::max(kButtonSide, btnZoomIn->sizeHint().height());
    const int side = std::max(0, std::min(w - labelWidth - 4, h - buttonHeight - 4));
    Sphere1->setGeometry(0, 0, side, side);
    ZoomBMP1->setGeometry(0, 0, side, side);
    const int labelLeft = w - labelWidth;
    Label1->setGeometry(labelLeft, 0, labelWidth, labelHeight);
    // The bar is centred in the label column and runs from just below the top label to above the
    // bottom label.
    TrackBar1->setGeometry(labelLeft + (labelWidth - kBarWidth) / 2, labelHeight + 2, kBarWidth,
                           std::max(0, side - 2 * labelHeight - 4));
    // Both bars take the same place; ShowTrackBars never shows both at once.
    TrackBar3->setGeometry(TrackBar1->geometry());
    Label2->setGeometry(labelLeft, std::max(0, side - labelHeight), labelWidth, labelHeight);
    // Only the buttons of visible actions take a place in the row.
    int x = 0;
    for (QToolButton *b : {btnZoomIn, btnCenter, btnZoomOut, btnMore}) {
        // btnMore has no default action, so it is always shown and always placed last.
        const bool shown = !b->defaultAction() || b->defaultAction()->isVisible();
        b->setVisible(shown);
        if (!shown)
            continue;
        const int bw = std::max(kButtonSide, b->sizeHint().width());
        b->setGeometry(x, side + 2, bw, buttonHeight);
        x += bw + 2;
    }
}

void TsphFrame::ShowTrackBars(bool sphereMode)
{
    TrackBar1->setVisible(sphereMode);
    // The fineness bar shows only if SetShowFineness(true) came before this call; a later change
    // takes effect at the next call.
    TrackBar3->setVisible(!sphereMode && FShowFineness);
    Label1->setText(sphereMode ? QStringLiteral("Slow") : QStringLiteral("Fine"));
    Label2->setText(sphereMode ? QStringLiteral("Fast") : QStringLiteral("Rough"));
    arrange();
}

void TsphFrame::TrackBar1Change()
{
    Sphere1->SetSpeed(TrackBar1->value());
}

void TsphFrame::TrackBar3Change()
{
    // Bar values 1 to 10 become finenesses 5 to 50; the starting value 5 gives 25.
    ZoomBMP1->SetFine(TrackBar3->value() * 5);
    recentreMagnifier();
}

void TsphFrame::recentreMagnifier()
{
    // The colour now under the magnifier becomes its centre colour, then the current position
    // moves to the middle of the control; integer halves, so a 151-wide control gives 75.
    ZoomBMP1->SetCenColor(ZoomBMP1->GetCurrRGB());
    ZoomBMP1->SetCurrPos(ZoomBMP1->width() / 2, ZoomBMP1->height() / 2);
}

void TsphFrame::UpdateRotateActions()
{
    const bool sphereShown = !Sphere1->isHidden();
    for (QAction *action : {RotateLeftAction, RotateUpAction, RotateDownAction, RotateRightAction})
        action->setEnabled(sphereShown);
}

void TsphFrame::Rotate(int orientation)
{
    // The rotate entries are disabled while the magnifier covers the sphere; this also stops
    // direct calls then.
    if (Sphere1->isHidden())
        return;
    Sphere1->SetOrientation(orientation);
    Sphere1->SetRotate(true);
    // A pick suspends the thread without clearing Rotate.
    if (TD3DSphereThread *thread = Sphere1->RotationThread(); thread && thread->Suspended())
        thread->Resume();
}

// The thread is suspended and rotation cleared before the sphere's picture and colour are read.
// Called again while already zoomed in, it only recentres the magnifier.
void TsphFrame::ZoomInActionExecute()
{
    if (TD3DSphereThread *thread = Sphere1->RotationThread())
        thread->Suspend();
    Sphere1->SetRotate(false);
    if (Sphere1->isHidden()) {
        recentreMagnifier();
        return;
    }
    // FMaterialBitmap stays null until a colour search runs; after that the searched copy is used
    // rather than the sphere's current picture.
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

// Rotation is not resumed here; only Rotate resumes a suspended thread.
void TsphFrame::ZoomOutActionExecute()
{
    ZoomBMP1->hide();
    Sphere1->show();
    ZoomInAction->setVisible(true);
    ZoomOutAction->setVisible(false);
    CenterSelection1->setVisible(false);
    for (QAction *action : {ZoomInAction, ZoomOutAction, CenterSelection1})
        connect(action, &QAction::changed, this, &TsphFrame::arrange);
    ShowTrackBars(true);
    // The colour picked in the magnifier goes back to the sphere.
    Sphere1->SetCurrRGB(ZoomBMP1->GetCurrRGB());
    Sphere1->SetToFront();
}

void TsphFrame::CenterSelection1Execute()
{
    recentreMagnifier();
}

void TsphFrame::FindNearest(TColor color)
{
    // A deep copy, so the searched picture does not change with the sphere's later texture.
    FMaterialBitmap = Sphere1->GetBMP().copy();
    const std::optional<NearestColor::TTexel> texel = NearestColor::FindNearest(FMaterialBitmap, color);
    // False only when the texture is narrower or lower than two pixels; FNearestX, FNearestY and
    // FFoundColor then keep the previous search's values.
    m_found = texel.has_value();
    if (!texel)
        return;
    FNearestX = texel->position.x();
    FNearestY = texel->position.y();
    FFoundColor = texel->color;
}

TColor TsphFrame::FindDarker(TColor color)
{
    FindNearest(color);
    const std::optional<TColor> found = NearestColor::FindDarker(FMaterialBitmap, color);
    // Without a texture to search, a default TColor is returned and also stored in FFoundColor.
    FFoundColor = found.value_or(TColor());
    return FFoundColor;
}

TColor TsphFrame::FindLighter(TColor color)
{
    FindNearest(color);
    const std::optional<TColor> found = NearestColor::FindLighter(FMaterialBitmap, color);
    FFoundColor = found.value_or(TColor());
    return FFoundColor;
}
