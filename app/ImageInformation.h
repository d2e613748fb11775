#pragma once

#include <QDateTime>
#include <QString>

#include <cstdint>

// What the file-information dialog shows of a document.
struct TImageInformation
{
    // The document format version ("1.0", "2.0") or string 1023 "<not available>".
    QString Version;
    QString Author;   // at most 30 characters in the document
    QString Comments; // at most 255 characters in the document
    QDateTime CreationDate;
    std::int32_t Width = 0;  // pixels
    std::int32_t Height = 0; // pixels

    TImageInformation();
    // No version, no author or comments, created today (no time part), no size.
    void Reset();
};
