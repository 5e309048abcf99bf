// The start-up of the acquisition program, run inside the creation of its main window: the
// parameter file, the command line (with the splash when it names nothing), the USB look-up of
// an instrument without a configured port, the driver instance (a private copy for a USB port
// that has no instance file) and its exports, the version check, the
// passive open of the device (with the take-over of an instance held by other processes), the
// serial acquisition server, the disk buffer, the header image and configuration, the
// identification and first start of the scan, the compressor and the disk writer, the published
// header, the display timer and the registered messages, the toolbar, the menu state with the
// add-on items, and the AUTOSTART add-on.
//
// Every failure shows its message and makes the start-up return -1 (the window is not created
// and the program ends with exit code 0, or 7 after an unusable size with "-A"). The compressor
// and the disk writer that cannot be started are reported and the program goes on.
#pragma once

#include "acquisition/program/program_state.h"

namespace kx::acq {

// 0, or -1 after the message of the step that failed.
int RunStartup(ProgramState& state, ui::HWND window);

// The window title's model for a device (by group and letter).
std::string ModelName(const DeviceState& device, std::uint8_t configuredLetter, bool bxVariant);

// Step 29: the identified device code (its letter bits) re-types a device of the standard
// stream whose group says otherwise: the model in the title, the selectable-model and T0 groups,
// and with them the divisor limits (T0) or the maximum display rate.
void RetypeFromIdentification(ProgramState& state, std::uint8_t code);

}  // namespace kx::acq
