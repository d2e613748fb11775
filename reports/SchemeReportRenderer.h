#pragma once

#include "SchemeReportContent.h"

#include <QString>

class QPagedPaintDevice;
class QPainter;

// Paints the scheme report: page 1 with the title picture, the scheme picture and
// swatches and the column heads, then as many rows as fit; later pages rows from the
// top; the notes where the pagination puts them; the footer (date, "Page n") on every
// page. The painter's window is the Letter page in layout pixels (816 x 1056).
class TSchemeReportRenderer
{
public:
    explicit TSchemeReportRenderer(const TSchemeReportContent &report);

    int pageCount() const;
    // Page `page` (from 0) in layout pixels.
    void paintPage(QPainter &painter, int page) const;
    // Every page on `device` (a printer or a PDF writer), each filling the sheet.
    void paint(QPagedPaintDevice &device) const;

    // Writes the report as PDF through a temporary file renamed over `path` when
    // complete, so an existing file survives a failure; raises with the reason.
    void exportPdf(const QString &path) const;

private:
    void paintFirstPageBands(QPainter &painter) const;
    void paintRow(QPainter &painter, const TSchemeReportRow &row, int top) const;
    void paintNotes(QPainter &painter, int top) const;
    void paintFooter(QPainter &painter, int page) const;

    const TSchemeReportContent &m_report;
};
