// Accelerator tables: keys (with Shift, Ctrl, Alt) that become menu commands. A key whose
// command belongs to a grayed or disabled menu item is taken but sends nothing.
#pragma once

#include <string>
#include <vector>

#include "ui/base/win_types.h"

namespace ui {

enum : uint8_t { FVIRTKEY = 0x01, FSHIFT = 0x04, FCONTROL = 0x08, FALT = 0x10 };

struct ACCEL {
  uint8_t fVirt = FVIRTKEY;
  uint16_t key = 0;  // virtual key with FVIRTKEY, else a character
  uint16_t cmd = 0;
};

void RegisterAcceleratorTemplate(const std::string& name, std::vector<ACCEL> entries);
HACCEL LoadAccelerators(const std::string& name);
HACCEL CreateAcceleratorTable(const std::vector<ACCEL>& entries);
BOOL DestroyAcceleratorTable(HACCEL accel);
// Returns TRUE when the message was an accelerator key for `hwnd`'s table.
int TranslateAccelerator(HWND hwnd, HACCEL accel, const MSG* msg);

}  // namespace ui
