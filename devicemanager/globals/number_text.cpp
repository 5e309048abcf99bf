// General number format and strict text conversions of the device manager.
#include "devicemanager/globals/number_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

namespace kx::dm {
namespace {

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string stripZeros(std::string mantissa) {
  // Without a period the zeros at the end are part of the value: "14400" must not shrink to "144".
  if (mantissa.find('.') == std::string::npos) return mantissa;
  while (!mantissa.empty() && mantissa.back() == '0') mantissa.pop_back();
  if (!mantissa.empty() && mantissa.back() == '.') mantissa.pop_back();
  return mantissa;
}

// Length of the number at the start of s: sign, digits, period, digits, exponent.
std::size_t numberLength(std::string_view s) {
  std::size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  std::size_t digits = 0;
  while (i < s.size() && isDigit(s[i])) ++i, ++digits;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && isDigit(s[i])) ++i, ++digits;
  }
  // One digit on either side of the period is enough: "-.5" has length 3, while "." and "-" count
  // as no number at all.
  if (digits == 0) return 0;
  // The exponent counts only if a digit follows. For "1e" the length stays 1, so ParseNumber
  // refuses the text and LeadingNumber still gets 1.
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    std::size_t j = i + 1;
    if (j < s.size() && (s[j] == '+' || s[j] == '-')) ++j;
    const std::size_t expStart = j;
    while (j < s.size() && isDigit(s[j])) ++j;
    if (j > expStart) i = j;
  }
  return i;
}

// A number text already checked by numberLength (from_chars takes no leading "+").
double toDouble(std::string_view s) {
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  double value = 0.0;
  std::from_chars(s.data(), s.data() + s.size(), value);
  return value;
}

}  // namespace

std::string GeneralNumberText(double x, int digits) {
  if (std::isnan(x)) return "NAN";
  if (std::isinf(x)) return x > 0 ? "INF" : "-INF";
  // Negative zero compares equal too, so it is shown without a sign.
  if (x == 0.0) return "0";
  // to_chars, unlike printf, does not follow the process locale's decimal separator.
  char buf[400];
  // The exponent is taken after rounding to `digits` places, so a carry counts: 9999999.5 with 7
  // digits becomes "1.000000e+07", whose exponent 7 selects the form "1E7".
  auto r = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::scientific, digits - 1);
  const std::string text(buf, r.ptr);
  const std::size_t e = text.find('e');
  const int exponent = std::stoi(text.substr(e + 1));
  // The decimals are chosen to keep the same significant digits: 1028.5714 with 7 digits has
  // exponent 3 and gets 3 decimals, "1028.571".
  if (exponent >= -5 && exponent < digits) {
    r = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::fixed,
                      std::max(0, digits - 1 - exponent));
    return stripZeros(std::string(buf, r.ptr));
  }
  return stripZeros(text.substr(0, e)) + "E" + std::to_string(exponent);
}

std::optional<std::int32_t> ParseInteger(std::string_view text) {
  std::string_view s = trimmed(text);
  if (!s.empty() && s.front() == '$') {
    s.remove_prefix(1);
    // Eight digits fill 32 bits, so the sum below cannot overflow. Leading zeros count towards the
    // eight.
    if (s.empty() || s.size() > 8) return std::nullopt;
    std::uint32_t value = 0;
    for (char c : s) {
      const int v = hexValue(c);
      if (v < 0) return std::nullopt;
      value = value * 16 + static_cast<std::uint32_t>(v);
    }
    return static_cast<std::int32_t>(value);
  }
  bool negative = false;
  if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
    negative = s.front() == '-';
    s.remove_prefix(1);
  }
  if (s.empty()) return std::nullopt;
  std::int64_t value = 0;
  for (char c : s) {
    if (!isDigit(c)) return std::nullopt;
    value = value * 10 + (c - '0');
    // One more than the maximum passes here because the sign is applied later and "-2147483648" is
    // valid; the check after the loop refuses it without a minus. Testing at each digit also keeps
    // a very long text from overflowing the 64-bit value.
    if (value > std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1) return std::nullopt;
  }
  if (negative) value = -value;
  if (value > std::numeric_limits<std::int32_t>::max()) return std::nullopt;
  return static_cast<std::int32_t>(value);
}

std::int32_t IntegerOrThrow(std::string_view text) {
  if (auto v = ParseInteger(text)) return *v;
  throw ConversionError("\"" + std::string(text) + "\" is not a valid whole number.");
}

std::int32_t HexOrThrow(std::string_view text) {
  // The "$" goes in front before trimming, so a blank before the digits is refused and one after
  // them is not.
  return IntegerOrThrow("$" + std::string(text));
}

bool BooleanOrThrow(std::string_view text) {
  const std::string_view s = trimmed(text);
  auto same = [&](std::string_view word) {
    if (s.size() != word.size()) return false;
    // Setting bit 0x20 maps an ASCII capital to its small letter.
    for (std::size_t i = 0; i < s.size(); ++i)
      if ((s[i] | 0x20) != (word[i] | 0x20)) return false;
    return true;
  };
  if (same("true")) return true;
  if (same("false")) return false;
  // A parsed value means s is not empty, so front() may be read. Hexadecimal is refused here
  // although ParseInteger accepts it.
  if (auto v = ParseInteger(s); v && s.front() != '$') return *v != 0;
  throw ConversionError("\"" + std::string(text) + "\" is not a valid true or false value.");
}

std::optional<double> ParseNumber(std::string_view text) {
  const std::string_view s = trimmed(text);
  const std::size_t n = numberLength(s);
  if (n == 0 || n != s.size()) return std::nullopt;
  return toDouble(s);
}

double NumberOrThrow(std::string_view text) {
  if (auto v = ParseNumber(text)) return *v;
  throw ConversionError("\"" + std::string(text) + "\" is not a valid number.");
}

double LeadingNumber(std::string_view text) {
  const std::string_view s = trimmed(text);
  const std::size_t n = numberLength(s);
  if (n == 0) return 0.0;
  return toDouble(s.substr(0, n));
}

std::string HexText(std::uint32_t value, int width) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%0*X", width, value);
  return buf;
}

}  // namespace kx::dm
