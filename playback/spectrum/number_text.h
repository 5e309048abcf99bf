// Number texts of the playback program's reports: a value right-aligned in a 10-character field
// with a given number of decimals (exponent form when it does not fit) followed by one blank,
// the same trimmed, and the "% 11.4E" exponent form of the exported columns.
#pragma once

#include <string>

namespace kx::pb {

// Ten characters, right-aligned, `decimals` decimals (exponent form when the fixed form needs
// more than ten), then one blank: eleven characters.
std::string FormatValue(int decimals, double value);
// FormatValue without leading and trailing blanks.
std::string FormatTrimmedNumber(int decimals, double value);
// "% 11.4E" with a two-digit exponent; an exponent of -100 or below is written " 0.0000E+00".
// `lowerCase` writes a lower-case e.
std::string FormatExponential(double value, bool lowerCase);

}  // namespace kx::pb
