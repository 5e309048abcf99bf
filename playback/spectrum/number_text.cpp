// Fixed and exponent number texts of the playback program's reports.
#include "playback/spectrum/number_text.h"

#include <cctype>
#include <cmath>
#include <cstdio>

namespace kx::pb {

std::string FormatValue(int decimals, double value) {
  char text[64];
  int n = std::snprintf(text, sizeof text, "%10.*f", decimals, value);
  // snprintf returns the length the full text would need, even past the buffer, so n is replaced
  // before it serves as a length. With 2 decimals, 12345678.9 needs 11 characters and becomes
  // 1.235E+07.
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

std::string FormatExponential(double value, bool lowerCase) {
  char text[64];
  // The test is on the decimal exponent: 3e-100 becomes 0, 2.5e-99 stays.
  if (value != 0 && std::isfinite(value) && std::floor(std::log10(std::abs(value))) <= -100) {
    value = 0;
  }
  std::snprintf(text, sizeof text, lowerCase ? "% 11.4e" : "% 11.4E", value);
  return text;
}

}  // namespace kx::pb
