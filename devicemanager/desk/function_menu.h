// The function menu of the selected instrument: the fixed function list (a function's position is
// its dispatch code, the add-on tools follow from 14), and which functions an entry offers by its
// model, port type, state and flags.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "devicemanager/devices/device_table.h"

namespace kx::dm {

inline constexpr std::array<const char*, 14> kFixedFunctions = {
    "Start Recording to SD Memory", "Stop Recording to SD Memory", "Status", "Change Description",
    "Stand-alone Setup", "Digital I/O Setup", "Upload Data", "Change IP/Port", "Format SD Card",
    "Change Network Card", "Update Firmware", "Static IP", "Change Baud Rate", "Remove Remote Device"};

enum FunctionCode : int {
  kStartRecording = 0, kStopRecording, kStatus, kChangeDescription, kStandaloneSetup, kDigitalSetup,
  kUploadData, kChangeIpPort, kFormatCard, kChangeNetworkCard, kUpdateFirmware, kStaticIp,
  kChangeBaudRate, kRemoveRemoteDevice, kFirstAddOnTool
};

struct FunctionMenu {
  std::string boxText;             // "Select a device", "Settings for " + ...
  std::vector<std::string> items;  // in menu order
  std::vector<int> codes;          // each item's dispatch code
  bool startEnabled = false;       // "Start Kivrel"
  bool removeIpEnabled = false;    // install mode's "Remove IP"
};

// The menu for an entry (nullptr: no selection).
FunctionMenu BuildFunctionMenu(const TMyGlobals* entry, bool loaderMode, const std::vector<std::string>& toolTexts);

// A chosen text's dispatch code: its position in the fixed list followed by the tool texts; -1
// for a text in neither.
int DispatchCode(const std::string& text, const std::vector<std::string>& toolTexts);

}  // namespace kx::dm
