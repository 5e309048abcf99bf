// Palette numbers, choices and their parameter-file word.
#include "common/palette_dialog/palette_rules.h"

#include <cerrno>
#include <cstdlib>
#include <string>

namespace kx {

// Only surrounding spaces are trimmed; blank text gives nothing. The parse must reach the end of
// the text, so "12" gives 12 but "1x" and "16" give nothing.
std::optional<unsigned> ReadPaletteNumber(std::string_view text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return std::nullopt;
  const std::string s(text.substr(first, text.find_last_not_of(' ') - first + 1));
  char* end = nullptr;
  errno = 0;
  const long long v = std::strtoll(s.c_str(), &end, 10);
  if (end != s.c_str() + s.size() || errno == ERANGE || v < 0 || v > 15) return std::nullopt;
  return static_cast<unsigned>(v);
}

unsigned SteppedPaletteNumber(unsigned number, int step) {
  // Adding 16 keeps the sum from going negative: 0 with step -1 gives 15 % 16 = 15.
  return static_cast<unsigned>((static_cast<int>(number & 15) + step % 16 + 16) % 16);
}

PaletteChoice ChoiceOf(const Palette& p) { return {p[0], p[1], p[4], p[5]}; }

// The palette's other bytes stay as they were.
void StoreChoice(Palette& p, const PaletteChoice& c) {
  p[0] = c.background;
  p[1] = c.grid;
  p[4] = c.second;
  p[5] = c.first;
}

// Choices 1, 2, 3, 4 give 0x4321.
std::uint16_t PaletteWord(const PaletteChoice& c) {
  return static_cast<std::uint16_t>((c.background & 15) | (c.grid & 15) << 4 | (c.second & 15) << 8 |
                                    (c.first & 15) << 12);
}

// Palette 5 lies at 808; the mask keeps offsets within 798 to 828.
std::uint32_t PaletteWordOffset(unsigned number) { return 798 + 2 * (number & 15); }

}  // namespace kx
