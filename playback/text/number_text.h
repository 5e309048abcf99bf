// Number texts of the playback program's reports and exports: a value right-aligned in a
// 10-character field with a given number of decimals (exponent form when it does not fit)
// followed by one blank, the same trimmed, and the "% 11.4E" exponent form of exported columns,
// whose exponent is written here digit by digit (two digits below 100, three from 100 on).
#pragma once

#include <cstddef>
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

// Longest text AppendExponential writes (a three-digit exponent).
inline constexpr std::size_t kExponentialMaxChars = 12;
// "% 11.4E": a sign or blank, one digit, a point, four digits, E, the exponent's sign and two
// digits (three from 100 on). A value whose exponent is -100 or below is written " 0.0000E+00"
// (its sign is lost). `lowerCase` writes e. Writes at `out` (room for kExponentialMaxChars) and
// returns the length. Infinite and NaN values are written as printf writes them.
std::size_t AppendExponential(char* out, double value, bool lowerCase);
std::string FormatExponential(double value, bool lowerCase);

}  // namespace kx::pb
