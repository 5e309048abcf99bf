// The commands of the display setting dialogs.
#include "playback/window/scaling/setting_commands.h"

#include <algorithm>

#include "playback/display/display_setup.h"
#include "playback/file/message_boxes.h"
#include "playback/file/sample_stepper.h"
#include "playback/window/edit/annotation_commands.h"
#include "playback/window/program/command_ids.h"
#include "playback/window/program/menu_state.h"
#include "playback/window/scaling/setting_dialogs.h"
#include "playback/window/program/view_calls.h"
#include "playback/window/view/view_commands.h"
#include "ui/window/window.h"
#include "ui/window/window_surface.h"

namespace kx::pb {

namespace {

// Carries out the display setting commands: each one reads the current state, runs its dialog and,
// for an accepted answer, writes the result back and redraws. Settings live in two places, the
// file's header, records or view and the display's own layout, grid and digital settings, and both
// have to be updated before the redraw or they disagree. Headers and records are edited as copies
// and take effect when stored. SettingCommand is the entry for the menu, while ApplyScreenFormat
// also serves callers that already have a format index.
constexpr std::uint16_t kDigitalPlot = 0x6000;  // channel-mode bits 13-14: plotted as bit rows
constexpr std::uint8_t kMethodBits = kDisplayCompressionMethodMask;

void Compression(PlaybackProgram& p, ui::HWND window) {
  PlaybackDisplay& d = p.display;
  DisplayLayout& l = d.layout;
  ViewState& v = p.file.view;
  // One signed number stands for the pair K and E: K=8 with E=1 is 8, and E=4 is -4, a stretch to
  // four columns per scan.
  const long current = l.E == 1 ? l.K : -l.E;
  CompressionChoice choice{current, v.columnMethod};
  const bool milliseconds = (p.parameters.displayOptions & 0x04) != 0;
  // Time of 20 samples of a channel, the unit that the dialog multiplies by the compression. An
  // interval of 0.001 s gives 0.02, or 20 when milliseconds are shown.
  const double oneDivision = p.file.sampleInterval() * 20 * (milliseconds ? 1000 : 1);
  const CompressionLimits limits = CompressionLimitsFor(l.lastScan + 1, l.W, CountScreens(l));
  const int answer = CompressionDialog(window, choice, limits, oneDivision, milliseconds ? "mS /DIV" : "SEC/DIV");
  if (answer == 0) return;
  // The edition may supply no such function, and then this is false. True forces the view to be
  // set up again below, even at an unchanged compression.
  const bool again = p.edition->compressionChosen && p.edition->compressionChosen(p, window, answer, choice.compression);
  // "M&aximum" after a re-read: the whole file as it is now on one screen.
  if (again && answer == -1) choice.compression = CompressionLimitsFor(l.lastScan + 1, l.W, CountScreens(l)).largest;
  if (choice.method != v.columnMethod) {
    // Only the method is refused here. A new compression from the same dialog is still applied
    // below.
    if (choice.method == kMethodMxMn && v.liveDisplayMode != 0) {
      MessageById(window, kStrMxMnNeedsTime);
    } else {
      v.columnMethod = choice.method;
      // The method sits from bit 4 upward, so method 2 is stored as 0x20 and the bits outside the
      // mask are kept.
      v.displayOptions2 = static_cast<std::uint8_t>((v.displayOptions2 & ~kMethodBits) | (choice.method << 4));
      // A changed compression gets its redraw from the block below.
      if (choice.compression == current) RedrawView(p, window);
    }
  }
  if (choice.compression != current || again) {
    // Must come before SetViewCompression, while the layout still has the old compression.
    ComputeCursorOffset(d);
    // Splits the signed number again: 8 gives k=8, e=1 and -4 gives k=1, e=4.
    const int k = choice.compression > 0 ? static_cast<int>(choice.compression) : 1;
    const int e = choice.compression > 0 ? 1 : static_cast<int>(-choice.compression);
    SetViewCompression(p, window, k, e);
    // Puts the cursor in the middle of a stretched scan: -5 gives sub-column 2.
    d.cursor.cursorSubColumn = choice.compression > 0 ? 0 : static_cast<int>(-choice.compression / 2);
    if (FileFitsScreen(l)) p.continuousFill = false;
    // Dividing the cursor's sample by the channel count gives its scan. The max keeps a channel
    // count of zero from dividing by zero.
    GoToSyncPosition(p, window, d.cursor.cursorSample / std::max(1, l.channels));
    ui::InvalidateRect(window, nullptr, false);
  }
  DrawStatusText(p, window);
}

void UserFormat(PlaybackProgram& p, ui::HWND window) {
  const DataFileHeader h = p.header();
  int code = 0;
  if (ScreenFormatDialog(window, h.screenFormat * h.stripCount, h.screenFormat > 1, code) != 1) return;
  // Bit 0 of the code is clear for an overlapped format and the rest is the waveform count: 9
  // means 4 separate waveforms, 12 means 6 overlapped.
  ApplyScreenFormat(p, window, GetScreenFormatIndex(code / 2, (code & 1) == 0));
}

void DigitalPlot(PlaybackProgram& p, ui::HWND window) {
  const int ch = GetSelectedChannel(p.display.strips, p.selectedSlot);
  if (ch < 0 || ch >= static_cast<int>(p.file.N)) return;
  std::vector<ChannelRecord> records = p.records();
  ChannelRecord& r = records[static_cast<std::size_t>(ch)];
  std::uint8_t bits = r.gainRange;
  // The channel is plotted as bit rows whatever the dialog's answer.
  r.channelMode |= kDigitalPlot;
  if (DigitalInversionDialog(window, ch + 1, bits) == 1) r.gainRange = bits;
  p.storeRecords(records);
  std::uint16_t& setting = p.display.digitalSettings[static_cast<std::size_t>(ch)];
  // The display keeps its own copy of the inversion bits in the high byte: 0x0012 with bits 0x05
  // becomes 0x0512.
  setting = static_cast<std::uint16_t>((setting & 0xFF) | (r.gainRange << 8));
  RedrawView(p, window);
  UpdateMenuState(p);
}

void GridSpacing(PlaybackProgram& p, ui::HWND window) {
  DataFileHeader h = p.header();
  // The spacing takes the upper six bits of the byte, so 0x2A reads as 10. The low two bits belong
  // to another setting and are put back when storing.
  int value = h.slotsAndGrid >> 2;
  if (GridSpacingDialog(window, value) != 1) return;
  h.slotsAndGrid = static_cast<std::uint8_t>((h.slotsAndGrid & 0x03) | (value << 2));
  p.storeHeader(h);
  PlaybackDisplay& d = p.display;
  d.grid.division = value;
  RebuildStripTile(p);  // with the strips' annotations
  RedrawView(p, window);
}

}  // namespace

void ApplyScreenFormat(PlaybackProgram& p, ui::HWND window, int index) {
  if (!p.fileOpen) return;
  DataFileHeader h = p.header();
  const std::vector<ChannelRecord> records = p.records();
  ui::DC* dc = ui::GetDC(window);
  if (!dc) return;
  SetScreenFormat(p.display, *dc, h, records, index, p.selectedSlot);
  ui::ReleaseDC(window, dc);
  p.storeHeader(h);
  ui::InvalidateRect(window, nullptr, false);
  RefreshTitleAndMenus(p);
}

int SettingCommand(PlaybackProgram& p, ui::HWND window, ui::UINT command) {
  if (!p.fileOpen) return 0;
  // Done before any command runs, since the dialogs look up their refusal texts by id.
  RegisterSettingDialogs();
  switch (command) {
    case kCmdCompression: Compression(p, window); break;
    case kCmdUserFormat: UserFormat(p, window); break;
    case kCmdDigitalPlot: DigitalPlot(p, window); break;
    case kCmdGridSpacing: GridSpacing(p, window); break;
    default: break;
  }
  RefreshTitleAndMenus(p);
  return 0;
}

}  // namespace kx::pb
