// Writes the sample document: a room drawn in perspective (back wall with a window,
// two side walls, ceiling, a wooden floor and a sofa), lit from the window so that the
// walls carry the shading a photograph would, with the three walls marked as areas.
// Run by the build; everything is computed, so the file is the same on every build.

#include "QORImage.h"

#include <QImage>
#include <QPainter>
#include <QPolygon>
#include <QRegion>

#include <algorithm>
#include <cstdio>
#include <exception>

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;

// The room's corners: the back wall's rectangle and the picture's corners.
const QPolygon kBackWall({{170, 110}, {470, 110}, {470, 330}, {170, 330}});
const QPolygon kLeftWall({{0, 0}, {170, 110}, {170, 330}, {0, 480}});
const QPolygon kRightWall({{640, 0}, {470, 110}, {470, 330}, {640, 480}});
const QPolygon kCeiling({{0, 0}, {640, 0}, {470, 110}, {170, 110}});
const QPolygon kFloor({{0, 480}, {170, 330}, {470, 330}, {640, 480}});
const QRect kWindow(250, 150, 120, 100);
const QPolygon kSofa({{200, 270}, {330, 270}, {330, 345}, {200, 345}});

// A small deterministic grain, so that a flat wall is not one colour.
int grain(int x, int y)
{
    unsigned v = unsigned(x) * 73856093u ^ unsigned(y) * 19349663u;
    v ^= v >> 13;
    v *= 0x5bd1e995u;
    v ^= v >> 15;
    return int(v % 7u) - 3;
}

// `base` darkened with the distance from the window's centre.
QRgb lit(QColor base, int x, int y)
{
    const double dx = (x - 310) / double(kWidth);
    const double dy = (y - 200) / double(kHeight);
    const double light = 1.0 - 0.45 * std::min(1.0, dx * dx * 3 + dy * dy * 3);
    const int g = grain(x, y);
    return qRgb(std::clamp(int(base.red() * light) + g, 0, 255), std::clamp(int(base.green() * light) + g, 0, 255),
                std::clamp(int(base.blue() * light) + g, 0, 255));
}

void fill(QImage &image, const QPolygon &shape, QColor base)
{
    const QRegion region(shape);
    for (const QRect &r : region) {
        for (int y = r.top(); y <= r.bottom(); ++y) {
            for (int x = r.left(); x <= r.right(); ++x) {
                if (image.rect().contains(x, y))
                    image.setPixel(x, y, lit(base, x, y));
            }
        }
    }
}

QImage drawRoom()
{
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    image.fill(Qt::white);
    fill(image, kCeiling, QColor(246, 244, 238));
    fill(image, kLeftWall, QColor(228, 214, 188));
    fill(image, kRightWall, QColor(222, 208, 182));
    fill(image, kBackWall, QColor(236, 224, 200));
    fill(image, kFloor, QColor(150, 104, 64));
    QPainter p(&image);
    // Floor boards, the window with its frame and the view of the sky, and a sofa.
    p.setPen(QPen(QColor(110, 74, 44), 1));
    for (int i = 1; i < 8; ++i) {
        const int back = 170 + 300 * i / 8;
        const int front = 640 * i / 8;
        p.drawLine(back, 330, front, 480);
    }
    p.fillRect(kWindow, QColor(168, 204, 236));
    p.setPen(QPen(QColor(250, 250, 250), 6));
    p.drawRect(kWindow);
    p.drawLine(kWindow.center().x(), kWindow.top(), kWindow.center().x(), kWindow.bottom());
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(70, 92, 120));
    p.drawPolygon(kSofa);
    p.setBrush(QColor(58, 78, 104));
    p.drawRect(200, 250, 130, 28);
    p.end();
    return image;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT.qor\n", argv[0]);
        return 2;
    }
    try {
        TQORImage document;
        document.Assign(drawRoom());
        document.Author = QStringLiteral("Tintwise");
        document.Comments = QStringLiteral("Sample room: the three walls are marked as areas, ready to colorize.");
        // The walls as the eye sees them: what covers them is not part of them.
        const QRegion window(kWindow.adjusted(-3, -3, 3, 3));
        const QRegion sofa(QRegion(kSofa) | QRegion(200, 250, 130, 28));
        const struct
        {
            const char *name;
            QRegion region;
        } walls[] = {{"Back wall", QRegion(kBackWall) - window - sofa},
                     {"Left wall", QRegion(kLeftWall) - QRegion(kCeiling) - QRegion(kFloor)},
                     {"Right wall", QRegion(kRightWall) - QRegion(kCeiling) - QRegion(kFloor)}};
        for (const auto &wall : walls) {
            TAlphaChannel &channel = document.GetAlphaChannels().Add();
            channel.SetAlphaName(QString::fromLatin1(wall.name));
            channel.BuildChannel(wall.region & QRegion(0, 0, kWidth, kHeight));
        }
        document.SaveToFile(QString::fromLocal8Bit(argv[1]));
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s: %s\n", argv[0], e.what());
        return 1;
    }
    return 0;
}
