#pragma once

#include <QRect>

#include <vector>

// Where the scheme report puts things, in layout pixels of the Letter page (96 per
// inch, 816 x 1056). Band positions are inside the band, whose left edge is at 48.
namespace ReportLayout {

inline constexpr int PageWidth = 816;
inline constexpr int PageHeight = 1056;
inline constexpr int BandLeft = 48;
inline constexpr int BandWidth = 720;

// Title band: the branding report picture.
inline constexpr int TitleTop = 24;
inline constexpr int TitleHeight = 122;
inline constexpr QRect TitlePicture{0, 0, 720, 121};

// Detail band: scheme picture, frame, four swatches and the file name.
inline constexpr int DetailTop = 146;
inline constexpr int DetailHeight = 328;
inline constexpr QRect SchemePicture{22, 8, 355, 290};
inline constexpr QRect SwatchFrame{407, 8, 290, 290};
inline constexpr QRect Swatches[4] = {{415, 16, 161, 201}, {583, 16, 105, 97}, {583, 120, 105, 97}, {416, 224, 272, 66}};
inline constexpr QRect FileNameText{23, 302, 353, 21};
inline constexpr int FileNameFontSize = 10;

// Column heads of the rows.
inline constexpr int HeadTop = 474;
inline constexpr int HeadHeight = 28;
inline constexpr int CaptionTop = 4;
inline constexpr int CaptionPixels = 15;
inline constexpr int CaptionFontSize = 11;
inline constexpr int CaptionLeft[5] = {0, 112, 160, 360, 480};
inline constexpr const char *Captions[5] = {"Area", "Color", "QOR Code", "Quantity", "Color Info"};

// One row.
inline constexpr int RowTop = 502;
inline constexpr int RowHeight = 41;
inline constexpr QRect RowTexts[5] = {{0, 11, 105, 21}, {112, 8, 25, 25}, {160, 11, 193, 21}, {360, 11, 113, 21}, {480, 11, 241, 21}};
inline constexpr int RowPixels = 15;

// Notes: a grey head, then the memo.
inline constexpr int NotesHeadHeight = 28;
inline constexpr int NotesLabelLeft = 24;
inline constexpr int NotesLabelTop = 4;
inline constexpr int NotesLabelPixels = 16;
inline constexpr int NotesLabelFontSize = 12;
inline constexpr int NotesHeight = 166;
inline constexpr QRect NotesMemo{11, 8, 697, 145};
inline constexpr int NotesMemoPixels = 13;
inline constexpr int NotesMemoFontSize = 10;
// Lines of the memo: its height over the line height (font pixels + 2).
inline constexpr int NotesMemoLines = 145 / (NotesMemoPixels + 2);

// Page footer, standing on the bottom of the page.
inline constexpr int FooterHeight = 158;
inline constexpr int FooterTop = PageHeight - FooterHeight;
inline constexpr int FooterFontSize = 10;
inline constexpr int FooterPixels = 13;
inline constexpr QRect PurchaseLabel{8, 18, 150, 16};
inline constexpr QRect PurchaseMemo{160, 19, 552, 45};
inline constexpr QRect NoteLabel{8, 74, 150, 16};
inline constexpr QRect NoteMemo{160, 75, 552, 56};
inline constexpr QRect DateText{8, 132, 200, 16};
inline constexpr QRect PageText{654, 132, 30, 16};
inline constexpr QRect PageNumberText{650, 132, 38, 16};

// The Customize tab's header picture top: where a notes page of its own starts.
inline constexpr int NotesPageTop = 6;

// The grey of the column and notes heads (209, 209, 209).
inline constexpr int HeadGrey = 209;

inline constexpr const char *PurchaseCaption = "Product Purchase: ";
inline constexpr const char *PurchaseText =
    "Use the QOR Code to have your color made at any QOR Affiliated Material Dealer.  Find a QOR Affiliate for "
    "your material by clicking the 'Purchase Materials' button in QOR Huevant's main window.";
inline constexpr const char *NoteCaption = "Please Note: ";
inline constexpr const char *NoteText =
    "Computer monitors and printers exhibit a wide range of color variability. Please refer to your specified "
    "colors \"color chip\", or view a product sample prior to purchase.";

// One page of the report: which rows it holds, from which layout y, and whether the
// notes block is on it (at notesTop).
struct TReportPage
{
    int firstRow = 0;
    int rowCount = 0;
    int rowsTop = RowTop;
    bool hasNotes = false;
    int notesTop = 0;
};

// The one pagination rule of the painted and the PostScript report. Page 1 takes the
// rows while more than a row is left above the footer (9), later pages from the top
// (21). The notes follow half a row below the last row when their head and memo fit
// above the footer, else they start a page of their own near its top.
std::vector<TReportPage> paginate(int rows);

} // namespace ReportLayout
