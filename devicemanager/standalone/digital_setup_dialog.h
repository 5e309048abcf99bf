// TfrmDigitalSetup: direction and power-up default of the digital lines of the selected
// instrument, opened by the main form's digital I/O function.
#pragma once

#include "devicemanager/devices/device_queries.h"
#include "devicemanager/globals/desk_state.h"
#include "devicemanager/standalone/standalone_setup.h"
#include "devicemanager/transport/command_transport.h"
#include "ui/base/win_types.h"

namespace kx::dm {

inline constexpr char kDigitalSetupTemplate[] = "DIGITALSETUP";
// Line i (1 to 8): "Input" kInputButton + i, "Output" kOutputButton + i, "High" kHighButton + i,
// "Low" kLowButton + i.
enum DigitalSetupIds : int { kInputButton = 4000, kOutputButton = 4010, kHighButton = 4020, kLowButton = 4030,
                             kLineLabel = 4040 };

// Shows the dialog modally for `entry`; setup gives the stand-alone configuration's firmware
// revision and remote inputs (lines 0 and 1 of a logger may serve them).
void RunDigitalSetup(ui::HWND owner, const StandaloneSetup& setup, DeskState& desk, CommandTransport& transport,
                     DeviceQueries& queries, const TMyGlobals& entry);

}  // namespace kx::dm
