// Number texts of the playback program's reports and exports: a value right-aligned in a
// 10-character field with a given number of decimals (exponent form when it does not fit)
// followed by one blank, the same trimmed, and the "% 11.4E" exponent form of exported columns,
// whose exponent is written here digit by digit (two digits below 100, three from 100 on).
#pragma once

#include <cstddef>
#include <string>

namespace kx::pb {

// Ten characters, right-aligned, `decimals` decimals (exponent form when the fixed form needs
// more than ten), then one blank: eleven characters.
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
