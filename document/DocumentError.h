#pragma once

#include "Exception.h"

// Errors of reading and writing image documents and their pictures.
class EQORImageError : public Exception
{
public:
    using Exception::Exception;
};

namespace tw::document {

// The texts the system shows for a bad document or a failed transfer.
inline constexpr char kInvalidQORFormat[] = "The specified file is not a valid QOR format.";
inline constexpr char kStreamReadError[] = "Stream read error";
inline constexpr char kStreamWriteError[] = "Stream write error";

[[noreturn]] void throwInvalidFormat();
[[noreturn]] void throwReadError();

} // namespace tw::document
