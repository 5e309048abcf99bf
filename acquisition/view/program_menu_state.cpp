// The menu state from the program state.
#include "acquisition/view/program_menu_state.h"

#include "acquisition/menu/program_menu.h"
#include "acquisition/view/program_scaling.h"

namespace kx::acq {

// Gathers the selection, its channel, the device and the recording state into one MenuStateInputs
// value, which UpdateMenuState then applies to the main window's menu together with s.menuCache.
MenuStateInputs MenuStateInputsOf(const ProgramState& s) {
  MenuStateInputs in;
  in.waveformSelected = SelectedWaveform(s) >= 0;
  const int c = SelectedWaveformChannel(s);
  in.channel = c;
  // Without a channel c is -1: in.channel still carries it, while the scale and the digital flags
  // keep their MenuStateInputs defaults and the table is not indexed.
  if (c >= 0 && c < static_cast<int>(kChannelTableSize)) {
    const ChannelRecord& r = s.channels[static_cast<std::size_t>(c)];
    in.displayScale = r.displayScale;
    in.digitalCapable = (r.channelMode & kInputSpecial) != 0;
    in.plottedDigital = (r.channelMode & kInputShownDigital) != 0;
  }
  in.usbTextList = s.device.groups().usbTextList;
  in.recordingOpen = s.recording.file != nullptr;
  in.frequencyExports = s.driver.frequencyMethodAvailable();
  in.slaveMode = s.data.slaveMode;
  return in;
}

void UpdateMenuState(ProgramState& s) {
  if (s.mainWindow) UpdateMenuState(s.mainWindow, MenuStateInputsOf(s), s.menuCache);
}

void RefreshFileOpenMenus(ProgramState& s) {
  SetFileOpenMenuLock(s);
  UpdateMenuState(s);
}

}  // namespace kx::acq
