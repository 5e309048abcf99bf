// The acquisition program's User Palette dialog: the shared dialog (PALETTEBOX) with this
// program's message boxes.
#pragma once

#include "common/palette_dialog/palette_dialog.h"

namespace kx::acq {

// RunUserPaletteDialog, telling its messages with this program's texts unless the state brings
// its own.
ui::INT_PTR RunPaletteDialog(ui::HWND owner, PaletteDialogState& state);

}  // namespace kx::acq
