// The User Palette dialog (PALETTEBOX) of both recording programs: a palette number (typed, or
// stepped with wrap), four rows of 16 colour buttons (background, grid lines and user
// annotation, second waveform, first waveform) of which one per row is chosen, OK, Apply and
// Cancel. Apply and OK make the number and the chosen colours current through `apply`; OK also
// keeps the colours in the palette table and, when they changed, writes the palette's word into
// the parameter file. Each program shows the dialog's messages from its own string table.
#pragma once

#include <functional>
#include <string>

#include "common/palette_dialog/palette_rules.h"
#include "ui/base/win_types.h"

namespace kx {

inline constexpr int kPaletteNumberEdit = 2070, kPaletteIncrement = 2071, kPaletteDecrement = 2072,
                     kPaletteApply = 2077;
// The colour button of row r (0 background .. 3 first waveform) and colour c.
constexpr int PaletteColourButton(int row, int colour) { return 2000 + 17 * row + 1 + colour; }

// What the dialog tells: a palette number that is no number from 0 to 15, or a fault of the
// parameter-file write (with the file's path).
enum class PaletteMessage { paletteNumber, cannotOpen, cannotSeek, cannotWrite, cannotClose };

struct PaletteDialogState {
  PaletteTable* table = nullptr;
  unsigned number = 0;                 // the current palette number (restored on Cancel)
  PaletteChoice chosen;                // the current drawing indices
  std::string parameterFilePath;
  // Makes a palette number and its colours current (colours, pens, brushes, redraw).
  std::function<void(unsigned number, const PaletteChoice& chosen)> apply;
  // Shows a message box over the dialog (`path` with the file faults).
  std::function<void(ui::HWND dialog, PaletteMessage message, const std::string& path)> tell;
};

// 1 after OK, or Cancel with nothing applied and the number unchanged; 0 after Cancel otherwise
// (the palette of the dialog's start is current again and the caller re-applies it).
ui::INT_PTR RunUserPaletteDialog(ui::HWND owner, PaletteDialogState& state);

}  // namespace kx
