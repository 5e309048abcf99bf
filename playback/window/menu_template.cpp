// PlaybackMenu: items, pop-ups and the accelerators read from their hints.
#include "playback/window/menu_template.h"

#include <cctype>

#include "playback/window/program_state.h"
#include "ui/window/menu.h"
#include "ui/window/messages.h"

namespace kx::pb {

namespace {

using Item = ui::MenuTemplateItem;

// Builds the playback window's menu bar as a tree of template items and derives its accelerator
// table from the same tree, so a shortcut is written once, as the text after an item's tab.
// RegisterPlaybackMenu takes a fresh tree from Bar, lets the edition change it, has Collect walk
// it and turn hints into keys through AcceleratorOfHint, then registers both results.
// RemoveTemplateItem and InsertTemplateItemAfter edit such a tree in place by command id. No state
// is kept between calls, so an edit affects only the tree it was made on.
constexpr ui::UINT VK_MULTIPLY = 0x6A, VK_ADD = 0x6B, VK_SUBTRACT = 0x6D, VK_DIVIDE = 0x6F;
// The plus and minus of the main keyboard have codes of their own, apart from the keypad's above.
// That keeps "Gray+" (509, one pixel) and "Ctrl++" (510, ten pixels) on different physical keys.
constexpr ui::UINT VK_OEM_PLUS = 0xBB, VK_OEM_MINUS = 0xBD;

Item I(const char* text, ui::UINT id) { return Item(text, id); }
// The item starts disabled, but Collect does not look at the flags, so its id and its accelerator
// are gathered like those of an enabled item.
Item G(const char* text, ui::UINT id) { return Item(text, id, ui::MF_GRAYED); }
// Id 0 marks the entry as no command; Collect skips it for that reason.
Item Sep() { return Item("-", 0, ui::MF_SEPARATOR); }
// A pop-up also has id 0 and is recognised by its non-empty item list, so it must be given at
// least one item to be treated as a pop-up by the walks below.
Item Pop(const char* text, std::vector<Item> items) { return Item(text, 0, 0, std::move(items)); }

// The text after a tab is more than display: changing it changes the key that runs the command. An
// ampersand marks the mnemonic letter, and a doubled one, as in item 903, shows a literal
// ampersand.
std::vector<Item> Bar() {
  return {
      Pop("&File", {I("&Open...\tCtrl+O", 101), I("Save A&ll, Open Next\tAlt+F12", 111),
                    I("Sa&ve Cal, Open Next\tCtrl+F11", 112), I("No Sav&e, Open Next\tAlt+F10", 113), Sep(),
                    I("&Save\tCtrl+S", 102), I("Save &As...\tCtrl+V", 103), Sep(),
                    I("Expo&rt to Excel\tCtrl+Shift+X", 115), I("Calc&ulate...\tAlt+M", 105), I("&Note\tCtrl+N", 106),
                    I("&Commented Note...\tAlt+N", 107), I("S&ync\tCtrl+F4", 114), Sep(), I("&Print...\tCtrl+P", 108),
                    I("Print Se&tup...", 109), Sep(), I("E&xit...", 110)}),
      Pop("&Edit", {G("&Undo\tCtrl+Z", 201), Sep(), G("&Copy\tCtrl+C", 208), Sep(),
                    I("&Low Calibration...\tF9", 202), I("&High Calibration...\tF11", 203),
                    I("&Fixed Calibration...\tF12", 204), I("&Engineering Unit Settings...\tCtrl+F8", 213),
                    I("&Reset EU...\tCtrl+F12", 214), I("&Transfer Calibration...\tCtrl+F9", 211),
                    I("Re&store all EU...\tCtrl+F10", 212), Sep(), I("&Delete Mark\tCtrl+Delete", 205),
                    I("&Insert Mark\tInsert", 206), I("Clear &Marks to TM\tCtrl+Shift+E", 209),
                    I("User &Annotation...\tAlt+F11", 210), Sep(), I("Com&pression...\tF7", 207)}),
      Pop("&View", {I("&Assign Channel...\t=", 301), I("Assign Ran&ge...\t:", 316),
                    I("F&orward Range\tCtrl+Down", 317), I("Bac&kward Range\tCtrl+Up", 318),
                    Pop("&Format Screen",
                        {I("1 Waveform\tShift+1", 321), I("2 Waveforms, overlapped\tShift+2", 322),
                         I("2 Waveforms\tShift+3", 323), I("4 Waveforms, overlapped\tShift+4", 324),
                         I("4 Waveforms\tShift+5", 325), I("8 Waveforms, overlapped\tShift+6", 326),
                         I("8 Waveforms\tShift+7", 327), I("16 Waveforms, overlapped\tShift+8", 328),
                         I("16 Waveforms\tShift+9", 329), I("32 Waveforms, overlapped\tShift+0", 330),
                         I("User-specified format...\tShift+-", 331)}),
                    Sep(), I("&Statistics...\tCtrl+T", 303), I("&DAC Playback...\tCtrl+Shift+D", 319),
                    I("&Channel Settings...\tF10", 320), I("&Event Markers...\tF8", 304), Sep(),
                    I("&Next Palette\tAlt+P", 305), I("&Previous Palette\tAlt+Shift+P", 306),
                    I("&User Palette...\tCtrl+U", 307), Sep(), I("Spl&it", 308), I("E&xit/Enter Split\tCtrl+Y", 309),
                    I("More Bottom &Y\tY", 310), I("Less &Bottom Y\tAlt+Y", 311), Sep(),
                    I("&Left Limit\tAlt+F1", 313), I("&Right Limit\tCtrl+F1", 314), I("&Toggle Pane\tF6", 312), Sep(),
                    I("Refres&h\tShift+F5", 315)}),
      Pop("&Search", {I("&Next Mark\tCtrl+Right", 401), I("&Previous Mark\tCtrl+Left", 402),
                      I("Pea&k on Screen\tCtrl+K", 403), I("Valley on &Screen\tAlt+K", 404),
                      I("&Go to TM Position\tKeypad /", 405), I("&Center Cursor\tKeypad *", 406),
                      I("Go to &Range...\tCtrl+R", 407), I("Go to &Time...\tCtrl+Shift+T", 408),
                      I("&Autoscroll Right\tAlt+Right", 409), I("Autoscroll &Left\tAlt+Left", 410)}),
      Pop("S&caling", {I("&Limits...\tAlt+F9", 501), I("Di&vision...\tCtrl+Shift+V", 513),
                       I("&Autoscale\tAlt+A", 502), I("Show Dynamic &Range\tAlt+R", 503), I("&Grow\tUp", 504),
                       I("&Shrink\tDown", 505), I("&Invert\tCtrl+I", 506),
                       I("Waveform D&own 1 Pixel\tGray-", 507), I("Waveform &Down 10 Pixels\tCtrl+-", 508),
                       I("Waveform U&p 1 Pixel\tGray+", 509), I("Waveform &Up 10 Pixels\tCtrl++", 510),
                       I("A&nalog Plot\tAlt+Shift+N", 511), I("Digi&tal Plot...\tAlt+Shift+T", 512)}),
      Pop("&Transform", {I("&DFT\tCtrl+F", 701), I("&Windowed FFT...\tCtrl+W", 702),
                         I("&Mag Engr Units\tCtrl+M", 703), I("&Scale DB\tShift+F4", 704),
                         I("&Compress FRQ...\tCtrl+F3", 705), I("&Erase Frequency\tCtrl+E", 706),
                         I("&High-pass Filter\tCtrl+H", 707), I("&Low-pass Filter\tCtrl+L", 708),
                         I("&Inverse Transform\tAlt+I", 709), I("&Average Power...\tCtrl+A", 710),
                         I("&Output FRQ Data...\tAlt+D", 711)}),
      Pop("&XY", {I("Exit/Enter &XY\tCtrl+X", 801), G("&Deltas\tAlt+Shift+D", 802), G("&Slopes\tCtrl+Shift+S", 803),
                  G("&Area\tAlt+F3", 804), G("Ad&just Area\tShift+F3", 805), G("&Clear Areas\tCtrl+Shift+C", 806)}),
      Pop("&Options",
          {I("Data &Cursor\tAlt+F2", 901), I("&Data Display\tF2", 902), I("&Limit && Frequency Display\tAlt+L", 903),
           I("Units/Divisi&on\tCtrl+Shift+U", 920), I("&Acquisition Assignments\tCtrl+Shift+A", 904),
           I("Ra&w Unsigned Data\tCtrl+Shift+W", 942), Sep(), I("E&nable Live Display\tF3", 905),
           Pop("Select L&ive Display", {I("Time from &Beginning of File", 921), I("&Difference from TM pt", 922),
                                        I("&% Change from TM pt", 923), I("&Slope of line to TM pt", 924)}),
           I("Enable Time &Marker\tF4", 907),
           Pop("Select Mar&ker Display", {I("&Time from Marker", 931), I("&Samples from Marker", 932),
                                          I("&Hz for Cycle to Marker", 933), I("&Cycles/min for Cycle to Marker", 934)}),
           Sep(), I("%EO&F\tF5", 909), I("Cu&rsor Time\tCtrl+Shift+R", 916), I("&Start Time\tCtrl+B", 910),
           I("&End Time\tCtrl+Shift+B", 911), I("&Time/Division\tCtrl+D", 912), Sep(), I("E&vent Marks\tAlt+F8", 913),
           I("&Grids\tAlt+G", 914), I("Grid S&pacing...\tCtrl+G", 917), I("&User Annotation\tAlt+U", 915), Sep(),
           I("Enable Kivrel/XL\tAlt+Shift+X", 918), I("Disable Kivrel/XL\tAlt+Shift+Y", 919)}),
      Pop("&Help", {I("&Contents", 1101), I("&Keyboard", 1102), I("&Mouse", 1103), I("&Search for Help On...", 1104),
                    I("&How to Use Help", 1105), Sep(), I("&About KIVREL...", 1106)}),
  };
}

// Walks the tree depth first, so ids and keys come out in menu order. Either output may be null
// when the caller wants only the other.
void Collect(const std::vector<Item>& items, std::vector<ui::UINT>* ids, std::vector<ui::ACCEL>* keys) {
  for (const Item& item : items) {
    // This test has to come before the one on the id: pop-ups have id 0 too, and skipping them
    // there would lose all their items.
    if (!item.popup.empty()) {
      Collect(item.popup, ids, keys);
      continue;
    }
    if (item.id == 0) continue;
    if (ids) ids->push_back(item.id);
    const std::size_t tab = item.text.find('\t');
    if (keys && tab != std::string::npos) {
      // A hint without an accelerator is still shown in the menu. "=" (301) and ":" (316) give
      // nothing here, so those items add an id but no key.
      if (auto a = AcceleratorOfHint(item.text.substr(tab + 1), item.id)) keys->push_back(*a);
    }
  }
}

}  // namespace

// Strips the modifier prefixes, then tries what is left as a single letter or digit, as a function
// key and as a named key, in that order. Matching is case-sensitive for prefixes and names.
std::optional<ui::ACCEL> AcceleratorOfHint(const std::string& hint, ui::UINT command) {
  ui::ACCEL a;
  a.cmd = static_cast<std::uint16_t>(command);
  std::string rest = hint;
  for (;;) {
    // The length test keeps at least one character for the key itself: "Ctrl++" has six, so it
    // loses five and leaves "+", while a bare "Ctrl+" is not stripped and ends up matching
    // nothing. The loop starts over after each prefix, so modifiers may come in any order.
    if (rest.rfind("Ctrl+", 0) == 0 && rest.size() > 5) { a.fVirt |= ui::FCONTROL; rest.erase(0, 5); continue; }
    if (rest.rfind("Shift+", 0) == 0 && rest.size() > 6) { a.fVirt |= ui::FSHIFT; rest.erase(0, 6); continue; }
    if (rest.rfind("Alt+", 0) == 0 && rest.size() > 4) { a.fVirt |= ui::FALT; rest.erase(0, 4); continue; }
    break;
  }
  // Shift is left out here and tested separately where it is enough on its own.
  const bool modified = (a.fVirt & (ui::FCONTROL | ui::FALT)) != 0;
  if (rest.size() == 1 && std::isalnum(static_cast<unsigned char>(rest[0]))) {
    // A plain letter without a modifier is typed text (Y is the pane key: its own accelerator).
    a.key = static_cast<std::uint16_t>(std::toupper(static_cast<unsigned char>(rest[0])));
    // Digits fall under this rule as well: "Shift+1" becomes key '1' with FSHIFT, but a plain "1"
    // gets no accelerator and stays available as typed input.
    if (!modified && !(a.fVirt & ui::FSHIFT) && rest != "Y") return std::nullopt;
    return a;
  }
  // A lone "F", as in "Ctrl+F", has already returned as a letter. The digit check also keeps
  // std::stoi from throwing on a word that merely starts with F.
  if (rest.size() >= 2 && rest[0] == 'F' && std::isdigit(static_cast<unsigned char>(rest[1]))) {
    // The function key codes are consecutive: "F12" gives VK_F1 + 11.
    a.key = static_cast<std::uint16_t>(ui::VK_F1 + std::stoi(rest.substr(1)) - 1);
    return a;
  }
  // needsModifier marks keys that get an accelerator only together with Ctrl, Alt or Shift.
  struct Named { const char* name; ui::UINT key; bool needsModifier; };
  static const Named kNamed[] = {
      {"Delete", ui::VK_DELETE, false}, {"Insert", ui::VK_INSERT, false}, {"Right", ui::VK_RIGHT, true},
      {"Left", ui::VK_LEFT, true},      {"Up", ui::VK_UP, true},          {"Down", ui::VK_DOWN, true},
      {"Keypad /", VK_DIVIDE, false},   {"Keypad *", VK_MULTIPLY, false}, {"Gray-", VK_SUBTRACT, false},
      {"Gray+", VK_ADD, false},         {"-", VK_OEM_MINUS, true},        {"+", VK_OEM_PLUS, true}};
  for (const Named& n : kNamed) {
    if (rest != n.name) continue;
    // Plain arrows move the cursor and scale through the keyboard table.
    if (n.needsModifier && !modified && !(a.fVirt & ui::FSHIFT)) return std::nullopt;
    a.key = static_cast<std::uint16_t>(n.key);
    return a;
  }
  return std::nullopt;
}

// Reads the bar as Bar builds it, before any edition's changes, so the list can differ from the
// menu that is registered.
std::vector<ui::UINT> PlaybackMenuCommands() {
  std::vector<ui::UINT> ids;
  Collect(Bar(), &ids, nullptr);
  return ids;
}

// Removes the first match in menu order and reports whether there was one. Separators carry id 0,
// so passing 0 would take out the first separator.
bool RemoveTemplateItem(std::vector<Item>& items, ui::UINT id) {
  for (auto it = items.begin(); it != items.end(); ++it) {
    if (it->popup.empty() && it->id == id) {
      // Erasing invalidates the iterator, so the function must return at once instead of
      // continuing the loop.
      items.erase(it);
      return true;
    }
    if (RemoveTemplateItem(it->popup, id)) return true;
  }
  return false;
}

// Searches as RemoveTemplateItem does and puts the new item in the same list as the match,
// directly behind it. When `after` is not found, the tree stays unchanged and the result is false.
bool InsertTemplateItemAfter(std::vector<Item>& items, ui::UINT after, Item item) {
  for (auto it = items.begin(); it != items.end(); ++it) {
    if (it->popup.empty() && it->id == after) {
      // it + 1 may be the end of the list, which appends. The loop cannot go on afterwards because
      // the insertion may move the elements.
      items.insert(it + 1, std::move(item));
      return true;
    }
    // The item is passed as a copy, not moved, because a pop-up without a match must leave it
    // intact for the ones that follow.
    if (InsertTemplateItemAfter(it->popup, after, item)) return true;
  }
  return false;
}

void RegisterPlaybackMenu(const ProgramEdition& edition) {
  std::vector<Item> bar = Bar();
  // The edit must precede Collect: an item removed here then loses its accelerator too, and an
  // added one gets the key of its hint. An edition without an editMenu keeps the standard bar.
  if (edition.editMenu) edition.editMenu(bar);
  std::vector<ui::ACCEL> keys;
  Collect(bar, nullptr, &keys);
  ui::RegisterMenuTemplate(kPlaybackMenuName, bar);
  ui::RegisterAcceleratorTemplate(kPlaybackMenuName, keys);
}

}  // namespace kx::pb
