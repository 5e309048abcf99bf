// Menu availability of the per-channel commands.
#include "acquisition/menu/menu_state.h"

#include <initializer_list>

#include "acquisition/ids/command_ids.h"
#include "ui/window/menu.h"

namespace kx::acq {
namespace {

using namespace ui;

// Decides which channel commands can be chosen and carries that to the menu.
// ComputeMenuAvailability derives the codes from the inputs alone, and UpdateMenuState compares
// them with the caller's cache, so that an unchanged enable state costs no menu calls. The two
// lists name the items that follow the waveform and the channel state. The cache must stay with
// the menu it describes: a fresh menu needs an empty cache.
constexpr std::initializer_list<UINT> kWaveformCommands = {kCmdAssignChannel, kCmdAssignRange};
constexpr std::initializer_list<UINT> kChannelCommands = {
    kCmdLowCalibration, kCmdHighCalibration, kCmdFixedCalibration, kCmdEuSettings, kCmdResetEu,
    kCmdLimits, kCmdDivision, kCmdGrow, kCmdShrink, kCmdWaveformDown1, kCmdWaveformDown10, kCmdWaveformUp1,
    kCmdWaveformUp10,
    kCmdShowDynamicRange, kCmdInvert, kCmdChannelProperties};

UINT EnableFlag(std::uint8_t grayed) { return grayed ? MF_GRAYED : MF_ENABLED; }

void Enable(HMENU menu, std::initializer_list<UINT> commands, std::uint8_t grayed) {
  for (UINT c : commands) EnableMenuItem(menu, c, MF_BYCOMMAND | EnableFlag(grayed));
}

void Check(HMENU menu, UINT command, bool on) {
  CheckMenuItem(menu, command, MF_BYCOMMAND | (on ? MF_CHECKED : MF_UNCHECKED));
}

// True when the cache took a new value.
bool Changed(std::optional<std::uint8_t>& cached, std::uint8_t value) {
  // An empty cache equals no value, so the first update applies every enable state.
  if (cached == value) return false;
  cached = value;
  return true;
}

}  // namespace

// Starts from everything grayed and releases one level at a time; each early return leaves the
// deeper levels grayed.
MenuAvailability ComputeMenuAvailability(const MenuStateInputs& in) {
  MenuAvailability a;
  if (!in.waveformSelected) return a;
  a.noWaveform = 0;
  if (in.channel < 0) return a;
  a.noChannel = 0;
  a.invertChecked = in.displayScale < 0;
  // With usbTextList, only channel 8 can offer both plots, and only if it is digital-capable:
  // channel 3 is analog only even when capable.
  const bool analogOnly = !in.digitalCapable || (in.usbTextList && in.channel != 8);
  if (analogOnly) {
    a.analogChecked = true;
    a.digitalChecked = false;
    a.plotItemsGrayed = true;
    // The settings code is cleared only in this branch. A channel that offers both plots keeps the
    // default 1, so its Channel Settings and Frequency stay grayed.
    const bool settingsLocked = in.recordingOpen || (in.usbTextList && in.plottedDigital && !in.digitalCapable);
    a.noSettings = settingsLocked ? 1 : 0;
  } else {
    a.plotItemsGrayed = false;
    a.digitalChecked = in.plottedDigital;
    a.analogChecked = !in.plottedDigital;
  }
  return a;
}

void UpdateMenuState(HWND window, const MenuStateInputs& in, MenuStateCache& cache) {
  const HMENU menu = GetMenu(window);
  if (!menu) return;
  const MenuAvailability a = ComputeMenuAvailability(in);
  // Without a channel the marks stay as last set; their items do not describe anything then.
  if (a.noChannel == 0) {
    Check(menu, kCmdInvert, a.invertChecked);
    Check(menu, kCmdAnalogPlot, a.analogChecked);
    Check(menu, kCmdDigitalPlot, a.digitalChecked);
    for (UINT c : {kCmdAnalogPlot, kCmdDigitalPlot})
      EnableMenuItem(menu, c, MF_BYCOMMAND | (a.plotItemsGrayed ? MF_GRAYED : MF_ENABLED));
  }
  if (Changed(cache.noWaveform, a.noWaveform)) Enable(menu, kWaveformCommands, a.noWaveform);
  const bool channelChanged = Changed(cache.noChannel, a.noChannel);
  if (channelChanged) {
    Enable(menu, kChannelCommands, a.noChannel);
    // The Scaling menu is a popup without a command id, so it can only be reached by its position.
    if (!in.slaveMode)
      EnableMenuItem(menu, kScalingMenuPosition, MF_BYPOSITION | EnableFlag(a.noChannel));
  }
  if (Changed(cache.noSettings, a.noSettings)) {
    EnableMenuItem(menu, kCmdChannelSettings, MF_BYCOMMAND | EnableFlag(a.noSettings));
    // Frequency follows the settings code only if the driver has the exports; otherwise it is
    // grayed whatever the code.
    EnableMenuItem(menu, kCmdFrequency, MF_BYCOMMAND | EnableFlag(in.frequencyExports ? a.noSettings : 1));
  }
  // The Scaling title stands on the bar itself, which Windows does not repaint when its state
  // changes.
  if (channelChanged) DrawMenuBar(window);
}

}  // namespace kx::acq
