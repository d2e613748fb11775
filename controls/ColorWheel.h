#pragma once

#include "Color.h"

#include <QImage>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QWidget>

#include <array>

class TColorSelector;

// A hue wheel with a main marker and, by harmony relationship, up to five further
// markers at offsets from it; the colours under the markers go, one per row, to a
// linked shade selector. Every colour is fully saturated at full value.
//
// Angles are degrees, clockwise on screen, 0 at the right; the hue shown at angle a is
// a. Rectangles are GDI-style: right and bottom exclusive, held as QRect only through
// WheelRect.
class TColorWheel : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(TWheelRelationship Relationship READ Relationship WRITE SetRelationship)
    Q_PROPERTY(float Alfa READ Alfa WRITE SetAlfa)

public:
    enum TWheelRelationship { none, Single, Analogous, Complementary, Triangle1, Triangle2, Tetrad, Pentad, Sextet };
    Q_ENUM(TWheelRelationship)

    static constexpr int kSize = 200;

    explicit TColorWheel(QWidget *parent = nullptr);
    ~TColorWheel() override;

    TWheelRelationship Relationship() const noexcept { return m_relationship; }
    // Every call, also with the current value, resets markers and offsets; Alfa stays.
    void SetRelationship(TWheelRelationship relationship);

    TColorSelector *ColorSelector() const noexcept { return m_selector; }
    void SetColorSelector(TColorSelector *selector);

    float Alfa() const noexcept { return m_alfa; }
    void SetAlfa(float alfa);

    // Moves the main marker to the colour's hue; no changed().
    void GetNearestColor(TColor color);

    // Pointer angle of (dx, dy) from the centre, degrees in [0, 360).
    static double ArcTan(double dx, double dy);
    static double ArcTan(double v);
    float CheckAngel(float a) const;
    // Moves the secondary marker being dragged to the pointer angle x.
    void UpdateAngels(double x);
    // Hands the marker colours to the linked selector.
    void SetColors();

    // Offset k (1..5) of marker k from the main one; 0 when the marker does not exist.
    float Offset(int k) const { return m_offsets.at(k); }
    QPoint MarkerPoint(int k) const { return m_points.at(k); }
    TColor MarkerColor(int k) const { return m_colors.at(k); }
    int DragKind() const noexcept { return m_dragKind; }

    // The control as painted.
    QImage Render() const;

    QSize sizeHint() const override { return {kSize, kSize}; }

signals:
    // A main-marker drag ended.
    void changed();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void FirstCalculations();
    void GeneratePoints();

    TWheelRelationship m_relationship = none;
    QPointer<TColorSelector> m_selector;
    float m_alfa = 0;
    std::array<float, 6> m_offsets{}; // index 0 unused
    std::array<QPoint, 6> m_points{};
    std::array<TColor, 6> m_colors{};
    QRect m_mainRect, m_fixedRect;
    std::array<QRect, 4> m_dragRects{}; // A..D
    bool m_mainDrag = false;
    bool m_secondDrag = false;
    int m_dragKind = 0;
};

using TWheelRelationship = TColorWheel::TWheelRelationship;

// The wheel's geometry and colours as plain arithmetic.
namespace ColorWheelMath {

inline constexpr QPoint kCentre{65, 60};

// Centre + r (cos, sin) of a x 3.14 / 180, each coordinate truncated as a whole.
QPoint PointAt(double radius, double degrees);
// The GDI rectangle (left, top, right, bottom) as a QRect; empty when right <= left.
QRect WheelRect(int left, int top, int right, int bottom);
// GDI's point-in-rectangle: right and bottom excluded.
bool InRect(const QRect &rect, QPoint p);
// Hit rectangle of a draggable or main marker at p, and of a fixed one.
QRect DragRect(QPoint p);
QRect FixedRect(QPoint p);
// Drag rectangle D is one pixel taller.
QRect DragRectD(QPoint p);

// Selector rows of a relationship (0 for none).
int Rows(TWheelRelationship relationship);
// The initial offsets 1..5 (index 0 unused, 0 where no marker).
std::array<float, 6> InitialOffsets(TWheelRelationship relationship);
// Whether marker k (1..5) of the relationship can be dragged.
bool IsDraggable(TWheelRelationship relationship, int k);
// The drag kind a press in drag rectangle `rect` (0 = A .. 3 = D) sets; `current` where
// the relationship sets none.
int DragKindFor(TWheelRelationship relationship, int rect, int current);

// The colour shown at angle a: hue floor(a) mod 360, channels truncated.
TColor HueColor(double degrees);

struct Label
{
    QString text;
    QPoint origin;
    QRect clip;
};
// The twelve hue labels with their text origins and clip rectangles.
const std::array<Label, 12> &Labels();

// The part of the control the wheel paints on: the ring, its ticks, the pointer and
// the labels' clip rectangles.
QRect PaintedRect();

// The wheel as painted for the given state (blank with relationship none).
struct Scene
{
    TWheelRelationship relationship = TWheelRelationship::none;
    float alfa = 0;
    std::array<QPoint, 6> points{};
    QRgb face = 0xFFF0F0F0;
};
QImage Render(const Scene &scene);

} // namespace ColorWheelMath
