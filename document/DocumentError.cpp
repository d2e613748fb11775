#include "DocumentError.h"

namespace tw::document {

void throwInvalidFormat()
{
    throw EQORImageError(QString::fromLatin1(kInvalidQORFormat));
}

void throwReadError()
{
    throw EQORImageError(QString::fromLatin1(kStreamReadError));
}

} // namespace tw::document
