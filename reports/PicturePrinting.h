#pragma once

#include "PrintOptions.h"

#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>

namespace Utils {

// The options of the last print-options dialog; both false at start.
extern TPrintOptions PrintOptions;

// Where a picture lands on a page, in device pixels: fitted keeping its aspect ratio, or
// at one device pixel per picture pixel (cut by the page edge), at the top left corner
// or centred. Empty for an empty picture or page.
QRect PrintTargetRect(QSize picture, QSize page, const TPrintOptions &options);

// Prints the picture on the current printer as one job named by the title. A printing
// error aborts the job and is passed on; an empty picture prints nothing.
void PrintGraphic(const QString &title, const QImage &picture, const TPrintOptions &options);

// Prints the photo-matching JPEG file at `path` (title and options are not used); true
// when the job was sent. Failures show their message and answer false.
bool PrintPIMImage(const QString &title, const QString &path, const TPrintOptions &options);

// Whether the file carries photo-matching print hints; false, without a message, when
// the photo-matching library is not there.
bool IsPIMImage(const QString &path);

} // namespace Utils
