#pragma once

#include "Color.h"

#include <QImage>
#include <QString>

#include <array>

class QPagedPaintDevice;
class QPainter;

// What the colour-chip report shows: the photograph fitted and framed (394 x 265) and
// up to four colours with their codes and names; an empty slot is a white swatch.
struct TChipReportContent
{
    QImage picture;
    QImage banner;
    QImage logo; // the branding chip-report picture
    std::array<TColor, 4> colours{TColor(0xFFFFFF), TColor(0xFFFFFF), TColor(0xFFFFFF), TColor(0xFFFFFF)};
    std::array<QString, 4> codes;
    std::array<QString, 4> names;
};

// The one landscape Letter page (1056 x 816 layout pixels) with the same chip card
// twice, 488 pixels apart.
class TChipReportRenderer
{
public:
    static constexpr int PageWidth = 1056;
    static constexpr int PageHeight = 816;
    static constexpr int CardOffset = 488;

    explicit TChipReportRenderer(const TChipReportContent &report);

    void paintPage(QPainter &painter) const;
    void paint(QPagedPaintDevice &device) const;

    // The banner of the title band: a picture of our own, the same on both cards.
    static QImage Banner();

private:
    void paintCard(QPainter &painter, int dx) const;

    const TChipReportContent &m_report;
};
