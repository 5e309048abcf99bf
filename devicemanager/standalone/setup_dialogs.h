// The sub-dialogs of the Stand-alone Setup dialog, each shown modally over it and acting on its
// configuration: Load Settings, Save Settings, Channel Settings (the right-clicked channel) and
// Remote Options.
#pragma once

namespace kx::dm {

class ConfigForm;

inline constexpr char kLoadSettingsTemplate[] = "LOADSETTINGS";
inline constexpr char kSaveSettingsTemplate[] = "SAVESETTINGS";
inline constexpr char kChannelSettingsTemplate[] = "CHANNELSETTINGS";
inline constexpr char kRemoteControlTemplate[] = "REMOTECONTROL";

enum SettingsDialogIds : int { kSettingsList = 2001, kSettingsDelete = 2002, kSettingsNew = 2003 };
enum ChannelSettingsIds : int {
  kRangeList = 2101, kEnabledBox = 2102, kDifferentialBox = 2103, kLowVolts = 2104, kLowValue = 2105,
  kHighVolts = 2106, kHighValue = 2107, kUnitsEdit = 2108, kPreviousChannel = 2109, kNextChannel = 2110,
  kSetAllChannels = 2111,
};
enum RemoteControlIds : int {
  kStorageEnable = 2201, kStorageLowTrue = 2202, kStorageHighTrue = 2203,
  kEventsEnable = 2204, kEventsFalling = 2205, kEventsRising = 2206,
};

void RunLoadSettings(ConfigForm& form);
void RunSaveSettings(ConfigForm& form);
void RunChannelSettings(ConfigForm& form);
void RunRemoteOptions(ConfigForm& form);

}  // namespace kx::dm
