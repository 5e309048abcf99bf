// Fixed and exponent number texts of the playback program's reports and exports.
#include "playback/text/number_text.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace kx::pb {

std::string FormatValue(int decimals, double value) {
  char text[64];
  int n = std::snprintf(text, sizeof text, "%10.*f", decimals, value);
  if (n > 10 || !std::isfinite(value)) n = std::snprintf(text, sizeof text, "%10.3E", value);
  return std::string(text, std::size_t(n)) + " ";
}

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
