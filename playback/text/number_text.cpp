// Fixed and exponent number texts of the playback program's reports and exports.
#include "playback/text/number_text.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace kx::pb {

std::string FormatExponent(double value, int width) {
  char text[64];
  const int decimals = std::max(0, width - 7);
  int n = std::snprintf(text, sizeof text, "% *.*E", width, decimals, value);
  std::string s(text, std::size_t(std::max(n, 0)));
  const auto e = s.find('E');
  // An exponent of -100 or below has no room in the field: such a value shows as zero.
  if (e != std::string::npos && std::atoi(s.c_str() + e + 1) <= -100) {
    s = " 0." + std::string(std::size_t(decimals), '0') + "E+00";
  }
  // Two exponent digits leave the field one character short: a blank ends it.
  if (e != std::string::npos && s.size() - e - 2 == 2) s += ' ';
  return s;
}

std::string FormatNumber(int decimals, double value, int width) {
  if (decimals < 0) decimals = 0;
  if (decimals >= width || !std::isfinite(value)) return FormatExponent(value, width);
  char text[400];
  const int n = std::snprintf(text, sizeof text, "%.*f", decimals, value);
  if (n < 0 || n >= int(sizeof text)) return FormatExponent(value, width);
  const std::string fixed(text, std::size_t(n));
  // Positive numbers may take the trailing blank's place; negative ones keep it for the sign.
  if (n <= width) return std::string(std::size_t(width - n), ' ') + fixed + " ";
  if (n == width + 1 && fixed[0] != '-') return fixed;
  return FormatExponent(value, width);
}

std::string FormatValue(int decimals, double value) { return FormatNumber(decimals, value, 10); }

std::string FormatTrimmedNumber(int decimals, double value) {
  const std::string s = FormatValue(decimals, value);
  const auto first = s.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  const auto last = s.find_last_not_of(' ');
  return s.substr(first, last - first + 1);
}

std::size_t AppendExponential(char* out, double value, bool lowerCase) {
  const char letter = lowerCase ? 'e' : 'E';
  if (!std::isfinite(value)) {
    char text[32];
    const int n = std::snprintf(text, sizeof text, lowerCase ? "% 11.4e" : "% 11.4E", value);
    const std::size_t len = std::min<std::size_t>(std::size_t(n), kExponentialMaxChars);
    std::memcpy(out, text, len);
    return len;
  }
  // The mantissa's five digits correctly rounded, with the exponent of the rounded value.
  char digits[32];
  const auto r = std::to_chars(digits, digits + sizeof digits, std::fabs(value), std::chars_format::scientific, 4);
  const char* e = static_cast<const char*>(std::memchr(digits, 'e', std::size_t(r.ptr - digits)));
  int exponent = 0;
  std::from_chars(e + (e[1] == '+' ? 2 : 1), r.ptr, exponent);
  if (exponent <= -100 || value == 0) {
    std::memcpy(out, " 0.0000E+00", 11);
    out[7] = letter;
    return 11;
  }
  char* p = out;
  *p++ = std::signbit(value) ? '-' : ' ';
  std::memcpy(p, digits, 6);  // d.dddd
  p += 6;
  *p++ = letter;
  *p++ = exponent < 0 ? '-' : '+';
  const int magnitude = std::abs(exponent);
  if (magnitude >= 100) *p++ = char('0' + magnitude / 100);
  *p++ = char('0' + magnitude / 10 % 10);
  *p++ = char('0' + magnitude % 10);
  return std::size_t(p - out);
}

std::string FormatExponential(double value, bool lowerCase) {
  char text[kExponentialMaxChars];
  return std::string(text, AppendExponential(text, value, lowerCase));
}

}  // namespace kx::pb
