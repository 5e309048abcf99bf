// The command table's ids, password guard, toggles, accelerators and remote-mode rules.
#include "acquisition/program/command_table.h"

#include <algorithm>
#include <array>

#include "common/parameter_block.h"
#include "ui/window/messages.h"

namespace kx::acq {

// Answers questions about menu commands from fixed tables, and works out the new state when a
// switch or a remote mode is chosen. The toggle table ties a command to its switch: a caller gets
// the entry from FindOptionToggle, then passes it with the settings to OptionToggleOn or
// FlipOptionToggle. Nothing here keeps state between calls; the settings and modes belong to the
// caller.
bool NeedsPassword(ui::UINT command) {
  static constexpr std::array<ui::UINT, 7> kGuarded = {kCmdChannelSettings, kCmdLowCalibration, kCmdHighCalibration,
                                                       kCmdFixedCalibration, kCmdEuSettings, kCmdResetEu,
                                                       kCmdNewPassword};
  return std::find(kGuarded.begin(), kGuarded.end(), command) != kGuarded.end();
}

bool NeedsCurrentChannel(ui::UINT command) {
  static constexpr std::array<ui::UINT, 7> kPerChannel = {
      kCmdLowCalibration, kCmdHighCalibration, kCmdFixedCalibration, kCmdEuSettings,
      kCmdResetEu,        kCmdFrequency,       kCmdChannelProperties};
  return std::find(kPerChannel.begin(), kPerChannel.end(), command) != kPerChannel.end();
}

namespace {

using S = AcquisitionSwitches;
// Each row names its switch in one way: a member pointer with flag 0, or a null pointer with a
// flag bit. A row with neither would read as off and flip nothing.
constexpr OptionToggle kToggles[] = {
    {kCmdFastScroll, &S::fastScroll, 0, false},
    {kCmdOpenNewFileOnFull, &S::openNewFileOnFull, 0, false},
    {kCmdBeepOnFileFull, &S::beepOnFileFull, 0, false},
    {kCmdBeepOnGap, &S::beepOnGap, 0, false},
    {kCmdFrameRate, &S::frameRate, 0, false},
    {kCmdRecordNextFileOnFull, &S::recordNextFileOnFull, 0, false},
    {kCmdAlarmOnTrigger, &S::alarmOnTrigger, 0, false},
    {kCmdExitOnFull, nullptr, AcquisitionFlag::exitOnFull, false},
    {kCmdBroadcastSync, nullptr, AcquisitionFlag::broadcastSync, false},
    {kCmdWriteThrough, nullptr, AcquisitionFlag::writeThrough, false},
    {kCmdAllowRelativeCalibration, nullptr, AcquisitionFlag::allowRelativeCalibration, false},
    {kCmdGridsEarly, nullptr, AcquisitionFlag::gridsEarly, false},
    {kCmdUsbOption1, nullptr, AcquisitionFlag::resetCountOnNewFile, true},
    {kCmdUsbOption2, nullptr, AcquisitionFlag::resetCountOnManualRecord, true},
};

}  // namespace

std::span<const OptionToggle> OptionToggles() { return kToggles; }

std::optional<OptionToggle> FindOptionToggle(ui::UINT command) {
  for (const OptionToggle& t : kToggles) {
    if (t.command == command) return t;
  }
  return std::nullopt;
}

bool OptionToggleOn(const OptionToggle& t, const AcquisitionSettings& settings) {
  return t.option ? settings.switches.*t.option : (settings.acquisitionFlags & t.flag) != 0;
}

bool FlipOptionToggle(const OptionToggle& t, AcquisitionSettings& settings) {
  if (t.option) {
    settings.switches.*t.option = !(settings.switches.*t.option);
  } else {
    // XOR changes this one bit and keeps the others; the operands are promoted to int, so the
    // result is cast back to 16 bits.
    settings.acquisitionFlags = static_cast<std::uint16_t>(settings.acquisitionFlags ^ t.flag);
  }
  return OptionToggleOn(t, settings);
}

std::vector<ui::ACCEL> CommandAccelerators() {
  using ui::FCONTROL, ui::FSHIFT, ui::FVIRTKEY, ui::FALT;
  // FVIRTKEY goes into every entry, so letters are virtual-key codes and must be uppercase: 'x'
  // has the same code as VK_F9.
  auto key = [](std::uint8_t mods, unsigned vk, ui::UINT cmd) {
    return ui::ACCEL{static_cast<std::uint8_t>(FVIRTKEY | mods), static_cast<std::uint16_t>(vk),
                     static_cast<std::uint16_t>(cmd)};
  };
  return {
      key(FCONTROL, 'O', kCmdOpen),
      key(FCONTROL, 'R', kCmdRecord),
      key(FCONTROL, 'T', kCmdStop),
      key(FCONTROL, 'Z', kCmdUndo),
      key(FCONTROL, 'C', kCmdCopy),
      key(0, ui::VK_F9, kCmdLowCalibration),
      key(0, ui::VK_F11, kCmdHighCalibration),
      key(0, ui::VK_F12, kCmdFixedCalibration),
      key(FCONTROL, ui::VK_F8, kCmdEuSettings),
      key(0, ui::VK_F10, kCmdChannelSettings),
      key(FCONTROL, 'I', kCmdInvert),
      key(FALT, ui::VK_F9, kCmdLimits),
      key(FCONTROL | FSHIFT, 'V', kCmdDivision),
      key(FALT, 'R', kCmdShowDynamicRange),
  };
}

RemoteModes NextRemoteModes(RemoteModes m, ui::UINT command, bool exclusive) {
  const bool events = command == kCmdRemoteEventsPlus || command == kCmdRemoteEventsMinus;
  // Other ids would fall through to storage mode 2, so the caller must pass only the four remote
  // commands.
  const int chosen = (command == kCmdRemoteEventsPlus || command == kCmdRemoteStorage1) ? 1 : 2;
  // The references point into the by-value copy, so the caller's modes stay unchanged.
  int& mode = events ? m.events : m.storage;
  int& other = events ? m.storage : m.events;
  // With events 1, storage 2 and exclusive set, kCmdRemoteEventsMinus gives events 2, storage 0;
  // the same command again gives 0 and 0.
  mode = mode == chosen ? 0 : chosen;
  if (mode != 0 && exclusive) other = 0;
  return m;
}

}  // namespace kx::acq
