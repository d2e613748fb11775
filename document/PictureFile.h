#pragma once

#include "SharedBytes.h"

#include <QString>

// Reading a picture or document file into memory, for the main program and the
// thumbnailer alike.
namespace tw::document {

// Larger files are refused before anything is read.
inline constexpr qint64 kMaxPictureFileBytes = qint64(1) << 30;

// The whole file, in memory of its own. Only a regular file is read (a link counts as
// its target): a FIFO, device, socket or folder is refused without waiting on it, and
// never more than `maxBytes` is read, whatever size the file claims. Throws EQORImageError
// "Cannot open file "PATH". REASON"; EAbort when the thread's tw::TStopScope asks to
// stop between two reads.
TSharedBytes readPictureFile(const QString &path, qint64 maxBytes = kMaxPictureFileBytes);

// The first `bytes` of the file (all of it when shorter), with the same checks: the
// part of a file a header or a block names, without reading the rest.
TSharedBytes readPictureFileStart(const QString &path, qint64 bytes);

} // namespace tw::document
