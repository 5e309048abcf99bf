// The User Palette dialog's numbers: the palette number typed or stepped (0 to 15, wrapping),
// the four chosen colour indices of a palette, and the parameter-file word that keeps them.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "common/display_colours/palettes.h"

namespace kx {

// The four colour rows of the dialog, in its order.
struct PaletteChoice {
  std::uint8_t background = 0, grid = 0, second = 0, first = 0;
  bool operator==(const PaletteChoice&) const = default;
};

// Nothing when the text is no number from 0 to 15.
std::optional<unsigned> ReadPaletteNumber(std::string_view text);
// +1 / -1 with wrap (0 after 15, 15 before 0).
unsigned SteppedPaletteNumber(unsigned number, int step);

// Bytes 0, 1, 4 and 5 of a palette, and back.
PaletteChoice ChoiceOf(const Palette& palette);
void StoreChoice(Palette& palette, const PaletteChoice& choice);

// The word kept in the parameter file: nibbles 0 to 3 = background, grid, second, first.
std::uint16_t PaletteWord(const PaletteChoice& choice);
// Where the word of a palette lies in the parameter file.
std::uint32_t PaletteWordOffset(unsigned number);

}  // namespace kx
