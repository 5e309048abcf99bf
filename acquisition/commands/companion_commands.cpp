// The companion programs' commands and the remaining edit, option and help commands (see
// companion_commands.h).
#include "acquisition/commands/companion_commands.h"

#include <cstring>
#include <optional>

#include "acquisition/commands/command_dispatch.h"
#include "acquisition/commands/companion_programs.h"
#include "acquisition/commands/window_copy.h"
#include "acquisition/dialogs/info_dialogs.h"
#include "acquisition/dialogs/logo_bitmap.h"
#include "acquisition/dialogs/recording_dialogs.h"
#include "acquisition/menu/program_menu.h"
#include "acquisition/mouse/mouse_handlers.h"
#include "acquisition/program/command_table.h"
#include "acquisition/program/state_queries.h"
#include "acquisition/recording/recording_commands.h"
#include "acquisition/recording/recording_session.h"
#include "acquisition/recording/remote_modes.h"
#include "acquisition/view/display_calls.h"
#include "platform/folders.h"
#include "platform/settings.h"
#include "ui/bus/message_bus.h"
#include "ui/window/shell_open.h"
#include "ui/window/window.h"

namespace kx::acq {
namespace {

// 311: off starts the toolbar (it stays off when it could not start); on asks it to close. A
// toolbar that ended without telling (killed) is off: the command starts a new one.
void ToggleToolbar(ProgramState& s, ui::HWND window) {
  if (s.toolbarOn && s.toolbar && !plat::IsProcessAlive(*s.toolbar)) s.toolbarOn = false;
  if (!s.toolbarOn) {
    s.toolbarOn = StartZezadod(s, window);
  } else {
    if (s.slaveMessage) ui::PostMessageToAllTopLevel(s.slaveMessage, kCmdToolbarClose, window);
    s.toolbarOn = false;
  }
  s.settings.switches.zezaDod = s.toolbarOn;
  CheckMenuCommand(s, kCmdToolbar, s.toolbarOn);
}

// 109: with a file open it is closed, reviewed in the playback program (waited for) and opened
// again for append; without one, as Browse.
void Freeze(ProgramState& s, ui::HWND window) {
  if (s.recording.state != 1) {
    StartPlayback(s, window);
    return;
  }
  FreezeRecording(s, [&](const std::string& path) {
    RunPlaybackAndWait(s, window, path);
    return !s.shutdownDone && ui::IsWindow(window);  // the program may have been closed meanwhile
  });
}

void OpenAddOnWebPage(ui::HWND window) {
  const plat::SettingsKey key = plat::SettingsKey::Open(plat::SettingsRoot::CurrentUser, kAcquisitionSettingsKey);
  const std::string page = key ? key.queryString(kAddOnPageValue).value_or("") : "";
  if (!page.empty()) ui::ShellOpen(window, page);
}

int FirstEnabledChannel(const ChannelTable& s) {
  for (unsigned c = 0; c < kChannelTableSize; ++c) {
    if (s.enabled[c]) return static_cast<int>(c);
  }
  return -1;
}

// 206: the annotation of the current channel (the first enabled one when none has the focus),
// again for each channel the dialog names; after an OK the display and the .KVU side file follow.
// The side file follows whenever a recording file is held, also while it is being handed to the
// disk writer (the recording state is still 0 then): .KVU is what a recovery and a playback
// program following the recording read.
void RunUserAnnotation(ProgramState& s, ui::HWND window) {
  int channel = CurrentChannel(s);
  if (channel < 0) channel = FirstEnabledChannel(s);
  bool changed = false;
  while (channel >= 0 && channel < static_cast<int>(kChannelTableSize)) {
    ChannelStep step;
    if (RunAnnotationDialog(s, window, FieldRulesOf(s), channel, step) != 0) changed = true;
    channel = step.channel;
  }
  if (!changed) return;
  if (s.recording.file) WriteAnnotationSideFile(s);
  RebuildDisplay(s, window);
}

// 221: the area to copy: the whole client area when started with "-S", else the selection.
std::optional<ui::RECT> CopyArea(const ProgramState& s, ui::HWND window) {
  if (s.data.slaveMode) {
    ui::RECT client{};
    ui::GetClientRect(window, &client);
    return client;
  }
  const MouseSelection& band = s.mouse.band;
  if (!band.hasSelection) return std::nullopt;
  return ui::RECT{band.selection.left, band.selection.top, band.selection.right, band.selection.bottom};
}

void RunAbout(ProgramState& s, ui::HWND window) {
  AboutInfo info;
  info.groups = s.device.groups();
  info.featureFlagA = s.device.featureFlagA;
  info.isEthernet = s.device.isEthernet;
  const InstrumentIdentity& id = s.device.identity;
  info.firmware = id.firmware;
  info.ethernetSerial = id.serialNumber;
  info.optionByte = id.optionByte;
  info.calibrationTime = id.calibrationTime;
  if (const AcquisitionControlBlock* cb = s.controlBlock()) {
    std::copy(std::begin(cb->deviceSerial), std::end(cb->deviceSerial), info.identity.begin());
    // A serial instrument's server leaves the calibration time of its identification here.
    if (!s.device.isEthernet) {
      std::uint32_t seconds = 0;
      std::memcpy(&seconds, cb->deviceInfo, sizeof seconds);
      info.calibrationTime = seconds;
    }
  }
  RunAboutDialog(window, info, GetProgramDirFile(plat::ProgramFolder() + "KX361ANT", kLogoFileName));
}

}  // namespace

bool DispatchCompanionCommand(ProgramState& s, ui::HWND window, ui::UINT command) {
  if (command > kCmdAddOnWebPage) {
    RunAddOnCommand(s, window, command - kCmdAddOnWebPage);
    return true;
  }
  switch (command) {
    case kCmdBrowse:
      StartPlayback(s, window);
      return true;
    case kCmdFreeze:
      Freeze(s, window);
      return true;
    case kCmdToolbar:
      ToggleToolbar(s, window);
      return true;
    case kCmdAddOnWebPage:
      OpenAddOnWebPage(window);
      return true;
    case kCmdUserAnnotation:
      RunUserAnnotation(s, window);
      return true;
    case kCmdCopy: {
      // The selection's outline is drawn on the window's pixels: it goes before they are copied,
      // so that the picture shows only what the window shows.
      const std::optional<ui::RECT> area = CopyArea(s, window);
      EndSelectionOverlay(s, window);
      if (area) CopyWindowArea(window, *area);
      return true;
    }
    case kCmdRemoteEventsPlus:
    case kCmdRemoteEventsMinus:
    case kCmdRemoteStorage1:
    case kCmdRemoteStorage0:
      RunRemoteModeCommand(s, window, command);
      return true;
    case kCmdAbout:
      RunAbout(s, window);
      return true;
    default:
      return false;
  }
}

}  // namespace kx::acq
