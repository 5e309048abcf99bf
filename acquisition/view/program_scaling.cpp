// The selected waveform and the channels' display scales in the running program.
#include "acquisition/view/program_scaling.h"

#include <cmath>
#include <limits>

#include "acquisition/display/display_geometry.h"
#include "acquisition/menu/program_menu.h"
#include "acquisition/view/program_display.h"
#include "acquisition/view/program_menu_state.h"
#include "ui/window/menu.h"
#include "ui/window/window.h"
#include "ui/window/window_surface.h"

namespace kx::acq {

const DisplaySettings* ShownDisplay(const DisplayState& s) {
  return s.display && s.display->clientRight >= 0 ? &s.display->display.settings() : nullptr;
}

int SelectedWaveform(const ChannelTable& s) {
  const int k = s.header.selectedWaveform;
  return k < FormatWaveformCount(s.header) ? k : -1;
}

// Read from the header rather than from the display's settings: a channel assignment changes
// the header, and the commands that follow it act on the new channel before the next layout.
int WaveformChannel(const ChannelTable& s, int k) {
  if (k < 0 || k >= FormatWaveformCount(s.header)) return -1;
  const unsigned record = s.header.waveformChannels[k];
  return record < s.scanOrder.size() ? static_cast<int>(s.scanOrder[record]) : -1;
}

void FocusWaveform(ProgramState& s, int k) {
  s.header.selectedWaveform = static_cast<std::uint8_t>(k < 0 ? 255 : k);
  // The per-channel commands act on the selected waveform's channel: none when it shows none.
  s.calibration.currentChannel = WaveformChannel(s, k);
}

int SelectedWaveformChannel(const ProgramState& s) { return WaveformChannel(s, SelectedWaveform(s)); }

float CurrentMaxScale(const ProgramState& s) {
  const DisplaySettings* d = ShownDisplay(s);
  return d ? MaxScale(d->layout.plotHeight) : std::numeric_limits<float>::max();
}

void RelayoutDisplay(ProgramState& s, ui::HWND window) {
  if (s.display && s.display->clientRight >= 0) {
    // The settings follow at once, so that the next command sees them; the paint clears the
    // plot and draws it again.
    ProgramDisplay& d = *s.display;
    const ui::Surface* surface = window ? ui::GetWindowSurface(window, false) : nullptr;
    ApplyProgramSettings(s, d, d.clientRight, d.clientBottom, surface != nullptr && surface->caps().numColors == 2);
    d.stale = true;
  }
  if (window) ui::InvalidateRect(window, nullptr, false);
}

void UpdateUndoItem(ProgramState& s) {
  EnableMenuCommand(s, kCmdUndo, s.scaleUndo.channel >= 0 && s.scaleUndo.channel == SelectedWaveformChannel(s));
}

void SelectWaveform(ProgramState& s, ui::HWND window, int k) {
  FocusWaveform(s, k);
  UpdateMenuState(s);
  UpdateUndoItem(s);
  if (window) ui::InvalidateRect(window, nullptr, false);
}

bool SetChannelScale(ProgramState& s, ui::HWND window, int channel, float scale, float offset) {
  if (channel < 0 || channel >= static_cast<int>(kChannelTableSize)) return false;
  ChannelRecord& r = s.channels[static_cast<std::size_t>(channel)];
  scale = ClampScale(scale, CurrentMaxScale(s));
  offset = ClampOffset(offset);
  if (scale == r.displayScale && offset == r.displayOffset) return false;
  s.scaleUndo = {channel, {r.displayScale, r.displayOffset}};
  r.displayScale = scale;
  r.displayOffset = offset;
  UpdateUndoItem(s);
  // The Invert check shows the selected waveform's channel; a dialog stepped on to another
  // channel changes that one's scale only.
  if (channel == SelectedWaveformChannel(s)) CheckMenuCommand(s, kCmdInvert, scale < 0);
  RelayoutDisplay(s, window);
  return true;
}

void MoveSelectedWaveform(ProgramState& s, ui::HWND window, int pixels) {
  const int c = SelectedWaveformChannel(s);
  const DisplaySettings* d = ShownDisplay(s);
  if (c < 0 || d == nullptr || pixels == 0) return;
  const ChannelRecord& r = s.channels[static_cast<std::size_t>(c)];
  const float offset = MovedOffset({r.displayScale, r.displayOffset}, pixels, d->waveforms.stripHeight);
  if (offset == r.displayOffset) return;
  ChannelRecord& w = s.channels[static_cast<std::size_t>(c)];
  s.scaleUndo = {c, {w.displayScale, w.displayOffset}};
  w.displayOffset = offset;
  UpdateUndoItem(s);
  RelayoutDisplay(s, window);
}

void UndoChannelScale(ProgramState& s, ui::HWND window) {
  const int c = SelectedWaveformChannel(s);
  if (c < 0 || c != s.scaleUndo.channel) return;
  const ScaleOffset before = s.scaleUndo.before;
  SetChannelScale(s, window, c, before.scale, before.offset);
}

}  // namespace kx::acq
