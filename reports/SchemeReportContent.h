#pragma once

#include "Color.h"

#include <QImage>
#include <QString>

#include <array>
#include <vector>

// What one scheme report shows, taken from the report form when it is printed,
// previewed or exported: the painted report and the PostScript writer read the same.
struct TSchemeReportRow
{
    QString area;         // cut to 20 characters
    QString qor;
    QString quantity;     // amount and unit, "1.50 Gallon(s)"
    QString originalName; // cut to 30 characters
    TColor colour;        // the code's screen colour, for the painted report
};

struct TSchemeReportContent
{
    QImage headerPicture; // the branding report picture
    QImage schemePicture; // the photograph, fitted and framed (Customize size)
    QImage paintedSchemePicture; // the same at the painted report's size
    QString title;        // the document's file name without folder
    // The codes of the four scheme swatches; an empty code leaves the paper white.
    std::array<QString, 4> swatchCodes;
    // The painted report's scheme swatches (white where there is none).
    std::array<TColor, 4> swatchColours{TColor(0xFFFFFF), TColor(0xFFFFFF), TColor(0xFFFFFF), TColor(0xFFFFFF)};
    std::vector<TSchemeReportRow> rows;
    QString notes;
    QString date; // the footer's date text
};
