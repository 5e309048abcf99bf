// The "Select New Baud Rate" dialog (frmChangeBaud): nine rate buttons in three columns, the
// highest three enabled by the instrument's model, the button of the rate stored in the
// instrument's parameter file selected when the dialog opens. "OK" writes the chosen code into
// the parameter file (word 954) and is enabled only once a rate has been chosen; nothing is sent
// to the instrument. The chosen rate is kept from one use of the dialog to the next.
#pragma once

#include <string>

#include "devicemanager/baud/baud_rate.h"
#include "devicemanager/devices/device_table.h"
#include "ui/base/win_types.h"

namespace kx::dm {

inline constexpr char kChangeBaudTemplate[] = "frmChangeBaud";
enum : int { kBaudButton = 4401 };  // RadioButton1 .. RadioButton9: kBaudButton + 0 .. 8

// Runs the dialog for `entry`, whose parameter file lies under `programFolder`.
void ShowChangeBaud(ui::HWND owner, const TMyGlobals& entry, const std::string& programFolder,
                    BaudSelection& selection);

}  // namespace kx::dm
