// OEM 437 and ANSI 1252 tables and conversions.
#include "ui/base/codepage.h"

namespace ui {

namespace {
#include "ui/base/codepage_tables.inc"

// Searches the upper half of a set, 128 entries for bytes 0x80 to 0xFF, and the first match wins.
// The result 0 means either NUL or not found, so callers must check for NUL themselves.
int reverse(const std::uint16_t* upper, char32_t cp) {
  if (cp < 0x80) return int(cp);
  for (int i = 0; i < 128; ++i)
    if (upper[i] == cp) return 0x80 + i;
  return 0;
}

// Stops at three bytes because the table entries are 16-bit. For example, 0x20AC becomes E2 82 AC.
void appendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += char(cp);
  } else if (cp < 0x800) {
    out += char(0xC0 | (cp >> 6));
    out += char(0x80 | (cp & 0x3F));
  } else {
    out += char(0xE0 | (cp >> 12));
    out += char(0x80 | ((cp >> 6) & 0x3F));
    out += char(0x80 | (cp & 0x3F));
  }
}

template <typename F>
std::string mapBytes(std::string_view in, F f) {
  std::string out;
  out.reserve(in.size());
  for (char c : in) {
    const int b = f(static_cast<std::uint8_t>(c));
    // A 0 from f is a real NUL only if the input byte was NUL.
    out += b ? char(b) : (c == 0 ? '\0' : '?');
  }
  return out;
}
}  // namespace

char32_t ansiToUnicode(std::uint8_t b) { return b < 0x80 ? b : kAnsi1252Upper[b - 0x80]; }
char32_t oemToUnicode(std::uint8_t b) { return b < 0x80 ? b : kOem437Upper[b - 0x80]; }
int unicodeToAnsi(char32_t cp) { return reverse(kAnsi1252Upper, cp); }
int unicodeToOem(char32_t cp) { return reverse(kOem437Upper, cp); }

std::string oemToAnsi(std::string_view oem) {
  return mapBytes(oem, [](std::uint8_t b) { return unicodeToAnsi(oemToUnicode(b)); });
}
std::string ansiToOem(std::string_view ansi) {
  return mapBytes(ansi, [](std::uint8_t b) { return unicodeToOem(ansiToUnicode(b)); });
}

std::string ansiToUtf8(std::string_view ansi) {
  std::string out;
  for (char c : ansi) appendUtf8(out, ansiToUnicode(static_cast<std::uint8_t>(c)));
  return out;
}
std::string oemToUtf8(std::string_view oem) {
  std::string out;
  for (char c : oem) appendUtf8(out, oemToUnicode(static_cast<std::uint8_t>(c)));
  return out;
}

std::string utf8ToAnsi(std::string_view s) {
  std::string out;
  for (std::size_t i = 0; i < s.size();) {
    const auto b = static_cast<std::uint8_t>(s[i]);
    const int len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
    // This check keeps the continuation reads below inside the string.
    if (len == 0 || i + std::size_t(len) > s.size()) {
      out += '?';
      ++i;
      continue;
    }
    // The mask keeps the lead byte's payload bits: 0x1F, 0x0F or 0x07 for lengths 2, 3 and 4.
    char32_t cp = len == 1 ? b : char32_t(b & (0x7F >> len));
    bool ok = true;
    for (int k = 1; k < len; ++k) {
      const auto cb = static_cast<std::uint8_t>(s[i + std::size_t(k)]);
      if ((cb & 0xC0) != 0x80) ok = false;
      cp = (cp << 6) | (cb & 0x3F);
    }
    // After a bad continuation byte only the lead byte is skipped, so the bytes after it are
    // decoded afresh: C3 41 gives "?A". A valid character outside the set is consumed whole and
    // gives one '?'.
    i += ok ? std::size_t(len) : 1;
    const int a = ok ? unicodeToAnsi(cp) : 0;
    out += (ok && (a || cp == 0)) ? char(a) : '?';
  }
  return out;
}

}  // namespace ui
