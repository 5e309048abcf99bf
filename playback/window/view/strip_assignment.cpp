// Strip selection and typed channel assignment.
#include "playback/window/view/strip_assignment.h"

#include <algorithm>
#include <string_view>
#include <utility>

#include "playback/display/display_setup.h"
#include "playback/display/raster_modes.h"
#include "playback/window/program/menu_state.h"
#include "playback/window/program/mouse_handlers.h"
#include "playback/window/program/view_calls.h"
#include "ui/draw/draw_dc.h"
#include "ui/window/input_state.h"
#include "ui/window/window.h"
#include "ui/window/window_surface.h"

namespace kx::pb {

namespace {

bool IsDigit(unsigned c) { return c >= '0' && c <= '9'; }

// The channel of a typed number n (1-based), or none when it is beyond the channels.
int ChannelOfNumber(int n, int channels) { return n >= 1 && n <= channels ? n - 1 : -1; }

// The channels a strip can be given: the display channels (a card recording's event-marker
// channel, the last of its scan, is never drawn). A strip without one gets N, the scan's channel
// count, which every part of the window reads as none.
int StripChannels(const PlaybackProgram& p) { return static_cast<int>(EditionOf(p.file).displayChannels(p.file)); }

// The strips of the current format in the header image.
std::span<std::uint8_t> HeaderStrips(DataFileHeader& h, const PlaybackProgram& p) {
  return std::span<std::uint8_t>(h.waveformChannels, static_cast<std::size_t>(std::clamp(p.display.strips.slots, 1, kMaxSlots)));
}

// The header's strips taken into the display and drawn again.
void ApplyStrips(PlaybackProgram& p, ui::HWND window, DataFileHeader& h) {
  p.storeHeader(h);
  const std::vector<ChannelRecord> records = p.records();
  ApplyStripScales(p.display, h, records);
  ui::DC* dc = ui::GetDC(window);
  if (dc) {
    RefreshDisplay(p.display, *dc);
    ui::ReleaseDC(window, dc);
  }
  ui::InvalidateRect(window, nullptr, false);
  UpdateMenuState(p);
  UpdateUndoMenuItem(p);
}

// The label position `cell` (in characters) of the selected strip: after the strip's label
// character, in the right-hand readout column for the odd strip of an overlapped format; one row
// below the strip's label line.
std::pair<int, int> LabelCell(const PlaybackProgram& p, int cell) {
  const DisplayLayout& l = p.display.layout;
  const StripLayout& s = p.display.strips;
  int x = cell * l.charWidth;
  if (s.overlapped && p.selectedSlot % 2 == 1) x += l.readoutWidth + l.V;
  const int strip = std::clamp(s.stripOfSlot(p.selectedSlot), 0, kMaxSlots - 1);
  return {x, s.strip[static_cast<std::size_t>(strip)].top + 1};
}

// Writes `text` into the selected strip's label from position `cell`.
void DrawLabelCells(PlaybackProgram& p, ui::HWND window, int cell, std::string_view text) {
  ui::DC* dc = ui::GetDC(window);
  if (!dc) return;
  const auto [x, y] = LabelCell(p, cell);
  dc->setTextColor(IndexColour(p.display.modes.statusText));
  dc->setBkColor(IndexColour(p.display.modes.background));
  dc->selectFont(p.statusFont);
  dc->textOut(x, y, text);
  ui::ReleaseDC(window, dc);
}

}  // namespace

void ShowAssignCaret(PlaybackProgram& p, ui::HWND window) {
  const DisplayLayout& l = p.display.layout;
  const auto [x, y] = LabelCell(p, p.typing.state + 1);
  ui::CreateCaret(window, l.charWidth, l.textHeight);
  ui::SetCaretPos(x, y);
  ui::ShowCaret(window);
}

TypedStep TypeAssignmentChar(TypedAssignment& t, unsigned c, int channels) {
  const int d = static_cast<int>(c) - '0';
  switch (t.state) {
    case 1:
      if (!IsDigit(c)) return {};
      if (d == 0) return {true, -1};
      if (channels < 10 * d) return {true, ChannelOfNumber(d, channels)};
      t.first = d;
      t.state = 2;
      return {};
    case 2: {
      if (!IsDigit(c)) return {true, ChannelOfNumber(t.first, channels)};
      const int n = 10 * t.first + d;
      if (channels <= 99 || channels < 10 * n) return {true, ChannelOfNumber(n, channels)};
      t.second = d;
      t.state = 3;
      return {};
    }
    case 3: {
      const int two = 10 * t.first + t.second;
      return {true, ChannelOfNumber(IsDigit(c) ? 10 * two + d : two, channels)};
    }
    default:
      return {};
  }
}

void AssignConsecutiveChannels(std::span<std::uint8_t> strips, int strip, int channel, int channels, int none) {
  const int count = static_cast<int>(strips.size());
  for (int k = 0; k < count; ++k) {
    int value = none;
    if (channel >= 0 && channels > 0) value = ((channel + k - strip) % channels + channels) % channels;
    strips[static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(value);
  }
}

bool StepChannelRange(std::span<std::uint8_t> strips, int channels, bool forward) {
  const int count = static_cast<int>(strips.size());
  if (forward) {
    for (int k = count - 1; k >= 0; --k) {
      const int ch = strips[static_cast<std::size_t>(k)];
      if (ch >= channels) continue;
      AssignConsecutiveChannels(strips, 0, (ch + 1) % channels, channels, channels);
      return true;
    }
    return false;
  }
  // Backward: the last strip gets the channel before the first one shown, the strips before it
  // the channels below that.
  for (int k = 0; k < count; ++k) {
    const int ch = strips[static_cast<std::size_t>(k)];
    if (ch >= channels) continue;
    AssignConsecutiveChannels(strips, count - 1, (ch + channels - 1) % channels, channels, channels);
    return true;
  }
  return false;
}

void SelectStrip(PlaybackProgram& p, ui::HWND window, int slot) {
  if (p.mouse.dragKind != 0 || p.mouse.lineDrag || p.mouse.splitDrag) return;
  if (slot >= p.display.strips.slots) return;
  if (p.spectrum.paneFocus) {
    p.spectrum.paneFocus = false;
    DrawStatusText(p, window);
  }
  if (slot == p.selectedSlot) return;
  ClearSelection(p, window);
  p.selectedSlot = slot;
  ui::InvalidateRect(window, nullptr, false);
  UpdateMenuState(p);
  UpdateUndoMenuItem(p);
}

void StartTypedAssignment(PlaybackProgram& p, ui::HWND window, bool range) {
  if (!p.fileOpen || p.selectedSlot < 0) return;
  p.typing = TypedAssignment{};
  p.typing.state = 1;
  p.typing.range = range;
  // The label's number gives way to the one being typed (three places beyond 99 channels).
  DrawLabelCells(p, window, 2, p.file.N > 99 ? "   " : "  ");
  ShowAssignCaret(p, window);
}

void OnCharInput(PlaybackProgram& p, ui::HWND window, unsigned c) {
  if (p.typing.state == 0) {
    if (!p.fileOpen) return;
    if (c == '=' || c == ':') StartTypedAssignment(p, window, c == ':');
    else if (c >= '1' && c <= '9') SelectStrip(p, window, static_cast<int>(c - '1'));
    else if (c == '0') SelectStrip(p, window, -1);
    else if ((c | 0x20) >= 'a' && (c | 0x20) <= 'w') SelectStrip(p, window, 9 + static_cast<int>((c | 0x20) - 'a'));
    return;
  }
  const int channels = StripChannels(p);
  const int cell = p.typing.state + 1;
  const TypedStep step = TypeAssignmentChar(p.typing, c, channels);
  if (IsDigit(c)) {
    ui::HideCaret(window);
    const char digit = static_cast<char>(c);
    DrawLabelCells(p, window, cell, std::string_view(&digit, 1));
    if (!step.done) {
      const auto [x, y] = LabelCell(p, p.typing.state + 1);
      ui::SetCaretPos(x, y);
      ui::ShowCaret(window);
    }
  }
  if (!step.done) return;
  ui::DestroyCaret();
  const bool range = p.typing.range;
  p.typing = TypedAssignment{};
  if (!p.fileOpen || p.selectedSlot < 0) return;
  DataFileHeader h = p.header();
  std::span<std::uint8_t> strips = HeaderStrips(h, p);
  if (p.selectedSlot >= static_cast<int>(strips.size())) return;
  const int none = static_cast<int>(p.file.N);
  if (range) AssignConsecutiveChannels(strips, p.selectedSlot, step.channel, channels, none);
  else strips[static_cast<std::size_t>(p.selectedSlot)] = static_cast<std::uint8_t>(step.channel < 0 ? none : step.channel);
  ApplyStrips(p, window, h);
}

void StepRange(PlaybackProgram& p, ui::HWND window, bool forward) {
  if (!p.fileOpen) return;
  DataFileHeader h = p.header();
  if (!StepChannelRange(HeaderStrips(h, p), StripChannels(p), forward)) return;
  ApplyStrips(p, window, h);
}

}  // namespace kx::pb
