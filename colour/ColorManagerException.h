#pragma once

#include "Exception.h"

#include <QString>

#include <cmath>
#include <initializer_list>

// Every failure of the colour operations. Callers elsewhere catch these as plain
// exceptions and show the message or treat the colour as unknown.
class EColorManagerException : public Exception
{
public:
    using Exception::Exception;
};

// A text that is not a valid QOR Code.
class EInvalidQORCode : public EColorManagerException
{
public:
    using EColorManagerException::EColorManagerException;
};

// An invalid HTML colour text.
class EInvalidColorValue : public EColorManagerException
{
public:
    using EColorManagerException::EColorManagerException;
};

// An attempt to instantiate a class of class operations only.
class EOperationNotSupported : public EColorManagerException
{
public:
    using EColorManagerException::EColorManagerException;
};

// Texts of the colour operations; the translatable ones carry their string-table names.
namespace ColorMessages {
inline constexpr char EX_INVALID_LUV_VALUES[] = "Invalid Luv value(s) L:%f u:%f v:%f";
inline constexpr char EX_INVALID_QOR_12_CODE[] = ": %s is an invalid QOR code";
inline constexpr char EX_INVALID_HTML_STRING[] = "%s is an invalid HTML string.";
inline constexpr char EX_CONSTRUCTOR[] = "Do not create using this constructor.";
inline constexpr char EX_NOT_A_QOR_DIGIT[] = "BitPatternFromQORDigit: Not a valid QOR digit";
inline constexpr char EX_QOR_DIGIT_RANGE[] = "%d is not within the valid range of a QOR digit (0-31)";
inline constexpr char EX_NOT_BINARY[] = "Not a valid binary string";
inline constexpr char EX_BINARY_LENGTH[] = "%s is not a valid binary string - missing %d characters";
inline constexpr char EX_REFUSE_NOT_BINARY[] = "ReFuseString - Not a valid binary string: ";
inline constexpr char EX_HSV_TO_RGB[] = "%s: HSVtoRGB, conversion not possible.";
// What the floating-point unit raises for these operations where it traps.
inline constexpr char EX_INVALID_FP_OPERATION[] = "Invalid floating point operation";
inline constexpr char EX_FP_DIVISION_BY_ZERO[] = "Floating point division by zero";
// NaN, an infinity or a value beyond the integer range where a number is needed.
inline constexpr char EX_NOT_A_COLOR_VALUE[] = "%f is not a valid colour value";
// A system colour while no resolver answers for the desktop's colours.
inline constexpr char EX_NO_SYSTEM_COLOR[] = "System colour %d has no known value";
} // namespace ColorMessages

// A value for "%f": fixed notation, two decimals, '.' whatever the locale.
QString formatColorValue(double value);

// Fills the "%s", "%d" and "%f" of a message in order with texts already formatted.
QString fillMessage(const char *format, std::initializer_list<QString> values = {});

// Raises EColorManagerException for NaN and the infinities, which no conversion may
// turn into an integer or a code. Inline: every conversion checks its inputs.
[[noreturn]] void throwNotAColorValue(double value);

inline void requireFinite(double value)
{
    if (!std::isfinite(value)) [[unlikely]]
        throwNotAColorValue(value);
}

inline void requireFinite(double a, double b, double c)
{
    requireFinite(a);
    requireFinite(b);
    requireFinite(c);
}
