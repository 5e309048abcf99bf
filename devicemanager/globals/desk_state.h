// The device manager's program-wide state that every form and operation shares: the logging
// mode and road switches from the command line, the TCP time-out, the COM port and address of
// the instrument being talked to, and the port type of the current operation.
#pragma once

#include <cstdint>
#include <string>

#include "ui/base/win_types.h"

namespace kx::dm {

// Port types passed with every command.
inline constexpr int16_t PORT_SERIAL = 1;
inline constexpr int16_t PORT_TCP = 2;

// LogMode values.
inline constexpr int16_t LOG_NONE = 0, LOG_DEBUG = 1, LOG_INSTALL = 2, LOG_STEPS = 3;

struct DeskState {
  int16_t LogMode = LOG_NONE;
  uint16_t SkipRoads = 0;     // bit 0 no USB road, bit 1 no Ethernet road, bit 2 no remote road
  int16_t AddOnMode = 0;
  bool LoaderMode = false;
  bool InstallMode = false;
  int32_t TimeoutMs = 3000;   // TCP connect and read time-out
  int16_t SdWarningOff = 0;
  int32_t CurrentComPort = 0; // the serial path's port, 1 to 99
  int32_t SelectedAddress = 0;
  int16_t currentPortType = PORT_SERIAL;
  std::string programFolder;
  std::string windowsFolder;
  ui::HWND mainWindow = 0;    // owner of the program's message boxes
  // The user ended the program (while a discovery may still be running): nothing more is read
  // from instruments or shown.
  bool ending = false;
  // Where the unsupported-model message sends the user (a setting).
  std::string supportTicketAddress = "https://support.vorna.example/ticket";
};

}  // namespace kx::dm
