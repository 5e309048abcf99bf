// The informational dialogs: the About box (ABOUTBOX, the program's version, its logo and the
// connected instrument's identity per family) and Channel Properties (PROPERTIESBOX, everything
// about one channel, with To Clipboard).
#pragma once

#include <array>
#include <cstdint>
#include <ctime>
#include <string>

#include "acquisition/dialogs/channel_properties_text.h"
#include "acquisition/dialogs/channel_stepping.h"
#include "acquisition/dialogs/logo_bitmap.h"
#include "acquisition/program/program_state.h"

namespace kx::acq {

inline constexpr int kAboutVersion = 3501;
inline constexpr int kAboutSerial = 3504;
inline constexpr int kAboutLogo = 3505;
inline constexpr int kAboutLastCalibrated = 3506;
inline constexpr int kAboutFirmware = 3508;
inline constexpr int kPropertiesList = 5300;
inline constexpr int kPropertiesToClipboard = 5301;

// The instrument identity the About box shows.
struct AboutInfo {
  DeviceGroups groups;
  bool featureFlagA = false;
  bool isEthernet = false;
  std::array<std::uint8_t, 5> identity{};  // control block 186
  std::uint32_t ethernetSerial = 0;
  std::uint8_t optionByte = 0;            // the information record's option byte (series 91x)
  std::time_t calibrationTime = 0;
  std::string firmware;
};

// The texts of 3504, 3506 and 3508 ("" when the family shows none).
struct AboutFields {
  std::string serial, lastCalibrated, firmware;
};
AboutFields AboutFieldsFor(const AboutInfo& info);

// The About box; the logo file is `logoPath`. Returns 1.
ui::INT_PTR RunAboutDialog(ui::HWND owner, const AboutInfo& info, const std::string& logoPath);

// The property lines' input of `channel` from the program's state; `dataPath` is the data file.
PropertiesInput PropertiesInputFor(const ProgramState& state, unsigned channel, const std::string& dataPath);

// Channel Properties: -1; `step` names the channel to reopen it for (none after Cancel).
ui::INT_PTR RunPropertiesDialog(ui::HWND owner, const PropertiesInput& in, const EnabledChannels& enabled,
                                ChannelStep& step);

}  // namespace kx::acq
