/*
 * Paints the scheme report's pages from a TSchemeReportContent held by reference, so the content
 * must outlive the renderer. paginate, given only the row count, decides each page's first row,
 * row count, row top and whether the notes go there; pageCount and paintPage both recompute it
 * from that count, so they always agree. paintPage paints page 0's bands first, then the page's
 * rows, the notes when the page carries them, and the footer last. paint hands every page to
 * PaintReportPages on a printer or PDF device, and exportPdf renders into memory before writing
 * the file in one step.
 */
#include "SchemeReportRenderer.h"

#include "Exception.h"
#include "ReportFont.h"
#include "ReportLayout.h"
#include "ReportPages.h"
#include "SafeFileWriter.h"

#include <QPagedPaintDevice>
#include <QBuffer>
#include <QFontMetrics>
#include <QPainter>
#include <QPdfWriter>

#include <algorithm>

using namespace ReportLayout;

namespace {

const QString Times = QStringLiteral("Times New Roman");
const QString Arial = QStringLiteral("Arial");
const QColor HeadColour(HeadGrey, HeadGrey, HeadGrey);

// Layout rects are stated relative to their band: a rect at (0, 0) in the detail band lands at
// (BandLeft, DetailTop).
QRect inBand(const QRect &r, int bandTop)
{
    return r.translated(BandLeft, bandTop);
}

// The TColor goes through its QRgb form, so every fill is one solid colour.
void fill(QPainter &painter, const QRect &r, TColor colour)
{
    painter.fillRect(r, QColor::fromRgb(colour.toQRgb()));
}

void greyHead(QPainter &painter, int top, int height)
{
    // save and restore keep the antialiasing, the absent pen and the grey brush local, so text
    // painted afterwards keeps its own black pen.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(HeadColour);
    painter.drawRoundedRect(QRect(BandLeft, top, BandWidth, height), 6, 6);
    painter.restore();
}

} // namespace

TSchemeReportRenderer::TSchemeReportRenderer(const TSchemeReportContent &report)
    : m_report(report)
{
}

int TSchemeReportRenderer::pageCount() const
{
    return int(paginate(int(m_report.rows.size())).size());
}

void TSchemeReportRenderer::paintFirstPageBands(QPainter &painter) const
{
    // A missing header picture leaves the title band empty instead of drawing a null image.
    if (!m_report.headerPicture.isNull())
        painter.drawImage(inBand(TitlePicture, TitleTop), m_report.headerPicture);

    // The painted scheme picture wins over the plain one; with neither, the scheme area stays
    // blank while the swatches are still filled.
    const QImage &scheme
        = m_report.paintedSchemePicture.isNull() ? m_report.schemePicture : m_report.paintedSchemePicture;
    if (!scheme.isNull())
        painter.drawImage(inBand(SchemePicture, DetailTop), scheme);
    for (int k = 0; k < 4; ++k)
        fill(painter, inBand(Swatches[k], DetailTop), m_report.swatchColours[size_t(k)]);
    // A one-pixel pen draws a rect one pixel wider and taller than its size, so adjusted(0, 0, -1,
    // -1) keeps the frame on SwatchFrame's own right and bottom edges.
    painter.setPen(Qt::black);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(inBand(SwatchFrame, DetailTop).adjusted(0, 0, -1, -1));

    painter.setFont(ReportFont(Arial, 13));
    painter.drawText(inBand(FileNameText, DetailTop), Qt::AlignHCenter | Qt::AlignTop, m_report.title);

    greyHead(painter, HeadTop, HeadHeight);
    painter.setPen(Qt::black);
    painter.setFont(ReportFont(Times, CaptionPixels, true));
    for (int k = 0; k < 5; ++k) {
        // Each caption box is 120 pixels wide and 6 pixels taller than the caption font, at its
        // own left offset within the band.
        painter.drawText(QRect(BandLeft + CaptionLeft[k], HeadTop + CaptionTop, 120, CaptionPixels + 6),
                         Qt::AlignLeft | Qt::AlignTop, QString::fromLatin1(Captions[k]));
    }
}

void TSchemeReportRenderer::paintRow(QPainter &painter, const TSchemeReportRow &row, int top) const
{
    // Column 1 carries no text: it is the row's colour, filled; only the original-name column
    // wraps.
    fill(painter, inBand(RowTexts[1], top), row.colour);
    painter.setPen(Qt::black);
    painter.setFont(ReportFont(Times, RowPixels));
    const int flags = Qt::AlignLeft | Qt::AlignTop;
    painter.drawText(inBand(RowTexts[0], top), flags, row.area);
    painter.drawText(inBand(RowTexts[2], top), flags, row.qor);
    painter.drawText(inBand(RowTexts[3], top), flags, row.quantity);
    painter.drawText(inBand(RowTexts[4], top), flags | Qt::TextWordWrap, row.originalName);
}

void TSchemeReportRenderer::paintNotes(QPainter &painter, int top) const
{
    greyHead(painter, top, NotesHeadHeight);
    painter.setPen(Qt::black);
    painter.setFont(ReportFont(Times, NotesLabelPixels, true));
    painter.drawText(QRect(BandLeft + NotesLabelLeft, top + NotesLabelTop, 200, NotesLabelPixels + 6),
                     Qt::AlignLeft | Qt::AlignTop, QStringLiteral("Notes:"));
    painter.setFont(ReportFont(Times, NotesMemoPixels));
    const QRect memo = inBand(NotesMemo, top + NotesHeadHeight);
    painter.save();
    // The clip keeps wrapped notes longer than the memo's height from running into what is painted
    // below.
    painter.setClipRect(memo);
    painter.drawText(memo, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, m_report.notes);
    painter.restore();
}

void TSchemeReportRenderer::paintFooter(QPainter &painter, int page) const
{
    painter.setPen(Qt::black);
    const int flags = Qt::AlignLeft | Qt::AlignTop;
    painter.setFont(ReportFont(Times, 16, true));
    // The label rects get 6 extra pixels at the bottom to fit the bold 16-pixel font.
    painter.drawText(inBand(PurchaseLabel, FooterTop).adjusted(0, 0, 0, 6), flags, QString::fromLatin1(PurchaseCaption));
    painter.drawText(inBand(NoteLabel, FooterTop).adjusted(0, 0, 0, 6), flags, QString::fromLatin1(NoteCaption));
    painter.setFont(ReportFont(Times, FooterPixels));
    painter.drawText(inBand(PurchaseMemo, FooterTop), flags | Qt::TextWordWrap, QString::fromLatin1(PurchaseText));
    painter.drawText(inBand(NoteMemo, FooterTop), flags | Qt::TextWordWrap, QString::fromLatin1(NoteText));
    painter.drawText(inBand(DateText, FooterTop), flags, m_report.date);
    const QRect word = inBand(PageText, FooterTop);
    painter.drawText(word, flags, QStringLiteral("Page"));
    // The number stands right-aligned in its box while it fits beside "Page"; a longer
    // one (10 and up) grows to the right instead of over the word.
    const QFontMetrics metrics = painter.fontMetrics();
    const QString number = QString::number(page + 1);
    const QRect box = inBand(PageNumberText, FooterTop);
    // Worked: if the box's right edge is at 740 and "Page " ends at 726, "3" (8 pixels wide)
    // starts at 732, right-aligned; "123" (24 pixels) would start at 716 and is moved to 726.
    const int left = std::max(box.left() + box.width() - metrics.horizontalAdvance(number),
                              word.left() + metrics.horizontalAdvance(QStringLiteral("Page ")));
    // The rect runs from `left` to the band's right edge, so a number pushed right still has room.
    painter.drawText(QRect(left, box.top(), BandLeft + BandWidth - left, box.height()), flags, number);
}

void TSchemeReportRenderer::paintPage(QPainter &painter, int page) const
{
    const auto pages = paginate(int(m_report.rows.size()));
    // A page outside the pagination paints nothing.
    if (page < 0 || page >= int(pages.size()))
        return;
    const TReportPage &p = pages[size_t(page)];
    if (page == 0)
        paintFirstPageBands(painter);
    for (int r = 0; r < p.rowCount; ++r)
        paintRow(painter, m_report.rows[size_t(p.firstRow + r)], p.rowsTop + r * RowHeight);
    if (p.hasNotes)
        paintNotes(painter, p.notesTop);
    paintFooter(painter, page);
}

void TSchemeReportRenderer::paint(QPagedPaintDevice &device) const
{
    // Portrait, with the window set to the layout size the header gives as 816 x 1056.
    PaintReportPages(device, QPageLayout::Portrait, QSize(PageWidth, PageHeight), pageCount(),
                     [this](QPainter &painter, int page) { paintPage(painter, page); });
}

void TSchemeReportRenderer::exportPdf(const QString &path) const
{
    // Wraps a write failure's reason in a message that names the target path.
    const auto fail = [&](const QString &reason) {
        return Exception(QStringLiteral("The report could not be exported to \"%1\": %2").arg(path, reason));
    };
    // Made in memory and written in one go: the safe writer names the system's reason
    // ("No space left on device") where QSaveFile's commit() says "Unknown error".
    QBuffer pdf;
    pdf.open(QIODevice::WriteOnly);
    {
        // 816 x 1056 layout pixels at 96 dpi is 8.5 x 11 inches; the writer lives in its own scope
        // so its destruction finishes the PDF into the buffer before the bytes are read.
        QPdfWriter writer(&pdf);
        writer.setResolution(96);
        writer.setCreator(QStringLiteral("QOR Huevant"));
        writer.setTitle(m_report.title);
        paint(writer);
    }
    try {
        // Only EFileWriteError is reworded; any other exception passes on unchanged.
        tw::writeFileAtomically(path, pdf.data());
    } catch (const tw::EFileWriteError &e) {
        throw fail(e.reason());
    }
}
