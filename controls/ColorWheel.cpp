/*
 * Draws and drives the hue wheel: ColorWheelMath turns angles into marker points, hit rectangles,
 * label layout and a finished image of a Scene, while TColorWheel holds the state those functions
 * read. Any change to the main angle m_alfa or to the offsets runs GeneratePoints (markers and hit
 * rectangles), then SetColors (hues to the linked selector), then update. Mouse handling hit-tests
 * the rectangles that GeneratePoints built, so until a relationship or angle has been set they are
 * empty and nothing can be grabbed. changed() is raised only when a drag of the main marker ends.
 */
#include "ColorWheel.h"

#include "ColorManager.h"
#include "ColorSelector.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPalette>

#include <algorithm>
#include <cmath>

namespace ColorWheelMath {

namespace {

// The wheel's own degree factor: 3.14, not pi.
constexpr double kRadiansPerDegree = 3.14 / 180;

} // namespace

QPoint PointAt(double radius, double degrees)
{
    // The 3.14 factor makes 180 degrees land just short of a half turn: PointAt(32, 180) gives x =
    // 65 - 31.99996, truncated to 33, and y = 60.05, truncated to 60.
    const double a = degrees * kRadiansPerDegree;
    return {static_cast<int>(kCentre.x() + radius * std::cos(a)), static_cast<int>(kCentre.y() + radius * std::sin(a))};
}

QRect WheelRect(int left, int top, int right, int bottom)
{
    // An empty QRect makes InRect fail, so a collapsed rectangle can never be hit.
    if (right <= left || bottom <= top)
        return {};
    // QRect corners are inclusive, so the exclusive right and bottom edges move in by one.
    // DragRect at (97, 60) becomes x 77..99 and y 40..62, a 23 by 23 square.
    return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
}

bool InRect(const QRect &rect, QPoint p)
{
    // The emptiness test keeps rectangles that were never set from matching anything.
    return !rect.isEmpty() && rect.contains(p);
}

QRect DragRect(QPoint p)
{
    return WheelRect(p.x() - 20, p.y() - 20, p.x() + 3, p.y() + 3);
}

QRect DragRectD(QPoint p)
{
    return WheelRect(p.x() - 20, p.y() - 20, p.x() + 3, p.y() + 4);
}

QRect FixedRect(QPoint p)
{
    return WheelRect(p.x() - 15, p.y() - 15, p.x() + 3, p.y() + 3);
}

// Counts the selector rows, the main marker included, so the number of secondary markers is one
// less.
int Rows(TWheelRelationship relationship)
{
    switch (relationship) {
    case TWheelRelationship::none: return 0;
    case TWheelRelationship::Single: return 1;
    case TWheelRelationship::Analogous:
    case TWheelRelationship::Complementary: return 2;
    case TWheelRelationship::Triangle1:
    case TWheelRelationship::Triangle2: return 3;
    case TWheelRelationship::Tetrad: return 4;
    case TWheelRelationship::Pentad: return 5;
    case TWheelRelationship::Sextet: return 6;
    }
    // Reached only by a value outside the enumerators.
    return 0;
}

// Entries not listed stay 0, and SetColors reads a 0 as no marker. none and Single get all zeros.
std::array<float, 6> InitialOffsets(TWheelRelationship relationship)
{
    switch (relationship) {
    case TWheelRelationship::Analogous: return {0, 60};
    case TWheelRelationship::Complementary: return {0, 180};
    case TWheelRelationship::Triangle1: return {0, 120, 240};
    case TWheelRelationship::Triangle2: return {0, 120, 180};
    case TWheelRelationship::Tetrad: return {0, 90, 180, 270};
    case TWheelRelationship::Pentad: return {0, 72, 144, 216, 288};
    case TWheelRelationship::Sextet: return {0, 60, 120, 180, 240, 300};
    default: return {};
    }
}

// The markers that return false here are the ones GeneratePoints gives a FixedRect; they are
// painted grey.
bool IsDraggable(TWheelRelationship relationship, int k)
{
    switch (relationship) {
    case TWheelRelationship::Analogous:
    case TWheelRelationship::Triangle1:
    case TWheelRelationship::Pentad: return true;
    case TWheelRelationship::Triangle2: return k == 1;
    case TWheelRelationship::Tetrad: return k != 2;
    case TWheelRelationship::Sextet: return k != 3;
    default: return false;
    }
}

// The column is relationship - Triangle1, which depends on the enum order Triangle1..Sextet. For
// example, a Pentad press in rectangle C (2) gives kind 7. Analogous falls back to current, which
// FirstCalculations has reset to 0.
int DragKindFor(TWheelRelationship relationship, int rect, int current)
{
    using R = TWheelRelationship;
    static constexpr int kNone = -1;
    // Rows A..D, columns by relationship from Triangle1 on.
    static constexpr int kKinds[4][5] = {
        // Triangle1, Triangle2, Tetrad, Pentad, Sextet
        {1, kNone, 3, 4, 8},         // A
        {2, kNone, kNone, 6, 9},     // B
        {kNone, kNone, 3, 7, 10},    // C
        {kNone, kNone, kNone, 5, 11} // D
    };
    if (relationship < R::Triangle1 || rect < 0 || rect > 3)
        return current;
    const int kind = kKinds[rect][relationship - R::Triangle1];
    return kind == kNone ? current : kind;
}

TColor HueColor(double degrees)
{
    // floor comes before fmod, and fmod keeps the sign, so -0.5 goes to -1 and then 359, and 370.2
    // goes to 10.
    double hue = std::fmod(std::floor(degrees), 360.0);
    if (hue < 0)
        hue += 360;
    double r = 0, g = 0, b = 0;
    TColorManager::HSVtoRGB(static_cast<int>(hue), 100, 100, r, g, b);
    return TColor::fromRgb(static_cast<int>(r), static_cast<int>(g), static_cast<int>(b));
}

const std::array<Label, 12> &Labels()
{
    // Built once, on first use. Label k sits at k times 30 degrees (with the same 3.14 factor),
    // radius 56, and each row offsets the text origin and the clip edges from that point.
    static const std::array<Label, 12> labels = [] {
        struct Row
        {
            const char *text;
            double ox, oy, l, t, r, b;
        };
        static constexpr Row kRows[12] = {
            {"RD", -3, -5, -3, -5, 15, 15}, {"OR", -2, -5, -2, -5, 15, 10}, {"YE", -3, -4, -3, -4, 20, 10},
            {"YG", -4, -3, -4, -3, 20, 15}, {"GR", -9, -4, -9, -4, 10, 15}, {"LG", -10, -5, -10, -5, 5, 10},
            {"CY", -8, -5, -8, -5, 3, 10},  {"LB", -8, -6, -8, -6, 3, 10},  {"BL", -9, -7, -9, -7, 0, 11},
            {"VI", -4, -6, -5, -6, 10, 7},  {"MG", -5, -6, -5, -6, 10, 5},  {"RV", -1, -5, -1, -5, 15, 10},
        };
        std::array<Label, 12> out;
        for (int k = 0; k < 12; ++k) {
            const double a = k * 3.14 / 6;
            const double x = kCentre.x() + 56 * std::cos(a);
            const double y = kCentre.y() + 56 * std::sin(a);
            const Row &row = kRows[k];
            out[k].text = QString::fromLatin1(row.text);
            out[k].origin = QPoint(static_cast<int>(x + row.ox), static_cast<int>(y + row.oy));
            out[k].clip = WheelRect(static_cast<int>(x + row.l), static_cast<int>(y + row.t),
                                    static_cast<int>(x + row.r), static_cast<int>(y + row.b));
        }
        return out;
    }();
    return labels;
}

QRect PaintedRect()
{
    // The longest ticks reach radius 51; a pen pixel either side.
    const int reach = 52;
    // Starts from the square around the centre that holds the ring, the ticks and the pointer,
    // then grows it by every label clip before cutting it to the control.
    QRect painted(kCentre - QPoint(reach, reach), kCentre + QPoint(reach, reach));
    for (const Label &label : Labels())
        painted |= label.clip;
    return painted & QRect(0, 0, TColorWheel::kSize, TColorWheel::kSize);
}

QImage Render(const Scene &scene)
{
    QImage image(TColorWheel::kSize, TColorWheel::kSize, QImage::Format_RGB32);
    image.fill(scene.face);
    // The relationship none leaves only the face colour: no ring, labels or markers.
    if (scene.relationship == TWheelRelationship::none)
        return image;

    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, false);
    // Draws the ring as 360 one-degree quads between radii 26 and 41, each filled and outlined
    // with a 3-pixel pen in its own hue.
    for (int i = 0; i < 360; ++i) {
        const QColor c = QColor::fromRgb(HueColor(i).toQRgb());
        p.setPen(QPen(c, 3));
        p.setBrush(c);
        const QPoint corners[4] = {PointAt(41, i), PointAt(41, i + 1), PointAt(26, i + 1), PointAt(26, i)};
        p.drawPolygon(corners, 4);
    }
    p.setPen(QPen(Qt::black, 1));
    // A tick every 3 degrees starts at radius 45. It ends at 48 off multiples of 6, at 46 on
    // multiples of 6 that are not multiples of 12, and at 51 on multiples of 12.
    for (int i = 0; i < 360; i += 3) {
        const QPoint from = PointAt(45, i);
        if (i % 6 != 0)
            p.drawLine(from, PointAt(48, i));
        else if (i % 12 != 0)
            p.drawLine(from, PointAt(46, i));
        else
            p.drawLine(from, PointAt(51, i));
    }

    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(8);
    p.setFont(font);
    for (const Label &label : Labels()) {
        // Saving and restoring keeps each label's clip from cutting into the next label or the
        // markers.
        p.save();
        p.setClipRect(label.clip);
        p.drawText(QRect(label.origin, QSize(40, 20)), Qt::AlignLeft | Qt::AlignTop, label.text);
        p.restore();
    }

    p.setPen(QPen(Qt::black, 1));
    p.setBrush(Qt::black);
    // The pointer is a triangle from radius 42 out to 47, spanning 4 degrees either side of alfa.
    const QPoint pointer[3] = {PointAt(42, scene.alfa), PointAt(47, scene.alfa + 4.0), PointAt(47, scene.alfa - 4.0)};
    p.drawPolygon(pointer, 3);
    const QPoint p0 = scene.points[0];
    p.drawEllipse(QRect(p0.x() - 5, p0.y() - 5, 10, 10));

    // Relies on enum order, so only relationships after Single get the polygon. A marker with an x
    // or y of 0 (as an unset QPoint has) is treated as absent, and the outline closes back on the
    // main marker.
    if (scene.relationship > TWheelRelationship::Single) {
        QPoint last = p0;
        for (int k = 1; k < 6; ++k) {
            const QPoint pk = scene.points[k];
            if (pk.x() == 0 || pk.y() == 0)
                continue;
            p.drawLine(last, pk);
            last = pk;
        }
        p.drawLine(last, p0);
        for (int k = 1; k < 6; ++k) {
            const QPoint pk = scene.points[k];
            if (pk.x() == 0 || pk.y() == 0)
                continue;
            // White marks a draggable marker and grey a fixed one, following IsDraggable.
            p.setBrush(IsDraggable(scene.relationship, k) ? QColor(Qt::white) : QColor(192, 192, 192));
            p.drawEllipse(QRect(pk.x() - 5, pk.y() - 5, 10, 10));
        }
    }
    return image;
}

} // namespace ColorWheelMath

using namespace ColorWheelMath;

TColorWheel::TColorWheel(QWidget *parent)
    : QWidget(parent)
{
    resize(kSize, kSize);
    // Tracking delivers moves with no button held, which mouseMoveEvent needs to change the cursor
    // over markers.
    setMouseTracking(true);
    m_colors.fill(TColor::systemColor(15));
}

TColorWheel::~TColorWheel() = default;

void TColorWheel::SetRelationship(TWheelRelationship relationship)
{
    m_relationship = relationship;
    FirstCalculations();
}

void TColorWheel::SetColorSelector(TColorSelector *selector)
{
    m_selector = selector;
}

void TColorWheel::SetAlfa(float alfa)
{
    if (alfa == m_alfa)
        return;
    m_alfa = alfa;
    GeneratePoints();
    SetColors();
    update();
}

// Clearing every rectangle matters because GeneratePoints sets only the ones the new relationship
// uses. Without this, hit areas from the previous relationship would stay live.
void TColorWheel::FirstCalculations()
{
    m_points.fill(QPoint());
    m_colors.fill(TColor::systemColor(15));
    m_fixedRect = QRect();
    m_dragRects.fill(QRect());
    m_dragKind = 0;
    m_offsets = InitialOffsets(m_relationship);
    GeneratePoints();
    SetColors();
    update();
}

void TColorWheel::GeneratePoints()
{
    using R = TWheelRelationship;
    // Markers lie on radius 32, inside the ring's 26..41 band. The main marker's rectangle is also
    // the area that grabs it.
    m_points[0] = PointAt(32, m_alfa);
    m_mainRect = DragRect(m_points[0]);
    // With none, Rows gives 0, and max turns the resulting -1 into 0 markers.
    const int markers = std::max(0, Rows(m_relationship) - 1);
    for (int k = 1; k <= markers; ++k)
        m_points[k] = PointAt(32, double(m_alfa) + double(m_offsets[k]));

    const R r = m_relationship;
    if (r == R::Complementary)
        m_fixedRect = FixedRect(m_points[1]);
    else if (r == R::Triangle2 || r == R::Tetrad)
        m_fixedRect = FixedRect(m_points[2]);
    else if (r == R::Sextet)
        m_fixedRect = FixedRect(m_points[3]);
    // Drag rectangles A..D sit on specific markers per relationship. Sextet's C goes on marker 5
    // because its marker 3 is fixed.
    if (r == R::Analogous || r >= R::Triangle1)
        m_dragRects[0] = DragRect(m_points[1]);
    if (r == R::Triangle1 || r == R::Pentad || r == R::Sextet)
        m_dragRects[1] = DragRect(m_points[2]);
    if (r == R::Tetrad || r == R::Pentad)
        m_dragRects[2] = DragRect(m_points[3]);
    else if (r == R::Sextet)
        m_dragRects[2] = DragRect(m_points[5]);
    if (r == R::Pentad || r == R::Sextet)
        m_dragRects[3] = DragRectD(m_points[4]);
}

void TColorWheel::SetColors()
{
    // The row count is not sent for none, though the main colour still is.
    if (m_selector && m_relationship != none)
        m_selector->SetCount(Rows(m_relationship));
    m_colors[0] = HueColor(m_alfa);
    if (m_selector)
        m_selector->SetColor(m_colors[0], 0);
    for (int k = 1; k < 6; ++k) {
        // A 0 offset skips the marker, so its entry in m_colors keeps its earlier value.
        if (m_offsets[k] == 0)
            continue;
        m_colors[k] = HueColor(double(m_alfa) + double(m_offsets[k]));
        if (m_selector)
            m_selector->SetColor(m_colors[k], k);
    }
    if (m_selector)
        m_selector->DrawColorPicker();
}

void TColorWheel::GetNearestColor(TColor color)
{
    int h = 0, s = 0, v = 0;
    TColorManager::TColortoHSV(color, h, s, v);
    // Writes m_alfa directly rather than through SetAlfa, so the markers are recomputed even when
    // the hue equals the current angle.
    m_alfa = static_cast<float>(std::clamp(h, 0, 360));
    GeneratePoints();
    SetColors();
    update();
}

double TColorWheel::ArcTan(double dx, double dy)
{
    // Points on an axis return exact angles without calling atan. The centre itself gives 0.
    if (dx == 0 && dy == 0)
        return 0;
    if (dx == 0)
        return dy >= 0 ? 90 : 270;
    if (dy == 0)
        return dx >= 0 ? 0 : 180;
    // atan only spans -90..90, so the quadrant is fixed afterwards. For (-10, 10), -45 + 180 gives
    // 135. For (-10, -10), 45 - 180 gives -135, and adding 360 gives 225. Since screen y grows
    // downwards, the result runs clockwise like PointAt.
    double t = ArcTan(dy / dx);
    if (dx < 0 && dy > 0)
        t += 180;
    else if (dx < 0 && dy < 0)
        t -= 180;
    if (t < 0)
        t += 360;
    return t;
}

double TColorWheel::ArcTan(double v)
{
    // Scales atan's radians to degrees.
    return std::atan(v) * 57.29579143313326;
}

float TColorWheel::CheckAngel(float a) const
{
    // Keeps an offset within 25..335 of the main marker. Outside Analogous it also pushes values
    // off the band around 180: 170 becomes 160 and 190 becomes 200, while exactly 180 is kept.
    a = std::clamp(a, 25.0f, 335.0f);
    if (m_relationship != Analogous) {
        if (a > 160 && a < 180)
            a = 160;
        else if (a > 180 && a < 200)
            a = 200;
    }
    return a;
}

void TColorWheel::UpdateAngels(double pointer)
{
    // The pointer's angle from the main marker, so the marker stays under the pointer.
    double rel = std::fmod(pointer - double(m_alfa), 360.0);
    // For example, alfa 350 with the pointer at 20 gives fmod(-330) = -330, and adding 360 gives
    // an offset of 30.
    if (rel < 0)
        rel += 360;
    float x = static_cast<float>(rel);
    auto &o = m_offsets;
    // Kinds 1 and 2 mirror markers 1 and 2 about the main one. Kind 3 keeps marker 3 opposite
    // marker 1. Kinds 4..7 keep Pentad's pairs (1, 4) and (2, 3) mirrored, and kinds 8..11 do the
    // same for Sextet's (1, 5) and (2, 4). Each keeps about 15 to 20 degrees between neighbouring
    // markers.
    switch (m_dragKind) {
    case 0: o[1] = std::clamp(x, 25.0f, 335.0f); break;
    case 1: o[1] = CheckAngel(x); o[2] = CheckAngel(360 - x); break;
    case 2: o[2] = CheckAngel(x); o[1] = CheckAngel(360 - x); break;
    case 3: o[1] = CheckAngel(x); o[3] = o[1] + 180; break;
    case 4:
        if (x >= 175)
            x = 180 - x;
        if (o[2] - 20 < x && x < 180)
            x = o[2] - 20;
        if (x > 340 || x < 20)
            x = 20;
        o[1] = CheckAngel(x);
        o[4] = CheckAngel(360 - x);
        break;
    case 5:
        if (x <= 185)
            x += 180;
        if (180 < x && x < o[3] + 20)
            x = o[3] + 20;
        if (x > 340 || x < 20)
            x = 340;
        o[4] = x;
        o[1] = 360 - x;
        break;
    case 6:
        x = std::min(std::max(CheckAngel(x), o[1] + 20), 160.0f);
        o[2] = x;
        o[3] = 360 - x;
        break;
    case 7:
        x = std::min(std::max(CheckAngel(x), 200.0f), o[4] - 20);
        o[3] = CheckAngel(x);
        o[2] = 360 - x;
        break;
    case 8:
        x = std::max(x, 30.0f);
        // Pointer offsets of 180 or more leave the offsets unchanged for this kind.
        if (x < 180) {
            x = std::min(x, o[2] - 20);
            o[1] = x;
            o[5] = 360 - x;
        }
        break;
    case 9:
        x = std::min(std::max(x, o[1] + 15), 160.0f);
        o[2] = x;
        o[4] = 360 - x;
        break;
    case 10:
        x = std::min(x, 330.0f);
        if (x < o[4] - 20)
            x = 340;
        x = std::max(x, o[4] + 20);
        o[5] = x;
        o[1] = 360 - x;
        break;
    case 11:
        x = std::max(std::min(x, o[5] - 15), 200.0f);
        o[4] = x;
        o[2] = 360 - x;
        break;
    default: break;
    }
    GeneratePoints();
    SetColors();
    update();
}

QImage TColorWheel::Render() const
{
    Scene scene;
    scene.relationship = m_relationship;
    scene.alfa = m_alfa;
    scene.points = m_points;
    // The face is the palette's Button colour, read at render time so palette changes take effect
    // on the next paint.
    scene.face = palette().color(QPalette::Button).rgb();
    return ColorWheelMath::Render(scene);
}

void TColorWheel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // Each paint renders the whole control again, whatever region was invalidated.
    painter.drawImage(0, 0, Render());
}

void TColorWheel::mousePressEvent(QMouseEvent *event)
{
    const QPoint p = event->position().toPoint();
    if (InRect(m_mainRect, p))
        m_mainDrag = true;
    // All four rectangles are tested. If they overlap, the last one matched decides the drag kind.
    for (int r = 0; r < 4; ++r) {
        if (InRect(m_dragRects[r], p)) {
            m_secondDrag = true;
            m_dragKind = DragKindFor(m_relationship, r, m_dragKind);
        }
    }
    QWidget::mousePressEvent(event);
}

void TColorWheel::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint p = event->position().toPoint();
    // When rectangles overlap, the cursor follows the main marker first, then the fixed marker,
    // then the drag rectangles.
    if (InRect(m_mainRect, p))
        setCursor(Qt::OpenHandCursor);
    else if (InRect(m_fixedRect, p))
        setCursor(Qt::ForbiddenCursor);
    else if (std::any_of(m_dragRects.begin(), m_dragRects.end(), [p](const QRect &r) { return InRect(r, p); }))
        setCursor(Qt::PointingHandCursor);
    else
        setCursor(Qt::ArrowCursor);

    const double angle = ArcTan(p.x() - kCentre.x(), p.y() - kCentre.y());
    // A main drag wins over a secondary one when a single press has set both flags.
    if (m_mainDrag) {
        m_alfa = static_cast<float>(angle);
        GeneratePoints();
        SetColors();
        update();
    } else if (m_secondDrag) {
        UpdateAngels(angle);
    }
    QWidget::mouseMoveEvent(event);
}

void TColorWheel::mouseReleaseEvent(QMouseEvent *event)
{
    // Only a main drag ends with the colours being sent again and changed() raised. Secondary
    // drags raise no signal.
    const bool wasMain = m_mainDrag;
    m_mainDrag = false;
    m_secondDrag = false;
    if (wasMain) {
        SetColors();
        emit changed();
    }
    QWidget::mouseReleaseEvent(event);
}
