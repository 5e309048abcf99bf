// The device manager's files in the Windows folder: the suite INI file "ZODAROZ.INI" with its
// [Global] keys "Timeout" and "SDWarning", and install mode's result file "KX913Install.ini"
// [Install] with the counts of the last discovery run.
#pragma once

#include <cstdint>
#include <string>

#include "devicemanager/globals/desk_state.h"
#include "devicemanager/globals/suite_settings.h"

namespace kx::dm {

inline constexpr char kInstallResultFile[] = "KX913Install.ini";

// Full path of the install result file in the state's Windows folder (the suite INI file's:
// suite_settings.h).
std::string InstallResultPath(const DeskState& state);

// Start-up: "Timeout" (used only when a 16-bit number above 1000, written back with the value in
// use) and "SDWarning" (1 sets SdWarningOff, another number clears it, a non-number leaves it).
void ReadGlobalSettings(DeskState& state);

// What one discovery run counted for install mode.
struct InstallCounters {
  int16_t usb = 0;
  int16_t usb913 = 0;      // 913, 918, 919
  int16_t usb418 = 0;      // 4180, 4181, 4360, 4361
  int16_t ethernet = 0;
  int16_t ethernet913 = 0; // 913, 915 (at most 29)
  int16_t ethernet918 = 0; // 918, 919 (at most 29)
  int16_t ethernet436 = 0; // 4360, 4361 (at most 39)

  // An Ethernet or remote instrument of the model number (three digits: 913, 436 ...; four-digit
  // codes count by their first three digits).
  void countNetwork(int modelNumber);
  // The same instrument taken out of the counts again (removed from the list).
  void uncountNetwork(int modelNumber);
};

// "OK": deletes the result file; with rows in the list writes every key. Only `written` ends the
// program with exit code 0: the installer takes that as "the counts are in the file".
enum class InstallResultWrite { noRows, written, failed };
InstallResultWrite WriteInstallResult(const DeskState& state, const InstallCounters& counters, int rows);
// "Cancel": "InstallDevice" -2 and "DevicesFound".
void WriteInstallCancel(const DeskState& state, int rows);

}  // namespace kx::dm
