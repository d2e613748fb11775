/*
 * Splits the report's rows into pages and places the notes block after the last row.
 */
#include "ReportLayout.h"

namespace ReportLayout {

std::vector<TReportPage> paginate(int rows)
{
    std::vector<TReportPage> pages;
    TReportPage page;
    int cursor = RowTop;
    for (int row = 0; row < rows;) {
        // A row fits while more than 41 pixels remain above the footer at 898; otherwise the page
        // is closed and the same row is tried again on a new page.
        if (FooterTop - cursor > RowHeight) {
            ++page.rowCount;
            cursor += RowHeight;
            ++row;
        } else {
            pages.push_back(page);
            page = TReportPage{row, 0, TitleTop, false, 0};
            cursor = TitleTop;
        }
    }
    cursor += RowHeight / 2;
    // With zero rows the cursor ends at 522, and 522 + 194 stays above 898, so a single page holds
    // just the notes.
    if (cursor + NotesHeadHeight + NotesHeight > FooterTop) {
        pages.push_back(page);
        page = TReportPage{rows, 0, TitleTop, false, 0};
        cursor = NotesPageTop;
    }
    page.hasNotes = true;
    page.notesTop = cursor;
    pages.push_back(page);
    return pages;
}

} // namespace ReportLayout
