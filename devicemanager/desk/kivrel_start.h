// "Start Kivrel": completes the selected instrument's device folder, writes a serial
// instrument's COM port into its parameter file, chooses the driver library instance (for TCP the
// first one no other process holds), starts the acquisition program from an argument vector in
// the device folder and records the choice in [Global] of the suite INI file. It does not wait
// for the acquisition program; when two starts race for one instance, the acquisition program's
// own refusal of a taken instance is what the user sees.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "devicemanager/desk/desk.h"
#include "platform/win_types.h"

namespace kx::dm {

inline constexpr char kAcquisitionProgram[] = "KX361ANT.EXE";

// The library's attach count: 1 when only this probe holds it (the instance is free), -1 when it
// does not load, 0 when it has no usable GetAttachCount. With a log, the load's result is logged.
int16_t QueryDriverAttachCount(const std::string& libraryName, DebugLog* log = nullptr);

// What the start needs from outside, replaceable by tests.
struct StartServices {
  std::function<int16_t(const std::string&)> attachCount = [](const std::string& name) {
    return QueryDriverAttachCount(name);
  };
  // Starts argv in the working folder; 0 or the Windows error (2: file not found).
  std::function<plat::DWORD(const std::vector<std::string>&, const std::string&)> spawn;
};
StartServices SystemStartServices(DebugLog* log = nullptr);

// The range of driver instances an Ethernet instrument of the model uses.
struct InstanceRange {
  int first;
  int last;
};
InstanceRange TcpInstanceRange(int modelCode);
// "KX1" + the two-digit COM port + "NT.DLL".
std::string SerialLibraryName(int comPort);
// What follows "-N" for an Ethernet entry: its address, with ":" and the port when that is not
// 10001.
std::string NetworkAddressArgument(const TMyGlobals& entry);
// The [Global] "DeviceID" of an entry.
std::string DeviceIdText(const TMyGlobals& entry);

// Starts the acquisition program for the table entry `row`; true when it was started.
bool btnStartKivrelClick(Desk& desk, int row, const StartServices& services);

}  // namespace kx::dm
