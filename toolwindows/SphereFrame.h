#pragma once

#include "Color.h"

#include <QImage>
#include <QWidget>

class QAction;
class QLabel;
class QMenu;
class QSlider;
class QToolButton;
class TD3DSphere;
class TZoomBMP;

// The colour window's Sphere page: the material sphere with its speed bar and rotate
// menu, and the magnifier over the material picture with its fineness bar.
class TsphFrame : public QWidget
{
    Q_OBJECT

public:
    explicit TsphFrame(QWidget *parent = nullptr);

    // Bars and labels of sphere mode (true) or of the magnifier (false).
    void ShowTrackBars(bool sphereMode);
    void SetShowFineness(bool show) noexcept { FShowFineness = show; }

    void TrackBar1Change();
    void TrackBar3Change();
    void ZoomInActionExecute();
    void ZoomOutActionExecute();
    void CenterSelection1Execute();
    // Orientation 4 right, 2 down, 1 up, 3 left; the sphere starts turning.
    void Rotate(int orientation);
    void UpdateRotateActions();

    // The searches over the sphere's texture; each keeps the texture in FMaterialBitmap.
    void FindNearest(TColor color);
    TColor FindDarker(TColor color);
    TColor FindLighter(TColor color);
    // Whether the last search had a texture to search.
    bool Found() const noexcept { return m_found; }

    TD3DSphere *Sphere1 = nullptr;
    TZoomBMP *ZoomBMP1 = nullptr;
    QSlider *TrackBar1 = nullptr;
    QSlider *TrackBar3 = nullptr;
    QLabel *Label1 = nullptr;
    QLabel *Label2 = nullptr;
    QToolButton *btnZoomIn = nullptr;
    QToolButton *btnCenter = nullptr;
    QToolButton *btnZoomOut = nullptr;
    QToolButton *btnMore = nullptr;
    QMenu *ppMore = nullptr;
    QAction *ZoomInAction = nullptr;
    QAction *ZoomOutAction = nullptr;
    QAction *RotateLeftAction = nullptr;
    QAction *RotateUpAction = nullptr;
    QAction *RotateDownAction = nullptr;
    QAction *RotateRightAction = nullptr;
    QAction *CenterSelection1 = nullptr;

    QImage FMaterialBitmap;
    int FNearestX = 0;
    int FNearestY = 0;
    TColor FFoundColor;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void recentreMagnifier();
    void arrange();

    bool FShowFineness = false;
    bool m_found = false;
};
