// Number texts of the playback program's reports: a value right-aligned in a 10-character field
// with a given number of decimals (exponent form when it does not fit) followed by one blank,
// the same trimmed, and the "% 11.4E" exponent form of the exported columns.
#pragma once

#include <string>

namespace kx::pb {

// `width` + 1 characters: a fixed-point number with `decimals` decimals right-aligned in `width`
// characters and a blank (a positive number may fill all width + 1), or FormatExponent when it
// does not fit or `decimals` is not below `width`.
std::string FormatNumber(int decimals, double value, int width);
// "% *.*E" with `width` - 7 decimals and a two-digit exponent, then a blank (three-digit
// exponents take the blank's place); an exponent of -100 or below shows as zero.
std::string FormatExponent(double value, int width);
// FormatNumber with width 10: eleven characters.
std::string FormatValue(int decimals, double value);
// FormatValue without leading and trailing blanks.
std::string FormatTrimmedNumber(int decimals, double value);
// "% 11.4E" with a two-digit exponent; an exponent of -100 or below is written " 0.0000E+00".
// `lowerCase` writes a lower-case e.
std::string FormatExponential(double value, bool lowerCase);

}  // namespace kx::pb
