// The User Palette dialog (PALETTEBOX): a palette number (typed, or stepped with wrap), four rows
// of 16 colour buttons (background, grid lines and user annotation, second waveform, first
// waveform) of which one per row is chosen, OK, Apply and Cancel. Apply and OK make the number
// and the chosen colours current through `apply`; OK also keeps the colours in the palette table
// and, when they changed, writes the palette's word into the parameter file.
#pragma once

#include <functional>
#include <string>

#include "acquisition/display_dialogs/palette_rules.h"
#include "ui/base/win_types.h"

namespace kx::acq {

inline constexpr int kPaletteNumberEdit = 2070, kPaletteIncrement = 2071, kPaletteDecrement = 2072,
                     kPaletteApply = 2077;
// The colour button of row r (0 background .. 3 first waveform) and colour c.
constexpr int PaletteColourButton(int row, int colour) { return 2000 + 17 * row + 1 + colour; }

struct PaletteDialogState {
  PaletteTable* table = nullptr;
  unsigned number = 0;                 // the current palette number (restored on Cancel)
  PaletteChoice chosen;                // the current drawing indices
  std::string parameterFilePath;
  // Makes a palette number and its colours current (colours, pens, brushes, redraw).
  std::function<void(unsigned number, const PaletteChoice& chosen)> apply;
};

// 1 after OK, or Cancel with nothing applied and the number unchanged; 0 after Cancel otherwise
// (the palette of the dialog's start is current again and the caller re-applies it).
ui::INT_PTR RunPaletteDialog(ui::HWND owner, PaletteDialogState& state);

}  // namespace kx::acq
