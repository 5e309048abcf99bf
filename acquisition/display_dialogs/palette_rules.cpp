// Palette numbers, choices and their parameter-file word.
#include "acquisition/display_dialogs/palette_rules.h"

#include "acquisition/control/rate_rules.h"

namespace kx::acq {

// Reads and steps palette numbers 0 to 15 and converts a palette's choice between its slots and a
// packed word. ChoiceOf and StoreChoice must use the same slots: 0, 1, 4 and 5.
std::optional<unsigned> ReadPaletteNumber(std::string_view text) {
  const IntegerField n = CheckIntegerField(text, 0, 15);
  if (n.message != 0) return std::nullopt;
  return static_cast<unsigned>(n.value);
}

unsigned SteppedPaletteNumber(unsigned number, int step) {
  // Adding 16 before the last modulo keeps negative steps in range: 0 stepped by -1 gives 15.
  return static_cast<unsigned>((static_cast<int>(number & 15) + step % 16 + 16) % 16);
}

PaletteChoice ChoiceOf(const Palette& p) { return {p[0], p[1], p[4], p[5]}; }

void StoreChoice(Palette& p, const PaletteChoice& c) {
  p[0] = c.background;
  p[1] = c.grid;
  p[4] = c.second;
  p[5] = c.first;
}

std::uint16_t PaletteWord(const PaletteChoice& c) {
  return static_cast<std::uint16_t>((c.background & 15) | (c.grid & 15) << 4 | (c.second & 15) << 8 |
                                    (c.first & 15) << 12);
}

// Two bytes a palette: number 3 gives 804.
std::uint32_t PaletteWordOffset(unsigned number) { return 798 + 2 * (number & 15); }

}  // namespace kx::acq
