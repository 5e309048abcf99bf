// Numbers as the device manager's forms and settings files show and read them: the general
// number format (shortest of fixed and exponent form with a number of significant digits), and
// strict conversions of decimal, "$"-prefixed hexadecimal, boolean and floating-point texts
// whose failure carries the message the user sees.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace kx::dm {

// A text that does not hold the expected kind of value; what() is the message for the user.
class ConversionError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// x with at most `digits` significant digits, trailing zeros dropped, in fixed form when the
// decimal exponent lies in -5 .. digits-1, else as mantissa + "E" + exponent ("1.5E15", "1E-6");
// the decimal point is always a period.
std::string GeneralNumberText(double x, int digits);

// Whole-text conversions; leading and trailing blanks are allowed. Decimal: an optional sign and
// digits; hexadecimal: "$" followed by hexadecimal digits (read as an unsigned 32-bit value and
// taken as signed). Out of 32-bit range or malformed: nothing.
std::optional<std::int32_t> ParseInteger(std::string_view text);
// As ParseInteger, throwing ConversionError with the user's message.
std::int32_t IntegerOrThrow(std::string_view text);
// The hexadecimal digits of `text` read through ParseInteger("$" + text).
std::int32_t HexOrThrow(std::string_view text);

// "True"/"False" in any letter case, or an integer (0 false, any other true).
bool BooleanOrThrow(std::string_view text);

// A decimal number with a period as decimal point, the whole text (blanks around allowed).
std::optional<double> ParseNumber(std::string_view text);
double NumberOrThrow(std::string_view text);

// The decimal number at the start of `text` (sign, digits, period, digits, exponent) up to the
// first character that does not belong to it; 0 when none is there.
double LeadingNumber(std::string_view text);

// Upper-case hexadecimal of `value` with at least `width` digits.
std::string HexText(std::uint32_t value, int width);

}  // namespace kx::dm
