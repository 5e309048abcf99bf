// PlaybackMenu: items, pop-ups and the accelerators read from their hints.
#include "playback/window/program/menu_template.h"

#include <cctype>

#include "playback/window/program/command_ids.h"
#include "playback/window/program/program_state.h"
#include "ui/window/menu.h"
#include "ui/window/messages.h"

namespace kx::pb {

namespace {

using Item = ui::MenuTemplateItem;

// Builds the playback window's menu bar as a tree of template items and derives the keyboard
// accelerators from the text after an item's tab. Bar makes a fresh tree on every call;
// RegisterPlaybackMenu lets the edition alter that tree, has Collect walk it and pass the hints to
// AcceleratorOfHint, and registers both results under one name. Because the keys are read from the
// altered tree, an item the edition removes loses its key and an item it adds can bring its own.
// The two template edits search the same tree by command id, and nothing here is kept between
// calls.
constexpr ui::UINT VK_MULTIPLY = 0x6A, VK_ADD = 0x6B, VK_SUBTRACT = 0x6D, VK_DIVIDE = 0x6F;
constexpr ui::UINT VK_OEM_PLUS = 0xBB, VK_OEM_MINUS = 0xBD;

Item I(const char* text, ui::UINT id) { return Item(text, id); }
// Grayed from the start: these commands stay unavailable until other code enables them, as
// FinishSelection does for Copy.
Item G(const char* text, ui::UINT id) { return Item(text, id, ui::MF_GRAYED); }
Item Sep() { return Item("-", 0, ui::MF_SEPARATOR); }
// A pop-up has id 0 and is recognised elsewhere by its non-empty item list, so its id must not be
// used to find it.
Item Pop(const char* text, std::vector<Item> items) { return Item(text, 0, 0, std::move(items)); }

// The text after a tab is more than a label: changing a hint changes the key that runs the
// command. A hint that AcceleratorOfHint doesn't accept, such as "=" or ":", is still shown in the
// menu but yields no accelerator.
std::vector<Item> Bar() {
  return {
      Pop("&File",
          {I("&Open...\tCtrl+O", kCmdOpen), I("Save A&ll, Open Next\tAlt+F12", kCmdSaveAllOpenNext),
           I("Sa&ve Cal, Open Next\tCtrl+F11", kCmdSaveCalOpenNext),
           I("No Sav&e, Open Next\tAlt+F10", kCmdNoSaveOpenNext), Sep(), I("&Save\tCtrl+S", kCmdSave),
           I("Save &As...\tCtrl+V", kCmdSaveAs), Sep(), I("Expo&rt to Excel\tCtrl+Shift+X", kCmdExportToExcel),
           I("Calc&ulate...\tAlt+M", kCmdCalculate), I("&Note\tCtrl+N", kCmdNote),
           I("&Commented Note...\tAlt+N", kCmdCommentedNote), I("S&ync\tCtrl+F4", kCmdSync), Sep(),
           I("&Print...\tCtrl+P", kCmdPrint), I("Print Se&tup...", kCmdPrintSetup), Sep(), I("E&xit...", kCmdExit)}),
      Pop("&Edit",
          {G("&Undo\tCtrl+Z", kCmdUndo), Sep(), G("&Copy\tCtrl+C", kCmdCopy), Sep(),
           I("&Low Calibration...\tF9", kCmdLowCalibration), I("&High Calibration...\tF11", kCmdHighCalibration),
           I("&Fixed Calibration...\tF12", kCmdFixedCalibration),
           I("&Engineering Unit Settings...\tCtrl+F8", kCmdEuSettings), I("&Reset EU...\tCtrl+F12", kCmdResetEu),
           I("&Transfer Calibration...\tCtrl+F9", kCmdTransferCalibration),
           I("Re&store all EU...\tCtrl+F10", kCmdRestoreAllEu), Sep(), I("&Delete Mark\tCtrl+Delete", kCmdDeleteMark),
           I("&Insert Mark\tInsert", kCmdInsertMark), I("Clear &Marks to TM\tCtrl+Shift+E", kCmdClearMarksToTm),
           I("User &Annotation...\tAlt+F11", kCmdUserAnnotation), Sep(), I("Com&pression...\tF7", kCmdCompression)}),
      Pop("&View",
          {I("&Assign Channel...\t=", kCmdAssignChannel), I("Assign Ran&ge...\t:", kCmdAssignRange),
           I("F&orward Range\tCtrl+Down", kCmdForwardRange), I("Bac&kward Range\tCtrl+Up", kCmdBackwardRange),
           Pop("&Format Screen",
               {I("1 Waveform\tShift+1", kCmdFormat1), I("2 Waveforms, overlapped\tShift+2", kCmdFormat2Overlapped),
                I("2 Waveforms\tShift+3", kCmdFormat2), I("4 Waveforms, overlapped\tShift+4", kCmdFormat4Overlapped),
                I("4 Waveforms\tShift+5", kCmdFormat4), I("8 Waveforms, overlapped\tShift+6", kCmdFormat8Overlapped),
                I("8 Waveforms\tShift+7", kCmdFormat8), I("16 Waveforms, overlapped\tShift+8", kCmdFormat16Overlapped),
                I("16 Waveforms\tShift+9", kCmdFormat16),
                I("32 Waveforms, overlapped\tShift+0", kCmdFormat32Overlapped),
                I("User-specified format...\tShift+-", kCmdUserFormat)}),
           Sep(), I("&Statistics...\tCtrl+T", kCmdStatistics), I("&DAC Playback...\tCtrl+Shift+D", kCmdDacPlayback),
           I("&Channel Settings...\tF10", kCmdChannelSettings), I("&Event Markers...\tF8", kCmdEventMarkers), Sep(),
           I("&Next Palette\tAlt+P", kCmdNextPalette), I("&Previous Palette\tAlt+Shift+P", kCmdPreviousPalette),
           I("&User Palette...\tCtrl+U", kCmdUserPalette), Sep(), I("Spl&it", kCmdSplit),
           I("E&xit/Enter Split\tCtrl+Y", kCmdExitEnterSplit), I("More Bottom &Y\tY", kCmdMoreBottomY),
           I("Less &Bottom Y\tAlt+Y", kCmdLessBottomY), Sep(), I("&Left Limit\tAlt+F1", kCmdLeftLimit),
           I("&Right Limit\tCtrl+F1", kCmdRightLimit), I("&Toggle Pane\tF6", kCmdTogglePane), Sep(),
           I("Refres&h\tShift+F5", kCmdRefresh)}),
      Pop("&Search",
          {I("&Next Mark\tCtrl+Right", kCmdNextMark), I("&Previous Mark\tCtrl+Left", kCmdPreviousMark),
           I("Pea&k on Screen\tCtrl+K", kCmdPeakOnScreen), I("Valley on &Screen\tAlt+K", kCmdValleyOnScreen),
           I("&Go to TM Position\tKeypad /", kCmdGoToTmPosition), I("&Center Cursor\tKeypad *", kCmdCenterCursor),
           I("Go to &Range...\tCtrl+R", kCmdGoToRange), I("Go to &Time...\tCtrl+Shift+T", kCmdGoToTime),
           I("&Autoscroll Right\tAlt+Right", kCmdAutoscrollRight),
           I("Autoscroll &Left\tAlt+Left", kCmdAutoscrollLeft)}),
      Pop("S&caling",
          {I("&Limits...\tAlt+F9", kCmdLimits), I("Di&vision...\tCtrl+Shift+V", kCmdDivision),
           I("&Autoscale\tAlt+A", kCmdAutoscale), I("Show Dynamic &Range\tAlt+R", kCmdShowDynamicRange),
           I("&Grow\tUp", kCmdGrow), I("&Shrink\tDown", kCmdShrink), I("&Invert\tCtrl+I", kCmdInvert),
           I("Waveform D&own 1 Pixel\tGray-", kCmdWaveformDown1),
           I("Waveform &Down 10 Pixels\tCtrl+-", kCmdWaveformDown10), I("Waveform U&p 1 Pixel\tGray+", kCmdWaveformUp1),
           I("Waveform &Up 10 Pixels\tCtrl++", kCmdWaveformUp10), I("A&nalog Plot\tAlt+Shift+N", kCmdAnalogPlot),
           I("Digi&tal Plot...\tAlt+Shift+T", kCmdDigitalPlot)}),
      Pop("&Transform",
          {I("&DFT\tCtrl+F", kCmdDft), I("&Windowed FFT...\tCtrl+W", kCmdWindowedFft),
           I("&Mag Engr Units\tCtrl+M", kCmdMagEngrUnits), I("&Scale DB\tShift+F4", kCmdScaleDb),
           I("&Compress FRQ...\tCtrl+F3", kCmdCompressFrq), I("&Erase Frequency\tCtrl+E", kCmdEraseFrequency),
           I("&High-pass Filter\tCtrl+H", kCmdHighPassFilter), I("&Low-pass Filter\tCtrl+L", kCmdLowPassFilter),
           I("&Inverse Transform\tAlt+I", kCmdInverseTransform), I("&Average Power...\tCtrl+A", kCmdAveragePower),
           I("&Output FRQ Data...\tAlt+D", kCmdOutputFrqData)}),
      Pop("&XY", {I("Exit/Enter &XY\tCtrl+X", kCmdExitEnterXy), G("&Deltas\tAlt+Shift+D", kCmdXyDeltas),
                  G("&Slopes\tCtrl+Shift+S", kCmdXySlopes), G("&Area\tAlt+F3", kCmdXyArea),
                  G("Ad&just Area\tShift+F3", kCmdXyAdjustArea), G("&Clear Areas\tCtrl+Shift+C", kCmdXyClearAreas)}),
      Pop("&Options", {I("Data &Cursor\tAlt+F2", kCmdDataCursor),
                       I("&Data Display\tF2", kCmdDataDisplay),
                       I("&Limit && Frequency Display\tAlt+L", kCmdLimitFrequencyDisplay),
                       I("Units/Divisi&on\tCtrl+Shift+U", kCmdUnitsPerDivision),
                       I("&Acquisition Assignments\tCtrl+Shift+A", kCmdAcquisitionAssignments),
                       I("Ra&w Unsigned Data\tCtrl+Shift+W", kCmdRawUnsignedData),
                       Sep(),
                       I("E&nable Live Display\tF3", kCmdEnableLiveDisplay),
                       Pop("Select L&ive Display", {I("Time from &Beginning of File", kCmdLiveFromBeginning),
                                                    I("&Difference from TM pt", kCmdLiveDifferenceFromTm),
                                                    I("&% Change from TM pt", kCmdLiveChangeFromTm),
                                                    I("&Slope of line to TM pt", kCmdLiveSlopeToTm)}),
                       I("Enable Time &Marker\tF4", kCmdTimeMarker),
                       Pop("Select Mar&ker Display",
                           {I("&Time from Marker", kCmdMarkerTime), I("&Samples from Marker", kCmdMarkerSamples),
                            I("&Hz for Cycle to Marker", kCmdMarkerHz),
                            I("&Cycles/min for Cycle to Marker", kCmdMarkerCyclesPerMinute)}),
                       Sep(),
                       I("%EO&F\tF5", kCmdPercentEof),
                       I("Cu&rsor Time\tCtrl+Shift+R", kCmdCursorTime),
                       I("&Start Time\tCtrl+B", kCmdStartTime),
                       I("&End Time\tCtrl+Shift+B", kCmdEndTime),
                       I("&Time/Division\tCtrl+D", kCmdTimePerDivision),
                       Sep(),
                       I("E&vent Marks\tAlt+F8", kCmdEventMarks),
                       I("&Grids\tAlt+G", kCmdGrids),
                       I("Grid S&pacing...\tCtrl+G", kCmdGridSpacing),
                       I("&User Annotation\tAlt+U", kCmdShowAnnotations),
                       Sep(),
                       I("Enable Kivrel/XL\tAlt+Shift+X", kCmdEnableLink),
                       I("Disable Kivrel/XL\tAlt+Shift+Y", kCmdDisableLink)}),
      Pop("&Help", {I("&Contents", kCmdHelpContents), I("&Keyboard", kCmdHelpKeyboard), I("&Mouse", kCmdHelpMouse),
                    I("&Search for Help On...", kCmdHelpSearch), I("&How to Use Help", kCmdHowToUseHelp), Sep(),
                    I("&About KIVREL...", kCmdAbout)}),
  };
}

// Walks the tree depth first, so ids and keys come out in menu order. Either output may be null
// when the caller wants just the other one.
void Collect(const std::vector<Item>& items, std::vector<ui::UINT>* ids, std::vector<ui::ACCEL>* keys) {
  for (const Item& item : items) {
    if (!item.popup.empty()) {
      // A pop-up contributes its contents and nothing of its own, since it has no command.
      Collect(item.popup, ids, keys);
      continue;
    }
    // Separators carry id 0 and are passed over, as is a pop-up whose last item has been removed.
    if (item.id == 0) continue;
    if (ids) ids->push_back(item.id);
    const std::size_t tab = item.text.find('\t');
    if (keys && tab != std::string::npos) {
      // For "&Save\tCtrl+S" the part passed on is "Ctrl+S". An empty result adds no key, but the
      // id has already been collected.
      if (auto a = AcceleratorOfHint(item.text.substr(tab + 1), item.id)) keys->push_back(*a);
    }
  }
}

}  // namespace

// Strips the modifiers from the front, then tries what is left as a single letter or digit, as a
// function key and as a named key, in that order. "Ctrl+Shift+X" sets FCONTROL and FSHIFT, leaves
// "X" and gives the key code of X.
std::optional<ui::ACCEL> AcceleratorOfHint(const std::string& hint, ui::UINT command) {
  ui::ACCEL a;
  a.cmd = static_cast<std::uint16_t>(command);
  std::string rest = hint;
  for (;;) {
    // The length test demands at least one character after the prefix, so a hint is never stripped
    // down to nothing. "Ctrl++" has six characters: the first five go and "+" remains to be found
    // in the table of names.
    if (rest.rfind("Ctrl+", 0) == 0 && rest.size() > 5) { a.fVirt |= ui::FCONTROL; rest.erase(0, 5); continue; }
    if (rest.rfind("Shift+", 0) == 0 && rest.size() > 6) { a.fVirt |= ui::FSHIFT; rest.erase(0, 6); continue; }
    if (rest.rfind("Alt+", 0) == 0 && rest.size() > 4) { a.fVirt |= ui::FALT; rest.erase(0, 4); continue; }
    break;
  }
  // Shift is left out here and tested separately below, where it also counts as a modifier.
  const bool modified = (a.fVirt & (ui::FCONTROL | ui::FALT)) != 0;
  if (rest.size() == 1 && std::isalnum(static_cast<unsigned char>(rest[0]))) {
    // A plain letter without a modifier is typed text (Y is the pane key: its own accelerator).
    a.key = static_cast<std::uint16_t>(std::toupper(static_cast<unsigned char>(rest[0])));
    // Shift alone is enough, so "Shift+1" becomes an accelerator while a bare "1" does not.
    // "Alt+Y" and the bare "Y" both pass and stay distinct through their flags.
    if (!modified && !(a.fVirt & ui::FSHIFT) && rest != "Y") return std::nullopt;
    return a;
  }
  // A lone "F" never gets this far, because the single-character case above has taken it. The
  // digit test also guarantees that stoi finds a number to read.
  if (rest.size() >= 2 && rest[0] == 'F' && std::isdigit(static_cast<unsigned char>(rest[1]))) {
    // The function key codes are consecutive: F12 gives VK_F1 + 12 - 1, eleven past VK_F1.
    a.key = static_cast<std::uint16_t>(ui::VK_F1 + std::stoi(rest.substr(1)) - 1);
    return a;
  }
  struct Named { const char* name; ui::UINT key; bool needsModifier; };
  // Names must match the whole remainder, including case. "Gray-" and "Gray+" mean the numeric
  // keypad and work without a modifier, while "-" and "+" mean the main keyboard and need one.
  // Thus "Gray-" and "Ctrl+-" reach different keys.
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
  // Punctuation hints such as "=" and ":" end here, being neither letters or digits nor names in
  // the table.
  return std::nullopt;
}

// Reads the unaltered bar, so an edition's removals and additions don't show in this list.
std::vector<ui::UINT> PlaybackMenuCommands() {
  std::vector<ui::UINT> ids;
  Collect(Bar(), &ids, nullptr);
  return ids;
}

// Depth first, and it stops at the first match, so a second item with the same id would stay.
// Pop-ups can't be removed this way, even when their last item goes. Separators share id 0, so
// passing 0 would take out the first separator.
bool RemoveTemplateItem(std::vector<Item>& items, ui::UINT id) {
  for (auto it = items.begin(); it != items.end(); ++it) {
    if (it->popup.empty() && it->id == id) {
      // The erase invalidates the iterator, so the search has to return at once instead of
      // continuing the loop.
      items.erase(it);
      return true;
    }
    if (RemoveTemplateItem(it->popup, id)) return true;
  }
  return false;
}

bool InsertTemplateItemAfter(std::vector<Item>& items, ui::UINT after, Item item) {
  for (auto it = items.begin(); it != items.end(); ++it) {
    if (it->popup.empty() && it->id == after) {
      // The new item lands in the same list as the one it follows, inside that pop-up. Insertion
      // may move the list's storage, which is why the loop isn't resumed.
      items.insert(it + 1, std::move(item));
      return true;
    }
    // The item is copied into the recursion, not moved: a pop-up without the wanted id must leave
    // it intact for the next one to try.
    if (InsertTemplateItemAfter(it->popup, after, item)) return true;
  }
  return false;
}

// The order matters: the edition's changes come first, then the keys are collected, then both
// templates are registered, so that the menu and its accelerators agree.
void RegisterPlaybackMenu(const ProgramEdition& edition) {
  std::vector<Item> bar = Bar();
  // The edition's hook is optional; without one the bar is registered as built.
  if (edition.editMenu) edition.editMenu(bar);
  std::vector<ui::ACCEL> keys;
  Collect(bar, nullptr, &keys);
  ui::RegisterMenuTemplate(kPlaybackMenuName, bar);
  ui::RegisterAcceleratorTemplate(kPlaybackMenuName, keys);
}

}  // namespace kx::pb
