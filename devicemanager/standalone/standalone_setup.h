// What the Stand-alone Setup dialog keeps for the whole run of the program (the KX_913 object
// and the dialog state around it), and the ids of its controls and menu commands.
#pragma once

#include <cstdint>
#include <string>

#include "devicemanager/logger/kx913_config.h"
#include "devicemanager/logger/settings_sets.h"

namespace kx::dm {

struct StandaloneSetup {
  KX_913 config;
  std::string settingsFile = kSettingsFileName;  // the Windows folder's "KX913.ini"
  std::string helpFile = "vorna_dm.chm";
  std::string currentSetName = kLastConfiguredSet;
  bool changed = false;
  bool initialised = false;
  int rightClickedChannel = -1;  // 0-15
  double desiredRate = 300;      // the last rate the user typed
  std::uint8_t remoteOptions = 0;
  bool incompatible = false;     // a settings read changed values for a KX-918
  int servicePort = 0;           // "Open COM" of the service controls
  std::string serviceSettings;
};

inline constexpr char kConfigFormTemplate[] = "STANDALONESETUP";

// Control ids of the Stand-alone Setup dialog. Channel boxes: + row kPlusBox + k (channel k+1),
// - row kMinusBox + k (channel k+9), "SE"/"DIF" kModeBox + k.
enum ConfigFormIds : int {
  kPlusBox = 1001, kMinusBox = 1011, kModeBox = 1021,
  kPlusGroup = 1031, kMinusGroup = 1032, kModeGroup = 1033, kChannelGroup = 1034,
  kDescriptionLabel = 1040, kStatusLabel = 1041,
  kMemoryGroup = 1049, kCircular = 1050, kCloseAtEnd = 1051, kNewFileOnPowerLoss = 1052, kMultipleFilesBox = 1053,
  kRateGroup = 1059, kThroughputLabel = 1060, kPerChannelLabel = 1061, kChangeRate = 1062,
  kRemoteOptions = 1070, kSetClock = 1071, kConfigure = 1072,
  kLoadSettings = 1101, kSaveSettings = 1102, kSaveSettingsAs = 1103, kAccessHelp = 1104,
  kFramAddress = 1200, kFramData = 1201, kBinaryOutput = 1202, kReadFram = 1203, kWriteFram = 1204,
  kCommandText = 1205, kSendCommand = 1206, kServiceList = 1207, kClearList = 1208, kPortText = 1209,
  kSettingsText = 1210, kOpenCom = 1211, kCloseCom = 1212, kButton10 = 1213, kConfigureDigital = 1214,
};

}  // namespace kx::dm
