// The 16 colour indices of the waveform displays (bit 0 red, 1 green, 2 blue, 3 intensity) and how
// a palette's four indices become drawing colours: per waveform colour group, whether its
// column image sets bits (OR), clears bits (AND) or flips them (exclusive-or) of the background.
#pragma once

#include <array>
#include <cstdint>

#include "common/display_colours/palettes.h"
#include "ui/draw/draw_rop.h"
#include "ui/draw/draw_types.h"

namespace kx {

// Colour table: index -> RGB.
const std::array<ui::ColorRef, 16>& DisplayColourTable();

// Index 7 and 8 exchanged when the display swaps the greys.
constexpr int GreyExchanged(int index, bool swapGreys) {
  return swapGreys && (index == 7 || index == 8) ? 15 - index : index;
}

struct PaletteColours {
  int background = 15;
  int text = 0;
  int second = 0;  // odd waveforms of overlapped formats
  int first = 0;
  friend bool operator==(const PaletteColours&, const PaletteColours&) = default;
};

// The four indices of a palette; on a 2-colour display even palettes are black on white and
// odd ones white on black.
PaletteColours ApplyPaletteColours(const PaletteTable& table, int palette, bool twoColour);

struct DrawingColours {
  PaletteColours palette;
  int drawColourA = 0;  // foreground of the first group's column image
  int drawColourB = 0;  // of the second group
  bool andModeA = false;
  bool andModeB = false;
  bool xorMode = false;
  std::array<ui::Rop3, 2> rops{};  // slot 0 first group, slot 1 second
  friend bool operator==(const DrawingColours&, const DrawingColours&) = default;
};

DrawingColours DeriveDrawingColours(const PaletteColours& colours, bool swapGreys, bool twoColour);

// Colour of the status line's text: 15 - background (through the grey exchange).
int StatusTextColour(const PaletteColours& colours, bool swapGreys);

}  // namespace kx
