// Help, About (1106): ABOUTBOX with the program's version line and its picture (VORNAKPV.BMP
// beside the program), or the product's name where the picture cannot be had.
#pragma once

#include "ui/base/win_types.h"

namespace kx::pb {

inline constexpr int kAboutVersion = 3501, kAboutPicture = 3504;

// 1 when closed (OK or Cancel).
int RunAboutDialog(ui::HWND owner);

}  // namespace kx::pb
