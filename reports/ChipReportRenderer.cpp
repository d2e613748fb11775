/*
 * Paints the colour-chip page: one card drawn twice, the second shifted by CardOffset. Each card
 * holds the banner, an optional logo, the framed picture, four swatches, and four chips with their
 * codes and names, then a footer note. Every coordinate is a fixed layout pixel on the 1056 x 816
 * page, counted from BandLeft and the band tops.
 */
#include "ChipReportRenderer.h"

#include "ReportFont.h"
#include "ReportPages.h"

#include <QLinearGradient>
#include <QPainter>

namespace {

constexpr int BandLeft = 48;
constexpr int TitleTop = 24;
constexpr int DetailTop = 105;
constexpr int FooterTop = 708;
const QString Verdana = QStringLiteral("Verdana");
const QColor Grey(128, 128, 128);

// Swatch rectangles relative to the card's left edge and DetailTop: a tall block, two smaller ones
// stacked beside it and a wide one below. All four lie inside the grey frame drawn at left + 24,
// DetailTop + 288.
constexpr QRect Swatches[4] = {{32, 296, 145, 201}, {183, 296, 82, 97}, {183, 400, 82, 97}, {32, 504, 233, 66}};
// The chips stand 80 pixels apart; chip k sits at DetailTop + ChipTops[k], e.g. the first at 105 +
// 304 = 409.
constexpr int ChipTops[4] = {304, 384, 464, 544};

} // namespace

TChipReportRenderer::TChipReportRenderer(const TChipReportContent &report)
    : m_report(report)
{
}

QImage TChipReportRenderer::Banner()
{
    QImage banner(473, 74, QImage::Format_RGB32);
    QPainter painter(&banner);
    QLinearGradient gradient(0, 0, 473, 0);
    gradient.setColorAt(0, QColor(70, 98, 140));
    gradient.setColorAt(1, QColor(186, 206, 228));
    painter.fillRect(banner.rect(), gradient);
    painter.setPen(Qt::white);
    painter.setFont(ReportFont(QStringLiteral("Arial"), 26, true));
    painter.drawText(QRect(14, 0, 340, 74), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("My Color Scheme"));
    return banner;
}

void TChipReportRenderer::paintCard(QPainter &painter, int dx) const
{
    const int left = BandLeft + dx;
    painter.drawImage(QRect(left, TitleTop, 473, 74), m_report.banner);
    if (!m_report.logo.isNull())
        painter.drawImage(QRect(left + 360, TitleTop + 2, 111, 52), m_report.logo);

    if (!m_report.picture.isNull())
        painter.drawImage(QPoint(left + 39, DetailTop + 8), m_report.picture);
    painter.setPen(Grey);
    painter.setBrush(Qt::NoBrush);
    // The -1 adjustment keeps the outline within the 249 x 290 box, since a one-pixel pen draws a
    // rectangle one pixel wider and taller than its QRect.
    painter.drawRect(QRect(left + 24, DetailTop + 288, 249, 290).adjusted(0, 0, -1, -1));
    for (size_t k = 0; k < 4; ++k) {
        const QColor colour = QColor::fromRgb(m_report.colours[k].toQRgb());
        painter.fillRect(Swatches[k].translated(left, DetailTop), colour);
        const int top = DetailTop + ChipTops[k];
        painter.fillRect(QRect(left + 288, top, 25, 25), colour);
        painter.setPen(Grey);
        painter.setFont(ReportFont(Verdana, 12, true));
        painter.drawText(QRect(left + 320, top, 137, 17), Qt::AlignLeft | Qt::AlignTop, m_report.codes[k]);
        painter.drawText(QRect(left + 320, top + 23, 137, 52), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
                         m_report.names[k]);
    }

    // The footer's right half sits a little further right than the card above it.
    const bool right = dx != 0;
    // The left card's note starts 8 pixels in from its card (48 + 8 = 56); the right card's starts
    // 16 in (552 against 536). Any non-zero dx picks the right-hand set.
    const int noteLeft = BandLeft + (right ? 504 : 8);
    const int memoLeft = BandLeft + (right ? 552 : 56);
    const int lineLeft = BandLeft + (right ? 497 : 1);
    painter.setPen(Qt::black);
    painter.setFont(ReportFont(Verdana, 11, true));
    painter.drawText(QRect(noteLeft, FooterTop + 3, 48, 16), Qt::AlignLeft | Qt::AlignTop, QStringLiteral("Note:"));
    painter.setPen(Grey);
    painter.setFont(ReportFont(Verdana, 11));
    painter.drawText(QRect(memoLeft, FooterTop + 3, 409, 48), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
                     QStringLiteral("Computer monitors and printers exhibit a wide range of color variability. Please "
                                    "refer to your specified colors \"color chip\", or view a product sample prior to "
                                    "purchase."));
    // The rule is 471 pixels long, 5 pixels above the footer text.
    painter.drawLine(lineLeft, FooterTop - 5, lineLeft + 471, FooterTop - 5);
}

void TChipReportRenderer::paintPage(QPainter &painter) const
{
    paintCard(painter, 0);
    paintCard(painter, CardOffset);
}

void TChipReportRenderer::paint(QPagedPaintDevice &device) const
{
    PaintReportPages(device, QPageLayout::Landscape, QSize(PageWidth, PageHeight), 1,
                     [this](QPainter &painter, int) { paintPage(painter); });
}
