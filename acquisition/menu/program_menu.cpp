// The menu bar, the system-menu item and the start-up's menu state.
#include "acquisition/menu/program_menu.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "acquisition/device/device_groups.h"
#include "acquisition/program/command_table.h"
#include "acquisition/program/state_queries.h"
#include "common/parameter_block.h"
#include "platform/filenames.h"
#include "platform/ini_file.h"
#include "ui/window/menu.h"

namespace kx::acq {

// Fits the menus to the device, the settings and an open file. SetStartupMenuState grays, deletes
// and inserts items once the main window has its menu; it belongs to start-up, as a second run
// would insert the add-ons again. SetFileOpenMenuLock then follows the recording, while
// LockedWhileFileOpen answers for a single command without touching the menu. The helpers share
// the handle in WindowState, fetched at first use.
void AddAlwaysOnTopItem(ui::HWND window) {
  ui::HMENU system = ui::GetSystemMenu(window, false);
  if (!system) return;
  ui::AppendMenu(system, ui::MF_SEPARATOR, 0);
  // Windows keeps the low four bits of a system command for itself and has its own commands from
  // 0xF000 up; 0x1000 keeps clear of both.
  ui::AppendMenu(system, ui::MF_STRING, kSysCmdAlwaysOnTop, "Always on &Top");
}

// Without a window or menu the call has no effect and is not remembered, so it must be made again
// once the menu exists.
void EnableMenuCommand(WindowState& s, ui::UINT command, bool enable) {
  if (s.menu == 0 && s.mainWindow) s.menu = ui::GetMenu(s.mainWindow);
  if (s.menu) ui::EnableMenuItem(s.menu, command, ui::MF_BYCOMMAND | (enable ? ui::MF_ENABLED : ui::MF_GRAYED));
}

void CheckMenuCommand(WindowState& s, ui::UINT command, bool check) {
  if (s.menu == 0 && s.mainWindow) s.menu = ui::GetMenu(s.mainWindow);
  if (s.menu) ui::CheckMenuItem(s.menu, command, ui::MF_BYCOMMAND | (check ? ui::MF_CHECKED : ui::MF_UNCHECKED));
}

// The state is const, so a handle fetched here is not stored. No menu, or an id the menu does not
// have, counts as not grayed.
bool IsMenuCommandGrayed(const WindowState& s, ui::UINT command) {
  const ui::HMENU menu = s.menu ? s.menu : ui::GetMenu(s.mainWindow);
  if (!menu) return false;
  const ui::UINT state = ui::GetMenuState(menu, command, ui::MF_BYCOMMAND);
  // Failure is tested first because in Windows it is -1, whose bits would all pass the gray test.
  return state != ui::kMenuFailed && (state & (ui::MF_GRAYED | ui::MF_DISABLED)) != 0;
}

// Grays by position from the left, as popups have no id.
void GrayTopLevelMenus(WindowState& s, unsigned count) {
  if (s.menu == 0 && s.mainWindow) s.menu = ui::GetMenu(s.mainWindow);
  for (unsigned i = 0; i < count && s.menu; ++i) {
    ui::EnableMenuItem(s.menu, i, ui::MF_BYPOSITION | ui::MF_GRAYED);
  }
}

namespace {

// A menu text without its first '&', for the ordering of the add-on items.
std::string WithoutAmpersand(std::string text) {
  if (const std::size_t at = text.find('&'); at != std::string::npos) text.erase(at, 1);
  return text;
}

// Where one text begins the other, the shorter comes first: "Plot" before "Plotter". The casts to
// unsigned char are needed because tolower is undefined for negative values.
int CompareNoCase(const std::string& a, const std::string& b) {
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    const int ca = std::tolower(static_cast<unsigned char>(a[i]));
    const int cb = std::tolower(static_cast<unsigned char>(b[i]));
    if (ca != cb) return ca < cb ? -1 : 1;
  }
  return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

}  // namespace

// Reads TEXT1, TEXT2 and so on from the Tools section until the first missing or empty one, and
// inserts each in alphabetical order.
void InsertAddOnItems(ui::HMENU submenu, const std::string& iniPath) {
  if (!submenu) return;
  // The items before the submenu's last one are kept in order; each insertion adds one.
  int sorted = ui::GetMenuItemCount(submenu) - 1;
  for (unsigned n = 1;; ++n) {
    char text[260] = {};
    const std::string key = "TEXT" + std::to_string(n);
    plat::GetPrivateProfileString("Tools", key.c_str(), "", text, sizeof text, iniPath.c_str());
    if (text[0] == '\0') break;
    // A removed entry still uses up its number, so the ids after it do not shift: with TEXT2
    // removed, TEXT3 is still 2003.
    if (plat::EqualsNoCase(text, "REMOVED")) continue;
    const std::string item = WithoutAmpersand(text);
    int position = 0;
    while (position < sorted) {
      char existing[260] = {};
      ui::GetMenuString(submenu, static_cast<ui::UINT>(position), existing, sizeof existing, ui::MF_BYPOSITION);
      // Stops only at a greater text, so equal texts keep their order in the ini file. With "Zoom"
      // in place, "&Alpha" is compared as "Alpha" and goes to position 0.
      if (CompareNoCase(WithoutAmpersand(existing), item) > 0) break;
      ++position;
    }
    // The id comes from the entry's number, not its position, and the text keeps its '&' for the
    // keyboard.
    ui::InsertMenu(submenu, static_cast<ui::UINT>(position), ui::MF_BYPOSITION | ui::MF_STRING,
                   kCmdFirstAddOn + n, text);
    ++sorted;
  }
}

void SetStartupMenuState(ProgramState& s) {
  const std::uint8_t w = s.device.workingLetter();
  const DeviceGroups& g = s.device.groups();
  const ParameterBlock& block = s.parameterFile.block;
  EnableMenuCommand(s, kCmdCopy, false);
  if (!TakesChannelsCommand(w)) EnableMenuCommand(s, kCmdChannels, false);
  // SetFileOpenMenuLock repeats this condition and the ones for Channels and RMS; a change to one
  // belongs in both.
  if (!StreamsOnItsOwn(w) && !g.t0Protocol && !g.series91x) EnableMenuCommand(s, kCmdMaximumSampleRate, false);
  // The RMS method needs its driver exports (Frequency's are followed by the menu state).
  if (!s.driver.rmsMethodAvailable()) EnableMenuCommand(s, kCmdRmsWindowSize, false);
  if (s.configuredLetter == 0x1E || g.gainPairs) {
    // Relies on the remote ids being consecutive.
    for (ui::UINT c = kCmdRemoteFirst; c <= kCmdRemoteLast; ++c) EnableMenuCommand(s, c, false);
  }
  if (s.menu == 0 && s.mainWindow) s.menu = ui::GetMenu(s.mainWindow);
  if (s.menu) {
    if (g.usbTextList) {
      ui::CheckMenuItem(s.menu, kCmdUsbOption1, ui::MF_BYCOMMAND | ((block.acquisitionFlags & 0x2000) ? ui::MF_CHECKED : ui::MF_UNCHECKED));
      ui::CheckMenuItem(s.menu, kCmdUsbOption2, ui::MF_BYCOMMAND | ((block.acquisitionFlags & 0x4000) ? ui::MF_CHECKED : ui::MF_UNCHECKED));
      if (g.usb7) ui::DeleteMenu(s.menu, kCmdMaximumUsbBurstRate, ui::MF_BYCOMMAND);
    } else {
      // kCmdUsbOption0 is the id of Reset Count, so that item goes too.
      for (ui::UINT c : {kCmdUsbOption0, kCmdMaximumUsbBurstRate, kCmdUsbOption1, kCmdUsbOption2}) {
        ui::DeleteMenu(s.menu, c, ui::MF_BYCOMMAND);
      }
    }
  }
  if (block.markOptions & 0x01) EnableMenuCommand(s, kCmdInsertCommentedMark, false);
  if (s.menu) {
    ui::CheckMenuItem(s.menu, kCmdToolbar, ui::MF_BYCOMMAND | (s.toolbarOn ? ui::MF_CHECKED : ui::MF_UNCHECKED));
    // The deletions above are in Settings and Preferences, so View is still at 2 and its submenu
    // at 11. If View is not found, 0 is passed and nothing is inserted.
    InsertAddOnItems(ui::GetSubMenu(s.menu, kViewMenuPosition) ? ui::GetSubMenu(ui::GetSubMenu(s.menu, kViewMenuPosition), kAddOnSubmenuPosition) : 0,
                     kToolsIniName);
    // These names stand for Low, High and Fixed Calibration (226, 227 and 205).
    for (ui::UINT c : {kCmdCalibration1, kCmdCalibration2, kCmdEngineeringUnits}) ui::DeleteMenu(s.menu, c, ui::MF_BYCOMMAND);
  }
}

namespace {

bool LockedDisplayMode(const ProgramState& s) {
  const DisplayMode mode = CurrentDisplayMode(s);
  return mode == DisplayMode::triggered || mode == DisplayMode::triggeredStorage;
}

}  // namespace

// Names the commands that SetFileOpenMenuLock grays, plus Channel Settings and Frequency, which
// UpdateMenuState grays through recordingOpen.
bool LockedWhileFileOpen(const ProgramState& s, ui::UINT command) {
  if (!s.recording.fileHeld()) return false;
  switch (command) {
    case kCmdOpen:
    case kCmdOpenReference:
    case kCmdSampleRate:
    case kCmdChannels:
    case kCmdMaximumSampleRate:
    case kCmdMaximumUsbBurstRate:
    case kCmdTriggeredStorage:
    case kCmdChannelSettings:
    case kCmdFrequency:
    case kCmdRmsWindowSize:
      return true;
    case kCmdScrollMode:
    case kCmdOscilloscopeMode:
      // The switch to these modes is locked only while a triggered mode is running.
      return LockedDisplayMode(s);
    default:
      return false;
  }
}

void SetFileOpenMenuLock(ProgramState& s) {
  const bool open = s.recording.state != 0;
  const std::uint8_t w = s.device.workingLetter();
  const DeviceGroups& g = s.device.groups();
  for (ui::UINT c : {kCmdOpen, kCmdOpenReference, kCmdSampleRate, kCmdMaximumUsbBurstRate, kCmdTriggeredStorage}) {
    EnableMenuCommand(s, c, !open);
  }
  // Closing the file must not enable what the device lacks, so the device's condition is tested
  // again along with the lock.
  EnableMenuCommand(s, kCmdChannels, !open && TakesChannelsCommand(w));
  EnableMenuCommand(s, kCmdMaximumSampleRate, !open && (StreamsOnItsOwn(w) || g.t0Protocol || g.series91x));
  EnableMenuCommand(s, kCmdRmsWindowSize, !open && s.driver.rmsMethodAvailable());
  // In the other modes both items are left as they are.
  if (LockedDisplayMode(s)) {
    EnableMenuCommand(s, kCmdScrollMode, !open);
    EnableMenuCommand(s, kCmdOscilloscopeMode, !open);
  }
}

}  // namespace kx::acq
