// View and Scaling commands of the window.
#include "playback/window/view/view_commands.h"

#include <map>

#include "common/display_colours/palettes.h"
#include "common/palette_dialog/palette_dialog.h"
#include "playback/file/message_boxes.h"
#include "playback/display/raster_modes.h"
#include "playback/file/growing_file.h"
#include "playback/window/program/command_ids.h"
#include "playback/window/program/menu_state.h"
#include "playback/window/program/view_calls.h"
#include "ui/window/string_table.h"
#include "ui/window/window.h"
#include "ui/window/window_surface.h"

namespace kx::pb {

namespace {

constexpr std::uint16_t kPlotTypeBits = 0x6000;  // channel-mode bits 13-14
constexpr std::uint16_t kDigitalPlot = 0x6000;
constexpr std::uint16_t kSpecialInput = 0x2000;
constexpr std::size_t kUserPalettes = 798;  // parameter-file words of the user palettes
constexpr PbString kStrPaletteNumber = static_cast<PbString>(37);

// Palette `number` of `table` made the one in use, and the window drawn in it.
void ShowPalette(PlaybackProgram& p, ui::HWND window, const PaletteTable& table, unsigned number) {
  PlaybackDisplay& d = p.display;
  p.file.view.palette = number & 15;
  d.modes = ComputeRasterModes(table, static_cast<int>(number & 15), ui::DeviceCaps{}, d.grid.drawsIntoTile());
  RedrawView(p, window);
}

void Palette(PlaybackProgram& p, ui::HWND window, int step) {
  if (!p.fileOpen) return;
  ShowPalette(p, window, DisplayPalettes(p), static_cast<unsigned>(StepPalette(p.display.modes.palette, step, p.display.modes.twoColour)));
}

// User Palette: the dialog edits the user palettes; what it applies is shown at once, what OK
// keeps is also in the parameter block the palettes are built from.
void UserPalette(PlaybackProgram& p, ui::HWND window) {
  if (!p.fileOpen) return;
  PaletteTable table = DisplayPalettes(p);
  PaletteDialogState s;
  s.table = &table;
  s.number = p.file.view.palette & 15;
  s.chosen = ChoiceOf(table[s.number]);
  s.parameterFilePath = p.parameters.path;
  s.apply = [&p, window, &table](unsigned number, const PaletteChoice& chosen) {
    PaletteTable shown = table;
    StoreChoice(shown[number & 15], chosen);
    ShowPalette(p, window, shown, number);
  };
  s.tell = [](ui::HWND dialog, PaletteMessage message, const std::string& path) {
    switch (message) {
      case PaletteMessage::paletteNumber: MessageById(dialog, kStrPaletteNumber); return;
      case PaletteMessage::cannotOpen: MessageByIdWithText(dialog, PbString::cannotOpen, path); return;
      case PaletteMessage::cannotSeek: MessageByIdWithText(dialog, PbString::cannotSeek, path); return;
      case PaletteMessage::cannotClose: MessageByIdWithText(dialog, PbString::cannotClose, path); return;
      case PaletteMessage::cannotWrite: MessageByIdWithText(dialog, PbString::cannotWrite, path); return;
    }
  };
  const unsigned before = p.file.view.palette & 15;
  if (RunUserPaletteDialog(window, s) == 0) {
    ShowPalette(p, window, DisplayPalettes(p), before);  // Cancel after an Apply: back to the start
    return;
  }
  for (unsigned n = 0; n < 16; ++n) {
    const std::uint16_t word = PaletteWord(ChoiceOf(table[n]));
    if (ChoiceOf(table[n]) == ChoiceOf(DisplayPalettes(p)[n])) continue;
    p.parameters.block[kUserPalettes + 2 * n] = static_cast<std::uint8_t>(word & 0xFF);
    p.parameters.block[kUserPalettes + 2 * n + 1] = static_cast<std::uint8_t>(word >> 8);
  }
}

void LimitLine(PlaybackProgram& p, int line) {
  p.mouse.activeLine = line;
  p.spectrum.paneFocus = false;  // the keys act on the lines again
}

void Refresh(PlaybackProgram& p, ui::HWND window) {
  if (!p.fileOpen || !EditionOf(p.file).stillBeingWritten(p.file)) return;
  const std::uint64_t before = p.file.endOfData;
  RefreshGrowingFile(p.file);
  ShowRefreshedFile(p, window, before, false);
}

void AnalogPlot(PlaybackProgram& p, ui::HWND window) {
  const int ch = GetSelectedChannel(p.display.strips, p.selectedSlot);
  if (!p.fileOpen || ch < 0 || ch >= static_cast<int>(p.file.N)) return;
  std::vector<ChannelRecord> records = p.records();
  ChannelRecord& r = records[static_cast<std::size_t>(ch)];
  const std::uint16_t mode = ToggleAnalogPlot(r.channelMode);
  if (mode == r.channelMode) return;
  r.channelMode = mode;
  p.storeRecords(records);
  RedrawView(p, window);
  UpdateMenuState(p);
}

}  // namespace

void RegisterViewTexts() {
  static const std::map<ui::UINT, std::string> kTexts = {{37, "Please enter a Palette # between 0 and 15."}};
  ui::RegisterStrings(kTexts);
}

PaletteTable DisplayPalettes(const PlaybackProgram& p) {
  PaletteTable table = BuiltInPalettes();
  std::array<std::uint16_t, 16> words{};
  for (std::size_t i = 0; i < words.size(); ++i)
    words[i] = static_cast<std::uint16_t>(p.parameters.block[kUserPalettes + 2 * i] |
                                          p.parameters.block[kUserPalettes + 2 * i + 1] << 8);
  ApplyUserPalettes(table, words);
  return table;
}

int StepPalette(int palette, int step, bool twoColour) {
  if (twoColour) return palette == 0 ? 1 : 0;
  return ((palette + step) % 16 + 16) % 16;
}

std::uint16_t ToggleAnalogPlot(std::uint16_t channelMode) {
  const std::uint16_t type = channelMode & kPlotTypeBits;
  if (type == kDigitalPlot) return static_cast<std::uint16_t>((channelMode & ~kPlotTypeBits) | kSpecialInput);
  if (type == kSpecialInput) return static_cast<std::uint16_t>(channelMode | kDigitalPlot);
  return channelMode;
}

void RedrawView(PlaybackProgram& p, ui::HWND window) {
  if (ui::DC* dc = ui::GetDC(window)) {
    RefreshDisplay(p.display, *dc);
    ui::ReleaseDC(window, dc);
  }
  ui::InvalidateRect(window, nullptr, false);
}

void ShowRefreshedFile(PlaybackProgram& p, ui::HWND window, std::uint64_t endBefore, bool relayout) {
  DisplayLayout& l = p.display.layout;
  // The cursor's scan, taken before the layout has the new length: a file shown whole on the
  // screen moves its scans across it as it grows, and the cursor stays on its scan.
  const std::int64_t cursorScan = ComputeCursorOffset(p.display) / std::max(1, l.channels);
  const int cursorSub = p.display.cursor.cursorSubColumn;
  l.dataBytes = static_cast<std::int64_t>(p.file.endOfData - p.file.dataStart);
  if (relayout || p.file.endOfData != endBefore) {
    ResizeView(p, window);
    // The display's columns hold the scans read before: a grown file's are rebuilt from the
    // current position, so that the new scans are shown and the cursor can reach them.
    if (p.file.endOfData != endBefore) {
      RedrawView(p, window);
      if (ComputeCursorOffset(p.display) / std::max(1, l.channels) != cursorScan)
        GoToSyncPosition(p, window, cursorScan, cursorSub);
    } else {
      ui::InvalidateRect(window, nullptr, false);
    }
    return;
  }
  DrawStatusText(p, window);
}

int ViewCommand(PlaybackProgram& p, ui::HWND window, ui::UINT command) {
  switch (command) {
    case kCmdNextPalette: Palette(p, window, 1); break;
    case kCmdPreviousPalette: Palette(p, window, -1); break;
    case kCmdUserPalette: UserPalette(p, window); break;
    case kCmdLeftLimit: LimitLine(p, 1); break;
    case kCmdRightLimit: LimitLine(p, 2); break;
    case kCmdRefresh: Refresh(p, window); break;
    case kCmdAnalogPlot: AnalogPlot(p, window); break;
    default: break;
  }
  RefreshTitleAndMenus(p);
  return 0;
}

}  // namespace kx::pb
