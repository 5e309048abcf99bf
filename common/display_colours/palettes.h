// The display's palette table: 16 palettes of 6 colour indices (bytes 0, 1, 4 and 5 are the
// background, grid and text, second waveform and first waveform; bytes 2 and 3 are not used),
// with the built-in values, and the user palettes of the parameter file laid over them.
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace kx {

using Palette = std::array<std::uint8_t, 6>;
using PaletteTable = std::array<Palette, 16>;

PaletteTable BuiltInPalettes();

// A nonzero word gives four 4-bit colour indices, lowest nibble first, for bytes 0, 1, 4 and 5
// of its palette; a zero word leaves the palette as it is.
void ApplyUserPalettes(PaletteTable& table, std::span<const std::uint16_t, 16> words);

}  // namespace kx
