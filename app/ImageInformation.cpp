/*
 * Gives document information its blank state: version string 1023, empty texts, midnight today,
 * zero size.
 */
#include "ImageInformation.h"

#include "StringTable.h"

TImageInformation::TImageInformation()
{
    Reset();
}

void TImageInformation::Reset()
{
    Version = LoadStr(1023);
    Author.clear();
    Comments.clear();
    CreationDate = QDateTime(QDate::currentDate(), QTime(0, 0));
    Width = 0;
    Height = 0;
}
