// Fixed and exponent number texts of the playback program's reports.
#include "playback/spectrum/number_text.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cmath>
#include <cstdio>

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

std::string FormatExponential(double value, bool lowerCase) {
  char text[64];
  if (value != 0 && std::isfinite(value) && std::floor(std::log10(std::abs(value))) <= -100) {
    value = 0;
  }
  std::snprintf(text, sizeof text, lowerCase ? "% 11.4e" : "% 11.4E", value);
  return text;
}

}  // namespace kx::pb
