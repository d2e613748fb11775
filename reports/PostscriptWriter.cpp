/*
 * Turns the scheme report into PostScript text, page by page. BuildPages makes a writer, and
 * PrintReportPostscript lays out the header picture, swatches, scheme picture, title, caption
 * band, rows, notes and footers in that order. Layout coordinates are pixels with y running down;
 * scaled and bottom turn them into points with y running up, through the factor s fixed at
 * construction. Every object is appended to PostscriptLines, the page in progress.
 * PostscriptNewPage closes that page with a footer and showpage, moves it into m_pages and opens
 * the next one with the font header.
 */
#include "PostscriptWriter.h"

#include "ColorManager.h"
#include "ReportLayout.h"

#include <cmath>

using namespace ReportLayout;

namespace {

constexpr const char *TimesRoman = "Times-Roman";
constexpr const char *HelveticaBold = "Helvetica-Bold";
// The cut width of the notes and of the footer's fixed texts, in characters.
constexpr int NotesWrapWidth = 120;
constexpr int FooterWrapWidth = 92;

// Advance widths of Times-Roman in thousandths of the font size, by code of the
// ISO Latin-1 encoding the page header gives the font (the printer's metrics; codes
// without a glyph as the interpreter measures them).
constexpr short TimesRomanWidths[256] = {
    250, 250, 250, 250, 250, 250, 250, 250, 250, 250, 250, 250, 250, 250, 250, 250,
    250, 250, 250, 250, 250, 250, 250, 250, 250, 250, 250, 250, 250, 250, 250, 250,
    250, 333, 408, 500, 500, 833, 778, 333, 333, 333, 500, 564, 250, 564, 250, 278,
    500, 500, 500, 500, 500, 500, 500, 500, 500, 500, 278, 278, 564, 564, 564, 444,
    921, 722, 667, 667, 722, 611, 556, 722, 722, 333, 389, 722, 611, 889, 722, 722,
    556, 722, 667, 556, 611, 722, 722, 944, 722, 722, 611, 333, 278, 333, 469, 500,
    333, 444, 500, 444, 500, 444, 333, 500, 500, 278, 278, 500, 278, 778, 500, 500,
    500, 500, 333, 389, 278, 500, 500, 722, 500, 500, 444, 480, 200, 480, 541, 250,
    250, 250, 250, 250, 250, 250, 250, 250, 250, 250, 250, 250, 250, 250, 250, 250,
    278, 333, 333, 333, 333, 333, 333, 333, 333, 250, 333, 333, 250, 333, 333, 333,
    250, 333, 500, 500, 500, 500, 200, 500, 333, 760, 276, 500, 564, 333, 760, 333,
    400, 564, 300, 300, 333, 500, 453, 250, 333, 300, 310, 500, 750, 750, 750, 444,
    722, 722, 722, 722, 722, 722, 889, 667, 611, 611, 611, 611, 333, 333, 333, 333,
    722, 722, 722, 722, 722, 722, 722, 564, 722, 722, 722, 722, 722, 722, 556, 500,
    444, 444, 444, 444, 444, 444, 667, 444, 444, 444, 444, 444, 278, 278, 278, 278,
    500, 500, 500, 500, 500, 500, 500, 564, 500, 500, 500, 500, 500, 500, 500, 500,
};

// Blank or control means any code up to and including the space, so U+00A0 and other Unicode
// blanks stay.
bool isTrimmed(QChar c)
{
    return c.unicode() <= u' ';
}

// Drops blanks and control characters at both ends.
QString trimmed(const QString &text)
{
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && isTrimmed(text.at(first)))
        ++first;
    while (last > first && isTrimmed(text.at(last - 1)))
        --last;
    return text.mid(first, last - first);
}

} // namespace

// s maps the layout's PageHeight onto 792 points; it is stored as a float and widened to double in
// each product.
TPostscriptWriter::TPostscriptWriter(const TSchemeReportContent &report)
    : m_report(report)
    , s(float(792) / float(PageHeight))
{
}

// The writer holds a reference to report, so it lives only for this call, and its finished pages
// are moved out.
std::vector<QStringList> TPostscriptWriter::BuildPages(const TSchemeReportContent &report)
{
    TPostscriptWriter writer(report);
    writer.PrintReportPostscript();
    return std::move(writer.m_pages);
}

// For example, 0.5 gives "0.5" and 1.0 / 3 gives "0.333333333333333".
QString TPostscriptWriter::number(double value)
{
    return QString::number(value, 'g', 15);
}

// Truncates toward zero instead of rounding: with s = 0.5, 7 becomes 3 and -7 becomes -3.
int TPostscriptWriter::scaled(double v) const
{
    return int(std::trunc(v * double(s)));
}

// PostScript's origin is the lower left, with y running up. A box with top 100 and height 50 has
// its lower edge at PageHeight - 150 before scaling.
int TPostscriptWriter::bottom(int top, int height) const
{
    return scaled(PageHeight - top - height);
}

// For example, "(a)" becomes "\(a\)", a tab becomes "\011", é (233) becomes "\351", and any
// character above 255 becomes a single "?".
QString TPostscriptWriter::EscapePostscriptText(const QString &text)
{
    QString out;
    out.reserve(text.size() + 8);
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == u'\\' || u == u'(' || u == u')') {
            out += u'\\';
            out += c;
        } else if (u < 32 || (u >= 127 && u <= 255)) {
            out += QStringLiteral("\\%1").arg(int(u), 3, 8, QLatin1Char('0'));
        } else if (u > 255) {
            out += u'?';
        } else {
            out += c;
        }
    }
    return out;
}

double TPostscriptWriter::TextWidth(const QString &text, int fontSize)
{
    // Sums the per-character thousandths and scales only once, so rounding happens at the end:
    // 2500 thousandths at 10 points give 25 points. A character beyond Latin-1 is measured as "?",
    // which is how EscapePostscriptText prints it.
    int thousandths = 0;
    for (const QChar c : text)
        thousandths += TimesRomanWidths[c.unicode() > 255 ? u'?' : c.unicode()];
    return thousandths * fontSize / 1000.0;
}

QString TPostscriptWriter::FitToWidth(const QString &text, int fontSize, int width)
{
    if (TextWidth(text, fontSize) <= width)
        return text;
    // Latin-1 has no ellipsis glyph: three points stand for it.
    const QString dots = QStringLiteral("...");
    // Drops one character at a time from the end until that start plus "..." fits. The start is
    // trimmed with QString::trimmed before the dots are added, which can only make it narrower.
    QString shortened = text;
    while (!shortened.isEmpty() && TextWidth(shortened + dots, fontSize) > width)
        shortened.chop(1);
    shortened = shortened.trimmed() + dots;
    // When not even "..." fits on its own, the answer is empty and the column shows nothing.
    return TextWidth(shortened, fontSize) <= width ? shortened : QString();
}

QString TPostscriptWriter::NextWrappedLine(QString &text, int width)
{
    const qsizetype feed = text.indexOf(u'\n');
    // Positions below count from 1, as the cut rule is stated.
    const qsizetype p = feed + 1;
    // A line feed is cut at only when it lies before the width; p is always positive here.
    // Example: "ab\ncd" with width 10 gives p = 3, the line "ab" and the rest "cd", because
    // trimming removes the feed left at the start of the rest.
    if (feed >= 0 && p > 0 && p < width) {
        const QString line = trimmed(text.left(p));
        text = trimmed(text.mid(p - 1));
        return line;
    }
    // Example: "abc def ghi" with width 6. The first six characters "abc de" have their last blank
    // at 3, so the line is "abc" and the rest is "def ghi".
    if (text.size() > width) {
        const qsizetype blank = text.left(width).lastIndexOf(u' ');
        // One word longer than the line is cut at the width, so the text always shrinks.
        const QString line = trimmed(text.left(blank >= 0 ? blank + 1 : width));
        text = trimmed(text.mid(blank >= 0 ? blank : width));
        return line;
    }
    // Short enough: the whole rest is one line and text ends up empty, which stops the callers'
    // loops.
    const QString line = text;
    text.clear();
    return line;
}

TPostscriptWriter::TFit TPostscriptWriter::FitImageInBox(int x, int y, int w, int h, QSize picture)
{
    const int bw = picture.width();
    const int bh = picture.height();
    int fw = w;
    int fh = h;
    // A picture with no width or height takes the whole box unchanged.
    if (bw <= 0 || bh <= 0)
        return {x, y, w, h};
    const float k2 = float(h) / float(bh);
    // Landscape or square: scaled to the box width, or to the box height when that width leaves it
    // too tall. 400 x 100 into 200 x 100 gives k = 0.5 and height 50, placed 25 lower. 400 x 300
    // gives 150, which is not below 100, so the width is trunc(400 * 100 / 300) = 133 and the
    // picture moves right by 33.
    if (bw >= bh) {
        const float k = float(w) / float(bw);
        if (double(h) > double(bh) * double(k)) {
            fh = int(std::trunc(double(bh) * double(k)));
        } else {
            fw = int(std::trunc(double(bw) * double(k2)));
        }
    } else {
        // Portrait: always scaled to the box height; 100 x 400 into 200 x 100 gives width 25,
        // moved right by 87.
        fw = int(std::trunc(double(bw) * double(k2)));
    }
    // Centred horizontally when the width came out smaller, else vertically, with an offset of 0
    // when the height fills the box too.
    if (fw < w)
        return {x + (w - fw) / 2, y, fw, fh};
    return {x, y + (h - fh) / 2, fw, fh};
}

// Written at the start of every page, because each page goes out as a print job of its own.
void TPostscriptWriter::WritePageHeader()
{
    // Only "%!" at the very start marks a job as PostScript.
    PostscriptLines << QStringLiteral("%!PS-Adobe-2.0 EPSF-1.2 ");
    // Both fonts re-encoded under their own names, so that Latin-1 letters print.
    for (const char *font : {TimesRoman, HelveticaBold}) {
        // The copy leaves out FID, which definefont gives the new font itself. Defining it under
        // the same name makes every later findfont in WriteFont return the re-encoded font.
        PostscriptLines << QStringLiteral("/%1 findfont dup length dict begin {1 index /FID ne {def} {pop pop} ifelse} "
                                          "forall /Encoding ISOLatin1Encoding def currentdict end /%1 exch definefont pop")
                               .arg(QLatin1String(font));
    }
}

// The font stays current until the next call; each text uses whatever font was set last.
void TPostscriptWriter::WriteFont(const char *font, int size)
{
    PostscriptLines << QStringLiteral("/%1 findfont %2 scalefont setfont").arg(QLatin1String(font)).arg(size);
}

// Black is set before every text because swatch and band fills leave another colour current. 0 0 0
// is black both in DeviceRGB and in the CIE space, where it means XYZ zero.
void TPostscriptWriter::WritePostscriptText(int x, int y, const QString &text)
{
    PostscriptLines << QStringLiteral("0 0 0 setcolor");
    PostscriptLines << QStringLiteral("%1 %2 moveto").arg(x).arg(y);
    PostscriptLines << QStringLiteral("(%1) show").arg(EscapePostscriptText(text));
}

// The pixels follow colorimage directly as hex lines. Its procedure reads one row of 3 * pw bytes
// per call from the job itself, so each line must hold exactly 6 * pw digits.
void TPostscriptWriter::WritePostscriptImage(const QString &name, int x, int y, int w, int h, const QImage &bitmap)
{
    // The conversion gives one 32-bit value per pixel, read with qRed, qGreen and qBlue; any alpha
    // is dropped.
    const QImage rgb = bitmap.convertToFormat(QImage::Format_RGB32);
    const int pw = rgb.width();
    const int ph = rgb.height();
    PostscriptLines << QStringLiteral("/%1 %2 string def").arg(name).arg(3 * pw);
    // The translate and scale make the unit square the target box. The matrix [pw 0 0 -ph 0 ph]
    // puts the image's first row at the top, since Qt's rows run downward. Both stay in force
    // until WriteTranslateScale undoes them.
    PostscriptLines << QStringLiteral("%1 %2  translate").arg(x).arg(y);
    PostscriptLines << QStringLiteral("%1 %2  scale").arg(w).arg(h);
    PostscriptLines << QStringLiteral("%1 %2  8 [%1 0 0 -%2 0 %2]").arg(pw).arg(ph);
    PostscriptLines << QStringLiteral("{currentfile %1 readhexstring pop}").arg(name);
    PostscriptLines << QStringLiteral("false 3 colorimage");
    static constexpr char hex[] = "0123456789ABCDEF";
    QByteArray line(6 * pw, Qt::Uninitialized);
    for (int row = 0; row < ph; ++row) {
        const auto *pixel = reinterpret_cast<const QRgb *>(rgb.constScanLine(row));
        char *out = line.data();
        for (int col = 0; col < pw; ++col) {
            const QRgb p = pixel[col];
            // Each channel becomes two upper-case hex digits, high nibble first: 200 gives "C8".
            for (const int channel : {qRed(p), qGreen(p), qBlue(p)}) {
                *out++ = hex[channel >> 4];
                *out++ = hex[channel & 15];
            }
        }
        PostscriptLines << QString::fromLatin1(line);
    }
}

void TPostscriptWriter::WriteTranslateScale(int x, int y, int w, int h)
{
    // Undoes WritePostscriptImage's translate x y and scale w h in reverse order, so later
    // coordinates are page points again.
    PostscriptLines << number(1.0 / w) + u' ' + number(1.0 / h) + QStringLiteral(" scale");
    PostscriptLines << number(-double(x)) + u' ' + number(-double(y)) + QStringLiteral(" translate");
}

void TPostscriptWriter::WriteCIESpace()
{
    // With no decode or matrix given, the three components are taken as X, Y and Z as they are.
    // The ranges end at the white point.
    PostscriptLines << QStringLiteral("[/CIEBasedABC << /RangeABC [0 0.9490 0 1 0 1.0798]")
                    << QStringLiteral("/RangeLMN [0 0.9490 0 1 0 1.0798]")
                    << QStringLiteral("/WhitePoint [0.9490 1 1.0798]") << QStringLiteral(">>] setcolorspace ");
}

void TPostscriptWriter::WriteSwatchCIE(int x, int y, const QString &code, int w, int h)
{
    double X = 0;
    double Y = 0;
    double Z = 0;
    TColorManager::QORtoXYZ(code, X, Y, Z);
    WriteCIESpace();
    // The XYZ values are divided by 100 before setcolor to meet the ranges set by WriteCIESpace.
    PostscriptLines << number(X / 100) + u' ' + number(Y / 100) + u' ' + number(Z / 100) + QStringLiteral(" setcolor");
    PostscriptLines << QStringLiteral("%1 %2 %3 %4 rectfill").arg(x).arg(y).arg(w).arg(h);
}

void TPostscriptWriter::WritePostscriptBox(int x, int y, int w, int h)
{
    // Here y is the top edge: the path runs right along it and then down by h. The swatch frame
    // instead goes up from its lower edge.
    PostscriptLines << QStringLiteral("newpath ") << QStringLiteral("%1 %2 moveto").arg(x).arg(y)
                    << QStringLiteral("%1 %2 lineto").arg(x + w).arg(y)
                    << QStringLiteral("%1 %2 lineto").arg(x + w).arg(y - h)
                    << QStringLiteral("%1 %2 lineto").arg(x).arg(y - h) << QStringLiteral("closepath")
                    << QStringLiteral("stroke");
}

void TPostscriptWriter::WriteSchemeSwatches()
{
    const int x = scaled(BandLeft + SwatchFrame.left());
    const int y = bottom(DetailTop + SwatchFrame.top(), SwatchFrame.height());
    const int w = scaled(SwatchFrame.width());
    const int h = scaled(SwatchFrame.height());
    // The frame is stroked in black DeviceRGB first. The CIE space is then set once for all four
    // swatches, so each one needs only setcolor and rectfill.
    PostscriptLines << QStringLiteral("[/DeviceRGB] setcolorspace") << QStringLiteral("0 0 0 setcolor")
                    << QStringLiteral("newpath ") << QStringLiteral("%1 %2 moveto").arg(x).arg(y)
                    << QStringLiteral("%1 %2 lineto").arg(x + w).arg(y)
                    << QStringLiteral("%1 %2 lineto").arg(x + w).arg(y + h)
                    << QStringLiteral("%1 %2 lineto").arg(x).arg(y + h) << QStringLiteral("closepath")
                    << QStringLiteral("stroke");
    WriteCIESpace();
    for (int k = 0; k < 4; ++k) {
        const QString &code = m_report.swatchCodes[size_t(k)];
        // An empty code leaves its swatch unpainted.
        if (code.isEmpty())
            continue;
        double X = 0;
        double Y = 0;
        double Z = 0;
        TColorManager::QORtoXYZ(code, X, Y, Z);
        const QRect box = Swatches[k];
        PostscriptLines << number(X / 100) + u' ' + number(Y / 100) + u' ' + number(Z / 100)
                + QStringLiteral(" setcolor");
        PostscriptLines << QStringLiteral("%1 %2 %3 %4 rectfill")
                               .arg(scaled(BandLeft + box.left()))
                               .arg(bottom(DetailTop + box.top(), box.height()))
                               .arg(scaled(box.width()))
                               .arg(scaled(box.height()));
    }
}

void TPostscriptWriter::WriteReportRow(const TSchemeReportRow &row, int y)
{
    // y is the baseline of the row's texts, and the swatch rectangle starts 3 points below it.
    // Columns sit at the lefts of their captions: 0 area, 1 swatch, 2 code, 3 quantity, 4 original
    // name.
    const int rx = scaled(BandLeft);
    const auto column = [&](int k) { return rx + scaled(CaptionLeft[k]); };
    // Each text shortened to its column's box, as the painted report clips it: a long
    // name ran under the swatch, a long quantity into the colour information.
    const auto text = [&](int k, const QString &value) {
        WritePostscriptText(column(k), y, FitToWidth(value, FooterFontSize, scaled(RowTexts[k].width())));
    };
    text(0, row.area);
    const QRect swatch = RowTexts[1];
    WriteSwatchCIE(column(1), y - 3, row.qor, scaled(swatch.width()), scaled(swatch.height()));
    text(2, row.qor);
    text(3, row.quantity);
    text(4, row.originalName);
}

void TPostscriptWriter::WriteNotesPage(int cursor)
{
    // cursor is the layout y where the notes block starts, so the grey head band, the label and
    // the memo all move down with it.
    const QString grey = number(HeadGrey / 255.0);
    PostscriptLines << QStringLiteral("[/DeviceRGB] setcolorspace");
    PostscriptLines << grey + u' ' + grey + u' ' + grey + QStringLiteral(" setcolor");
    PostscriptLines << QStringLiteral("%1 %2 %3 %4 rectfill")
                           .arg(scaled(BandLeft))
                           .arg(scaled(PageHeight - NotesHeadHeight - cursor))
                           .arg(scaled(BandWidth))
                           .arg(scaled(NotesHeadHeight));

    WriteFont(HelveticaBold, NotesLabelFontSize - 2);
    const int yl = scaled(PageHeight - NotesLabelPixels - NotesLabelTop - cursor);
    WritePostscriptText(scaled(BandLeft + NotesLabelLeft), yl, QStringLiteral("Notes:"));

    const int mx = scaled(BandLeft + NotesMemo.left());
    const int my = int(std::trunc(yl - NotesMemo.top() * double(s)));
    WriteFont(TimesRoman, NotesMemoFontSize);
    // Wrapped before escaping, so that a cut never splits an escape.
    QString rest = m_report.notes;
    // At most NotesMemoLines lines are written and the rest of the notes is dropped. The first
    // line starts 20 points under my, each next one NotesMemoPixels (scaled) lower, all indented
    // by the font size.
    for (int i = 0; !rest.isEmpty(); ++i) {
        const QString line = NextWrappedLine(rest, NotesWrapWidth);
        if (i >= NotesMemoLines)
            break;
        WritePostscriptText(mx + NotesMemoFontSize,
                            int(std::trunc((my - 20) - i * NotesMemoPixels * double(s))), line);
    }
    // The memo frame is drawn downward from its top edge, as WritePostscriptBox expects.
    WritePostscriptBox(mx, my - NotesMemo.top(), scaled(NotesMemo.width()), scaled(NotesMemo.height()));
}

void TPostscriptWriter::WriteWrappedFooterText(const QString &text, int x, int y)
{
    QString rest = text;
    // At most three lines, each FooterFontSize points under the one before. The first two are
    // written even when empty; the third only when text is left for it. Anything beyond three
    // lines is dropped.
    for (int piece = 0; piece < 3; ++piece) {
        const QString line = NextWrappedLine(rest, FooterWrapWidth);
        if (piece == 2 && line.isEmpty())
            break;
        WritePostscriptText(x, y - piece * FooterFontSize, line);
    }
}

void TPostscriptWriter::WritePageFooter()
{
    // Two captioned blocks, each a bold caption with its wrapped fixed text on the same baseline,
    // followed by the report date. Heights count from FooterHeight, so the footer sits at the same
    // place on every page.
    const int bx = scaled(BandLeft + PurchaseLabel.left());
    WriteFont(HelveticaBold, FooterFontSize);
    const int yp = scaled(FooterHeight - PurchaseLabel.top());
    WritePostscriptText(bx, yp, QString::fromLatin1(PurchaseCaption));
    WriteFont(TimesRoman, FooterFontSize);
    WriteWrappedFooterText(QString::fromLatin1(PurchaseText), int(std::trunc(bx + PurchaseMemo.left() * double(s))), yp);

    WriteFont(HelveticaBold, FooterFontSize);
    const int yn = scaled(FooterHeight - NoteLabel.top());
    WritePostscriptText(bx, yn, QString::fromLatin1(NoteCaption));
    WriteFont(TimesRoman, FooterFontSize);
    WriteWrappedFooterText(QString::fromLatin1(NoteText), int(std::trunc(bx + NoteMemo.left() * double(s))), yn);

    WritePostscriptText(scaled(BandLeft + DateText.left()), scaled(FooterHeight - DateText.top()), m_report.date);
}

void TPostscriptWriter::PostscriptNewPage()
{
    // The order matters: the footer belongs to the page being closed and showpage ends it. The
    // header written right after starts the next page, so every page in m_pages begins with the
    // font definitions.
    WritePageFooter();
    PostscriptLines << QStringLiteral("showpage ");
    m_pages.push_back(PostscriptLines);
    PostscriptLines.clear();
    WritePageHeader();
}

void TPostscriptWriter::PrintReportPostscript()
{
    WritePageHeader();

    // A null picture is skipped whole, so no translate and scale pair is written for it either.
    if (!m_report.headerPicture.isNull()) {
        const int x = scaled(BandLeft);
        const int y = bottom(TitleTop, TitleHeight);
        const int w = scaled(BandWidth);
        const int h = scaled(TitleHeight);
        WritePostscriptImage(QStringLiteral("pix1"), x, y, w, h, m_report.headerPicture);
        WriteTranslateScale(x, y, w, h);
    }

    WriteSchemeSwatches();

    if (!m_report.schemePicture.isNull()) {
        const TFit fit = FitImageInBox(scaled(BandLeft + SchemePicture.left()),
                                       bottom(DetailTop + SchemePicture.top(), SchemePicture.height()),
                                       scaled(SchemePicture.width()), scaled(SchemePicture.height()),
                                       m_report.schemePicture.size());
        WritePostscriptImage(QStringLiteral("pix2"), fit.x, fit.y, fit.w, fit.h, m_report.schemePicture);
        WriteTranslateScale(fit.x, fit.y, fit.w, fit.h);
    }

    // The title is centred by estimate: each character as wide as the font's size.
    constexpr int titleSize = 11;
    WriteFont(TimesRoman, titleSize);
    // Example: a 10-character title counts as 110 pixels wide and starts (FileNameText.width() -
    // 110) / 2 into its box; a wider title starts left of the box.
    const int titleWidth = int(m_report.title.size()) * titleSize;
    WritePostscriptText(scaled(BandLeft + FileNameText.left() + (FileNameText.width() - titleWidth) / 2),
                        scaled(PageHeight - FileNameFontSize - DetailTop - FileNameText.top()), m_report.title);

    // Caption band: a grey DeviceRGB fill, then the five captions in bold, two sizes below
    // CaptionFontSize.
    const QString grey = number(HeadGrey / 255.0);
    PostscriptLines << QStringLiteral("[/DeviceRGB] setcolorspace");
    PostscriptLines << grey + u' ' + grey + u' ' + grey + QStringLiteral(" setcolor");
    PostscriptLines << QStringLiteral("%1 %2 %3 %4 rectfill")
                           .arg(scaled(BandLeft))
                           .arg(bottom(HeadTop, HeadHeight))
                           .arg(scaled(BandWidth))
                           .arg(scaled(HeadHeight));
    WriteFont(HelveticaBold, CaptionFontSize - 2);
    const int captionY = scaled(PageHeight - HeadTop - CaptionTop - CaptionPixels);
    for (int k = 0; k < 5; ++k)
        WritePostscriptText(scaled(BandLeft) + scaled(CaptionLeft[k]), captionY, QString::fromLatin1(Captions[k]));

    // The first page's rows go on the page already open; each later page is opened by
    // PostscriptNewPage, which puts the footer on the one before. Rows on later pages start below
    // TitleTop instead of RowTop.
    const auto pages = paginate(int(m_report.rows.size()));
    for (size_t p = 0; p < pages.size(); ++p) {
        const TReportPage &page = pages[p];
        int y = 0;
        if (p == 0) {
            WriteFont(TimesRoman, FooterFontSize);
            y = scaled(PageHeight - RowTop - RowHeight);
            // On the first page, the first baseline is raised by FooterFontSize + 2 points above
            // the bottom of the row box.
            y = int(std::trunc((FooterFontSize + 2) * double(s) + y));
        } else if (page.rowCount > 0) {
            PostscriptNewPage();
            y = scaled(PageHeight - TitleTop - RowHeight);
            WriteFont(TimesRoman, FooterFontSize);
        } else {
            // A page without rows is still opened, and its notes, if any, go on it.
            PostscriptNewPage();
            WriteFont(TimesRoman, 11);
        }
        for (int r = page.firstRow; r < page.firstRow + page.rowCount; ++r) {
            WriteReportRow(m_report.rows[size_t(r)], y);
            // Each row is RowHeight lower, and the result is truncated after every step, so each
            // row can drift by less than a point.
            y = int(std::trunc(y - RowHeight * double(s)));
        }
        if (page.hasNotes)
            WriteNotesPage(page.notesTop);
    }
    // Closes the last page with its footer; the header this writes for a next page stays in
    // PostscriptLines and is not part of the pages.
    PostscriptNewPage();
}
