// The menu bar KX361AC and its accelerator table.
#include "acquisition/menu/menu_template.h"

#include <string>

#include "acquisition/display/display_geometry.h"
#include "acquisition/program/command_table.h"
#include "ui/window/accelerator.h"
#include "ui/window/messages.h"

namespace kx::acq {
namespace {

using Item = ui::MenuTemplateItem;

// The text a key of the accelerator table is shown with: "Ctrl+Shift+V", "F9".
std::string KeyText(const ui::ACCEL& a) {
  // Modifiers are added in a fixed order, whatever the order of the flags: V with FSHIFT and
  // FCONTROL gives "Ctrl+Shift+V".
  std::string text;
  if (a.fVirt & ui::FCONTROL) text += "Ctrl+";
  if (a.fVirt & ui::FSHIFT) text += "Shift+";
  if (a.fVirt & ui::FALT) text += "Alt+";
  // Covers F1 to F12, whose key codes are consecutive: VK_F1 + 8 gives 8 + 1, so "F9".
  if (a.key >= ui::VK_F1 && a.key <= ui::VK_F1 + 11) return text + "F" + std::to_string(a.key - ui::VK_F1 + 1);
  // The virtual key codes of letters and digits equal their ASCII characters, so the cast is right
  // for those. A key outside these groups, such as Delete, would need its own case above.
  return text + static_cast<char>(a.key);
}

// A command item, with the key that reaches it after a tab.
Item Command(const std::string& text, ui::UINT command) {
  // Built at the first call and kept, as every item of the bar searches it.
  static const std::vector<ui::ACCEL> keys = CommandAccelerators();
  for (const ui::ACCEL& a : keys) {
    // The first match wins: a command with two keys in the table shows only the earlier one. The
    // tab makes Windows set the key text in a column of its own.
    if (a.cmd == command) return Item(text + "\t" + KeyText(a), command);
  }
  return Item(text, command);
}

// An item that starts grayed: Undo, until a channel was rescaled.
Item Grayed(Item item) {
  // Adds the flag to those the item already has, so the text, key and id from Command stay.
  item.flags |= ui::MF_GRAYED;
  return item;
}

Item Separator() { return Item("-", 0, ui::MF_SEPARATOR); }

// The id is 0, so code that needs a popup must find it by position; moving one can break such
// code.
Item Popup(const std::string& text, std::vector<Item> items) { return Item(text, 0, 0, std::move(items)); }

std::vector<Item> FileMenu() {
  // The items read row by row, left to right, not down the columns. The numbers in these menus are
  // the ids of command_ids.h and must be changed together with them: 101 here is kCmdOpen.
  return {Command("&Open...", 101),         Command("Open &Reference File...", 102), Command("&Close", 103),
          Separator(),                      Command("&Record", 105),                 Command("&Stop", 106),
          Separator(),                      Command("&Browse", 107),                 Command("&Freeze", 109),
          Separator(),                      Command("Save &Default Setup", 104),     Separator(),
          Command("E&xit", 108)};
}

std::vector<Item> EditMenu() {
  // Undo is the one item grayed by the template itself; Copy is grayed later, by
  // SetStartupMenuState.
  return {Grayed(Command("&Undo", 201)),         Command("&Copy", 221),
          Separator(),                   Command("Insert Mar&k", 207),
          Command("Insert Commented &Mark...", 208), Separator(),
          Command("User &Annotation...", 206)};
}

// Position 11 is the add-on submenu: the add-on items are sorted in above its last item.
std::vector<Item> ViewMenu() {
  std::vector<Item> formats;
  for (std::size_t i = 0; i < kScreenFormats.size(); ++i) {
    // The id follows from the place in kScreenFormats: the entry at index 2 gets
    // kFormatCommandFirst + 2. Reordering that table therefore changes which id each format has.
    formats.push_back(Command(std::string(kScreenFormats[i].menuText), kFormatCommandFirst + static_cast<ui::UINT>(i)));
  }
  formats.push_back(Command("&User-specified...", kUserFormatCommand));
  // Separators and popups count as positions: Assign Channel is 0, Format Screen 4, the second
  // separator 9 and Add-ons 11. An item added or removed above Add-ons has to be matched in
  // kAddOnSubmenuPosition. The length of the format list does not matter, since it sits in its own
  // popup.
  return {Command("&Assign Channel", 301),
          Command("Assign Ran&ge", 308),
          Command("F&orward Range", 309),
          Command("Bac&kward Range", 310),
          Popup("&Format Screen", std::move(formats)),
          Separator(),
          Command("&Next Palette", 305),
          Command("&Previous Palette", 306),
          Command("User Pa&lette...", 307),
          Separator(),
          Command("&ZezaDod", 311),
          Popup("A&dd-ons", {Command("&Web site to download more", 2000)}),
          Separator(),
          Command("Channel &Properties...", 312)};
}

std::vector<Item> ScalingMenu() {
  // UpdateMenuState grays this menu as a whole when no channel is selected, and its channel items
  // by id. The two plot items are not in that list; their state is set on each update that has a
  // channel.
  return {Command("&Limits...", 501),         Command("&Division...", 513),       Command("Show Dynamic &Range", 503),
          Command("&Grow", 502),              Command("&Shrink", 505),            Command("&Invert", 506),
          Command("Waveform Down 1 Pixel", 507), Command("Waveform Down 10 Pixels", 508),
          Command("Waveform Up 1 Pixel", 509),   Command("Waveform Up 10 Pixels", 510),
          Command("&Analog Plot", 511),       Command("Digital &Plot...", 512)};
}

// The acquisition's rates and channels and the calibration (Low, High and Fixed Calibration are
// removed at start-up: their keys reach them).
std::vector<Item> SettingsMenu() {
  // What remains of this menu depends on the device: SetStartupMenuState deletes Reset Count and
  // Maximum USB Burst Rate by id when the device is not in the usbTextList group. Since it works
  // by id, the order here is free.
  return {Command("&Sample Rate...", 202),
          Command("&Maximum Sample Rate...", 219),
          Command("Maximum &USB Burst Rate...", 248),
          Command("&Channels...", 203),
          Command("Channel Se&ttings...", 204),
          Command("&Frequency...", 243),
          Command("&RMS Window Size...", 242),
          Command("Reset C&ount", 245),
          Separator(),
          Command("&Low Calibration...", 226),
          Command("&High Calibration...", 227),
          Command("F&ixed Calibration...", 205),
          Command("&Engineering Unit Settings...", 249),
          Command("Reset E&U", 250),
          Separator(),
          Command("New &Password...", 228)};
}

// How the live display shows the channels.
std::vector<Item> OptionsMenu() {
  // Many of these items carry check marks, which the template leaves off; SetOptionMenuChecks and
  // CheckDisplayModeItems set them from the settings once the menu exists.
  return {Command("&Compression...", 209),    Command("Compression x2", 210),     Command("Compression /2", 211),
          Command("&Update Interval...", 213), Command("Scroll &Limit...", 214),  Command("S&kip Factor...", 215),
          Separator(),                         Command("Current &Data", 1061),     Command("Data Displa&y", 1062),
          Command("Li&mit Display", 1063),     Command("Units/&Division", 1079),   Command("&Grids", 1065),
          Command("Grid &Spacing...", 1078),   Command("User &Annotation", 1066),
          Command("Show grids and annotation &early", 251),                        Command("&Fast Scroll", 1071),
          Command("F&rame Rate", 218),         Separator(),                        Command("Scroll M&ode", 1067),
          Command("&Oscilloscope Mode...", 1068), Command("&Triggered Storage...", 1070),
          Command("Pause &Graphics", 1072)};
}

// The recording's and the program's switches.
std::vector<Item> PreferencesMenu() {
  // The four Remote items have the consecutive ids 1074 to 1077, which SetStartupMenuState grays
  // as one range. The last two, 246 and 247, are kCmdUsbOption1 and kCmdUsbOption2 and are deleted
  // there for devices outside the usbTextList group.
  return {Command("Beep on &Gap", 217),
          Command("&Alarm on Trigger", 229),
          Command("Beep on &File Full", 1073),
          Separator(),
          Command("&Open New File on Full", 222),
          Command("&Record Next File on Full", 223),
          Command("E&xit on Full", 234),
          Separator(),
          Command("Remote &Events +", 1074),
          Command("Remote Events -", 1075),
          Command("Remote &Storage 1", 1076),
          Command("Remote Storage 0", 1077),
          Separator(),
          Command("Allow Relative &Calibration", 241),
          Command("&Write Through", 232),
          Command("&Broadcast Sync Messages", 233),
          Command("Reset Count on &New File Record", 246),
          Command("Reset Count on &Manual Record", 247)};
}

std::vector<Item> HelpMenu() {
  return {Command("&Contents", 1101),        Command("&Keyboard", 1102),    Command("&Mouse", 1103),
          Command("&Search for Help On...", 1104), Command("&How to Use Help", 1105), Separator(),
          Command("&About...", 1106)};
}

}  // namespace

// The order is part of the contract: File is 0, Edit 1, View 2, Scaling 3 and Settings 4.
// kViewMenuPosition and kScalingMenuPosition hold two of these numbers, and GrayTopLevelMenus
// counts from the left, so a count of 5 ends with Settings. A new menu can go after Settings
// without disturbing them.
std::vector<ui::MenuTemplateItem> MenuBarTemplate() {
  return {Popup("&File", FileMenu()),          Popup("&Edit", EditMenu()),
          Popup("&View", ViewMenu()),          Popup("S&caling", ScalingMenu()),
          Popup("&Settings", SettingsMenu()),  Popup("&Options", OptionsMenu()),
          Popup("&Preferences", PreferencesMenu()), Popup("&Help", HelpMenu())};
}

// Has to run before the menu or the accelerators are loaded by the name KX361AC. Later calls
// return at the flag.
void RegisterMenuTemplates() {
  static bool done = false;
  if (done) return;
  done = true;
  ui::RegisterMenuTemplate("KX361AC", MenuBarTemplate());
  // Takes the same table that Command reads for the item texts, so the keys shown are the keys
  // that work.
  ui::RegisterAcceleratorTemplate("KX361AC", CommandAccelerators());
}

}  // namespace kx::acq
