// Undo, Split, Exit/Enter Split, More and Less Bottom Y (see pane_commands.h).
#include "playback/window/view/pane_commands.h"

#include <algorithm>
#include <vector>

#include "playback/display/display_setup.h"
#include "playback/file/message_boxes.h"
#include "playback/window/program/command_ids.h"
#include "playback/window/program/menu_state.h"
#include "playback/window/program/mouse_handlers.h"
#include "playback/window/scaling/setting_commands.h"
#include "playback/window/spectrum/spectrum_pane.h"
#include "playback/window/xy/xy_pane.h"
#include "ui/window/input_state.h"
#include "ui/window/window.h"
#include "ui/window/window_surface.h"

namespace kx::pb {

namespace {

// The header's screen-format word (offset 24): waveforms per strip in the low byte, the slot
// multiplier in bits 8-9, the grid spacing in bits 10-15.
std::uint16_t FormatWord(const DataFileHeader& h) {
  return static_cast<std::uint16_t>(h.screenFormat | (h.slotsAndGrid << 8));
}

// Index of the per-format memory: waveforms per strip - 1.
std::size_t FormatSlot(const PlaybackProgram& p) { return p.header().screenFormat > 1 ? 1 : 0; }

// Puts back the waveforms per strip of the format word in use before the pane was shown, the
// strip count and the grid spacing kept: a user format of as many strips, overlapped or not.
void PutBackFormat(PlaybackProgram& p, ui::HWND window, std::uint16_t word) {
  const DataFileHeader h = p.header();
  const int waveformsPerStrip = word & 0xFF;
  if (waveformsPerStrip == h.screenFormat || (waveformsPerStrip != 1 && waveformsPerStrip != 2)) return;
  const int strips = std::max(1, int{h.stripCount});
  ApplyScreenFormat(p, window, waveformsPerStrip == 2 ? 10 + 4 * strips : 11 + 2 * strips);
}

int Undo(PlaybackProgram& p, ui::HWND window) {
  const int ch = GetSelectedChannel(p.display.strips, p.selectedSlot);
  std::vector<ChannelRecord> records = p.records();
  if (ch < 0 || ch != p.undo.channel || ch >= static_cast<int>(records.size())) return 0;
  ui::DC* dc = ui::GetDC(window);
  if (!dc) return 0;
  // The undo record takes the pair replaced, so a second Undo takes the change back again.
  const ScaleUndo before = p.undo;
  if (ChangeChannelScale(p.display, *dc, records, p.undo, ch, before.scale, before.offset)) p.storeRecords(records);
  ui::ReleaseDC(window, dc);
  UpdateMenuState(p);
  UpdateUndoMenuItem(p);
  return 0;
}

// The split line taken up from the keyboard at the line under the status text, with the
// pointer put on it.
void Split(PlaybackProgram& p, ui::HWND window) {
  const DisplayLayout& l = p.display.layout;
  if (!l.scrollBarShown || p.mouse.splitDrag) return;
  StartSplitDrag(p, window);
  ui::POINT at{std::max(0, l.readoutWidth / 2), p.mouse.splitRow};
  ui::ClientToScreen(window, &at);
  ui::SetCursorPos(at.x, at.y);
  p.keyRepeatStep = 0;
  ui::SetCursor(ui::LoadCursor("splitver"));
}

void ShowPane(PlaybackProgram& p, ui::HWND window, int n) {
  if (SetXyMode(p, window, n)) MessageById(window, static_cast<PbString>(kMsgNoMemoryXyPane));
  RefreshTitleAndMenus(p);
}

void MoreOrLessBottom(PlaybackProgram& p, ui::HWND window, int step) {
  const int before = p.display.layout.paneSixteenths;
  const int n = std::clamp(before + step, 0, 16);
  if (n == before) return;
  if (n == 0 && SpectrumShown(p)) {
    // The spectrum ends with its pane; the size it is remembered by stays the one it had
    // before it was made smaller step by step.
    const std::size_t slot = p.display.strips.overlapped ? 1 : 0;
    const int remembered = p.spectrum.paneSizes[slot];
    LeaveSpectrum(p, window);
    p.spectrum.paneSizes[slot] = remembered;
  }
  ShowPane(p, window, n);
}

}  // namespace

int FitPaneToStrips(const PlaybackProgram& p, int n, int floor) {
  const DisplayLayout& l = p.display.layout;
  const int strips = std::max(1, p.display.strips.strips);
  const auto stripsTooLow = [&](int size) {
    DisplayLayout trial = l;
    trial.paneSixteenths = size;
    LayoutWindowParts(trial);
    return trial.H / strips < 2 * l.textHeight + 2;
  };
  while (n > floor && stripsTooLow(n)) --n;
  return n;
}

void ToggleLowerPane(PlaybackProgram& p, ui::HWND window, bool leavingSpectrum) {
  SplitPaneMemory& m = p.split;
  const bool spectrum = SpectrumShown(p);
  const int size = p.display.layout.paneSixteenths;
  if (size > 0) {
    const std::size_t slot = FormatSlot(p);
    if (spectrum) {
      p.spectrum.paneSizes[slot] = size;
    } else {
      m.xySize[slot] = size;
      p.xy.rememberedSize = size;
    }
    if (m.formatBeforePane) PutBackFormat(p, window, *m.formatBeforePane);
    ShowPane(p, window, 0);
    return;
  }
  // The sizes are kept by the waveforms per strip in use, so the format stays as it is.
  if (!leavingSpectrum) m.formatBeforePane = FormatWord(p.header());
  const std::size_t slot = FormatSlot(p);
  int n = spectrum ? p.spectrum.paneSizes[slot] : (m.xySize[slot] > 0 ? m.xySize[slot] : p.xy.rememberedSize);
  n = FitPaneToStrips(p, std::clamp(n, 1, 16), 1);
  ShowPane(p, window, n);
}

int PaneCommand(PlaybackProgram& p, ui::HWND window, ui::UINT command) {
  if (!p.fileOpen) return 0;
  switch (command) {
    case kCmdUndo: return Undo(p, window);
    case kCmdSplit: Split(p, window); break;
    case kCmdExitEnterSplit: ToggleLowerPane(p, window, false); break;
    case kCmdMoreBottomY: MoreOrLessBottom(p, window, 1); break;
    case kCmdLessBottomY: MoreOrLessBottom(p, window, -1); break;
    default: break;
  }
  return 0;
}

}  // namespace kx::pb
