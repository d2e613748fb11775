#pragma once

#include "SchemeReportContent.h"

#include <QImage>
#include <QSize>
#include <QStringList>

#include <vector>

// The scheme report as PostScript of our own making: every object at its layout place
// scaled to points, the swatch colours in a CIE-based space from the XYZ values of
// their codes. Pure: builds the pages as lines; sending them is the sink's business.
class TPostscriptWriter
{
public:
    // Builds every page first, so that a code that does not convert (raising the
    // colour hub's exception) sends nothing. One entry per page, one print job each.
    static std::vector<QStringList> BuildPages(const TSchemeReportContent &report);

    // Backslash before "\", "(" and ")"; Latin-1 letters above 127 and control
    // characters as octal escapes, anything beyond Latin-1 as "?": the job stays 7-bit.
    static QString EscapePostscriptText(const QString &text);
    // Cuts the next line of at most `width` characters off `text` and leaves the rest
    // there: at a line feed, else at the last blank, else (one long word) at `width`.
    static QString NextWrappedLine(QString &text, int width);
    // The width in points of a text set in Times-Roman of `fontSize` points.
    static double TextWidth(const QString &text, int fontSize);
    // The text when it fits `width` points, else its longest start that fits with
    // "..." after it.
    static QString FitToWidth(const QString &text, int fontSize, int width);
    // A picture of bw x bh fitted into the box keeping its proportions, centred on the
    // axis with room to spare; answers position and size.
    struct TFit
    {
        int x, y, w, h;
    };
    static TFit FitImageInBox(int x, int y, int w, int h, QSize picture);
    // A real as PostScript reads it: up to 15 significant digits, point as separator.
    static QString number(double value);

private:
    explicit TPostscriptWriter(const TSchemeReportContent &report);

    void PrintReportPostscript();
    void WritePageHeader();
    void WriteFont(const char *font, int size);
    void WritePostscriptText(int x, int y, const QString &text);
    void WritePostscriptImage(const QString &name, int x, int y, int w, int h, const QImage &bitmap);
    void WriteTranslateScale(int x, int y, int w, int h);
    void WriteSchemeSwatches();
    void WriteCIESpace();
    void WriteSwatchCIE(int x, int y, const QString &code, int w, int h);
    void WriteReportRow(const TSchemeReportRow &row, int y);
    void WriteNotesPage(int cursor);
    void WritePostscriptBox(int x, int y, int w, int h);
    void WritePageFooter();
    void WriteWrappedFooterText(const QString &text, int x, int y);
    void PostscriptNewPage();

    // Layout pixels to points: x -> trunc(x * s); a box of top t and height h -> its
    // lower edge trunc((H - t - h) * s).
    int scaled(double v) const;
    int bottom(int top, int height) const;

    const TSchemeReportContent &m_report;
    const float s;
    QStringList PostscriptLines;
    std::vector<QStringList> m_pages;
};
