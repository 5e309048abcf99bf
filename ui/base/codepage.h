// Single-byte character sets of stored texts: OEM (437) and ANSI (1252) to Unicode and UTF-8,
// and the OEM <-> ANSI conversions the programs make (OemToChar / CharToOem). Characters that
// the target set lacks become '?'.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace ui {

char32_t ansiToUnicode(std::uint8_t b);
// OEM bytes 0x00-0x1F are control characters here; graphic shapes are for the font only.
char32_t oemToUnicode(std::uint8_t b);
// 0 when the code point is not in the set.
int unicodeToAnsi(char32_t cp);
int unicodeToOem(char32_t cp);

std::string oemToAnsi(std::string_view oem);
std::string ansiToOem(std::string_view ansi);
std::string ansiToUtf8(std::string_view ansi);
std::string oemToUtf8(std::string_view oem);
// UTF-8 to ANSI; invalid sequences and characters outside the set become '?'.
std::string utf8ToAnsi(std::string_view utf8);

}  // namespace ui
