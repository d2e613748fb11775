#pragma once

#include "Exception.h"

// Errors of reading and writing image documents and their pictures.
class EQORImageError : public Exception
{
public:
    using Exception::Exception;
};

// A picture refused for its size before it is decoded: over the pixel limit, or a
// JPEG claiming far more pixels than its bytes can carry.
class EPictureTooLargeError : public EQORImageError
{
public:
    using EQORImageError::EQORImageError;
};

// A picture file that no decoder makes sense of (damaged, or not the format its
// extension names).
class EPictureUnreadableError : public EQORImageError
{
public:
    using EQORImageError::EQORImageError;
};

// A document whose file ends before the parts it announces (cut short, or a count
// damaged).
class EDocumentIncompleteError : public EQORImageError
{
public:
    using EQORImageError::EQORImageError;
};

namespace tw::document {

// The texts the system shows for a bad document or a failed transfer.
inline constexpr char kInvalidQORFormat[] = "The specified file is not a valid QOR format.";
inline constexpr char kIncompleteDocument[] = "The document is incomplete: its file ends before the end of the document.";
inline constexpr char kStreamWriteError[] = "Stream write error";

[[noreturn]] void throwInvalidFormat();
// EDocumentIncompleteError with kIncompleteDocument.
[[noreturn]] void throwReadError();
// The text of EDocumentIncompleteError for the file `path`.
QString incompleteDocumentText(const QString &path);

// Runs `read`, which reads the document of the file `path`: an incomplete document's
// error then names the file.
template<typename Read>
decltype(auto) readNamingFile(const QString &path, Read read)
{
    try {
        return read();
    } catch (const EDocumentIncompleteError &) {
        throw EDocumentIncompleteError(incompleteDocumentText(path));
    }
}
// "The picture is too large to open: W x H pixels."
[[noreturn]] void throwPictureTooLarge(qint64 width, qint64 height);
// A document holding `count` areas, more than `most`.
QString tooManyAreasText(qint64 count, qint64 most);
// A picture that holds `most` areas already.
QString noRoomForAreaText(qint64 most);

} // namespace tw::document
