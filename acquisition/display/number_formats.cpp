// Number formats of the live display.
#include "acquisition/display/number_formats.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace kx::acq {
namespace {

// Turns rates, times, channel numbers and measured values into short texts, mostly of fixed width
// so that a new text covers the old one. The formatters build on Printf, which cuts its result at
// 127 characters and returns an empty string when formatting fails. FormatFixed falls back to
// FormatExponent when a number does not fit its field.
std::string Printf(const char* format, auto... args) {
  char buf[128];
  const int n = std::snprintf(buf, sizeof buf, format, args...);
  return std::string(buf, static_cast<std::size_t>(std::clamp(n, 0, static_cast<int>(sizeof buf) - 1)));
}

constexpr char kBoardLetters[] = "0123456789ABCDEFGHJKLMNPQRSTUVWXYZ";

}  // namespace

// Gives the decimals needed to reach the first significant digit: 0.005 gives 3, 0.5 gives 1, and
// 12 gives 0.
int DecimalPlacesFor(double x) {
  if (x == 0 || !std::isfinite(x)) return 0;
  const double d = -std::floor(std::log10(std::fabs(x)));
  return d < 0 ? 0 : static_cast<int>(std::min(d, 255.0));
}

std::string FormatExponent(double value, int width) {
  // Sign, leading digit, point and a two-digit exponent take 7 places, so width 11 leaves 4
  // decimals.
  const int digits = std::max(0, width - 7);
  std::string s = Printf("% *.*E", width, digits, value);
  const auto e = s.find_last_of("E");
  if (e != std::string::npos && e + 2 < s.size()) {
    const int exponent = std::atoi(s.c_str() + e + 1);
    // A three-digit negative exponent would be one place too wide, so such tiny values are shown
    // as zero.
    if (exponent <= -100) return " " + std::string("0.") + std::string(static_cast<std::size_t>(digits), '0') + "E+00 ";
  }
  while (static_cast<int>(s.size()) < width + 1) s += ' ';
  return s;
}

std::string FormatFixed(int decimals, double value, int width) {
  if (decimals < 0) decimals = 0;
  if (!std::isfinite(value) || decimals >= width) return FormatExponent(value, width);
  std::string digits = Printf("%.*f", decimals, std::fabs(value));
  const auto point = digits.find('.');
  std::string whole = point == std::string::npos ? digits : digits.substr(0, point);
  const std::string fraction = point == std::string::npos ? "" : digits.substr(point + 1);
  bool allZero = true;
  for (char c : digits) allZero = allZero && (c == '0' || c == '.');
  // A value that rounds to zero loses its minus: -0.001 with 2 decimals becomes .00.
  const bool negative = value < 0 && !allZero;
  if (whole == "0") whole.clear();
  // Room left for whole digits after the point, decimals and minus. The check below also keeps the
  // padding length from going negative.
  const int room = width - decimals - 1 - (negative ? 1 : 0);
  if (static_cast<int>(whole.size()) > room) return FormatExponent(value, width);
  std::string body = (negative ? "-" : "") + whole + "." + fraction;
  std::string out(static_cast<std::size_t>(width) - body.size(), ' ');
  return out + body + " ";
}

std::string FormatRateValue(double value, bool burst) {
  if (!(value > 0) || !std::isfinite(value)) return "0";
  int k = 0;
  double v = value;
  // Leading zeros after the point use up significant digits. For 0.0123, v is 0.123 and k is 1,
  // which leaves 5 digits and gives .0123.
  while (v < 0.1 && k < 30) {
    v *= 10;
    ++k;
  }
  const int significant = std::max(1, (burst ? 7 : 6) - k);
  std::string s = Printf("%.*g", significant, k > 0 ? v : value);
  if (k > 0) {
    if (s.rfind("0.", 0) == 0) s.erase(0, 2);
    else if (s.rfind(".", 0) == 0) s.erase(0, 1);
    return "." + std::string(static_cast<std::size_t>(k), '0') + s;
  }
  if (!s.empty() && s.back() == '.') s.pop_back();
  else if (s.size() > 1 && s[0] == '0') s.erase(0, 1);
  return s;
}

std::string RateField(double value, bool burst) {
  std::string s = FormatRateValue(value, burst);
  const std::size_t w = burst ? 8 : 7;
  if (s.size() < w) s.append(w - s.size(), ' ');
  return s;
}

std::string TimePerDivisionText(double compression, double maxThroughput, int channels, double rateDivisor) {
  if (channels <= 0 || maxThroughput <= 0 || rateDivisor <= 0) return {};
  // Starts in seconds and moves to the unit that suits: 150 s becomes 2.5 min, 0.04 s becomes 40
  // ms.
  double t = compression / (maxThroughput / (channels * rateDivisor)) * 20.0;
  static const char* kUnits[] = {"hr /DIV", "min/DIV", "sec/DIV", "ms /DIV", "us /DIV"};
  int unit = 2;
  while (t >= 100 && unit > 0) {
    t /= 60;
    --unit;
  }
  while (t < 0.1 && unit < 4 && t > 0) {
    t *= 1000;
    ++unit;
  }
  std::string number = Printf("%.3g", t);
  number.resize(10, ' ');
  return std::string(kUnits[unit]) + ": " + number;
}

std::string ChannelLabelText(int c, int base, int perBoard) {
  if (c < 0) return base == 1 ? "0  " : "   ";
  if (perBoard <= 0) perBoard = 16;
  if (c < perBoard) {
    const int n = c + base;
    return n < 10 ? Printf("%d  ", n) : Printf("%d ", n);
  }
  // With 16 channels per board and base 1, channel 15 reads 16, channel 16 reads A1 and channel 25
  // reads A10.
  const int board = c / perBoard + 9;
  const char letter = board < 34 ? kBoardLetters[board] : '?';
  const int n = c % perBoard + base;
  return std::string(1, letter) + (n < 10 ? Printf("%d ", n) : Printf("%d", n));
}

std::string WaveformNumberText(int k) {
  const char c = k < 9 ? static_cast<char>('1' + k) : static_cast<char>('A' + (k - 9));
  return std::string(1, c) + "=";
}

std::string UnitTagField(const std::string& tag) {
  std::string t = tag.substr(0, std::min<std::size_t>(tag.size(), 6));
  // A tag shorter than six characters gets a leading blank; a full one uses the whole field.
  if (t.size() < 6) t = " " + t;
  t.resize(6, ' ');
  return t;
}

std::string ValueText(double units, int decimals, int counts, bool hexadecimal) {
  // Keeps the low 14 bits and shifts them up by two, so -1 shows as FFFC.
  if (hexadecimal) return Printf("%11X", static_cast<unsigned>((counts & 0x3FFF) * 4));
  return FormatFixed(decimals, units);
}

std::string FrameRateText(unsigned periodMs) {
  if (periodMs == 0) return {};
  // Ticks per second x 100 over the last 20 ticks, rounded; at most 999.99.
  const long long v = std::min<long long>((2000000LL + periodMs / 2) / periodMs, 99999);
  // A period of 333 ms gives 6006, which the moves below turn into 60.06.
  std::string s = Printf("%6lld    ", v);
  // The hundreds move one place left and a point stands before the last two digits.
  s[0] = s[1];
  s[1] = s[2];
  s[2] = s[3];
  s[3] = '.';
  for (std::size_t i = 4; i < 6; ++i)
    if (s[i] == ' ') s[i] = '0';
  return s;
}

}  // namespace kx::acq
