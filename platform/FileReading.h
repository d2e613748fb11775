#pragma once

#include <QByteArray>

class QIODevice;

namespace tw {

// Reads until the end of `device` or until `limit` bytes, whichever comes first. The
// buffer grows with what the device holds (its size when it has one), never to the
// limit at once: a limit of a gigabyte must not cost a gigabyte for a small file.
// A caller that wants to tell "exactly the bound" from "larger" asks for one byte more.
// Read errors end the reading early; the caller checks the device's error.
QByteArray readUpTo(QIODevice &device, qint64 limit);

} // namespace tw
