// Drawing the strips' readout column.
#include "playback/window/program/strip_readouts.h"

#include <algorithm>

#include "common/data_file_header.h"
#include "playback/display/raster_modes.h"
#include "playback/marks/strip_readout_text.h"
#include "playback/window/program/channel_values.h"
#include "playback/window/program/command_ids.h"
#include "playback/window/program/view_calls.h"
#include "playback/window/xy/xy_axis_labels.h"
#include "ui/window/window.h"
#include "ui/window/window_surface.h"

namespace kx::pb {

namespace {

constexpr unsigned kAssignments = 2;    // readout mode bit 1
constexpr std::size_t kRawHexByte = 956;  // parameter-file byte whose bit 1 shows raw words in hex
constexpr std::uint8_t kRawHexBit = 0x02;
constexpr int kUnitsColumn = 5;
constexpr std::uint8_t kUnitsPerDivision = 0x80;  // header byte 67 bit 7

bool Ready(const PlaybackProgram& p) {
  return p.fileOpen && p.display.rings.allocated && p.display.layout.H > 1 && p.display.layout.textHeight > 0;
}

bool DataDisplayOn(const PlaybackProgram& p) { return (p.file.view.displayOptions & kDisplayDataDisplay) != 0; }
bool LimitsOn(const PlaybackProgram& p) {
  const unsigned state = p.file.view.readoutMode & 3;
  return state == 1 || state == 2;
}

// Where one slot's texts go: the rows within its strip and the column's left edge.
struct SlotCells {
  int x = 0;
  int label = 0;
  int top = 0, topSecond = -1, bottom = 0;  // scale rows (limits shown)
  bool limits = false;
  int value = 0, units = 0;
  bool valueFits = false, unitsFit = false;
  int colour = 0;
};

SlotCells CellsOf(const PlaybackProgram& p, int slot) {
  const DisplayLayout& l = p.display.layout;
  const StripLayout& s = p.display.strips;
  const Strip& strip = s.strip[static_cast<std::size_t>(s.stripOfSlot(slot))];
  const bool right = s.overlapped && (slot & 1) != 0;
  const int h = l.textHeight;
  // Texts stay above the divider drawn on the strip's bottom row.
  const int lines = (strip.bottom - strip.top) / h;
  SlotCells c;
  c.x = right ? l.readoutWidth + l.V : 0;
  c.colour = p.display.modes.colour[right ? 1 : 0].waveformColour;
  c.label = strip.top;
  // The scale values need a row of their own under the label, above the value and units.
  c.limits = LimitsOn(p) && lines >= 5;
  c.top = strip.top + h;
  if (c.limits && (p.file.view.paletteOptions & kUnitsPerDivision) && lines >= 6) c.topSecond = c.top + h;
  c.bottom = strip.bottom - h;
  const int belowScale = c.limits ? (c.topSecond >= 0 ? c.topSecond : c.top) + h : strip.top + h;
  c.value = std::max(strip.centre - h, belowScale);
  c.units = c.value + h;
  const int lastRow = c.limits ? c.bottom : strip.bottom;
  c.valueFits = c.value + h <= lastRow;
  c.unitsFit = c.units + h <= lastRow;
  return c;
}

bool TransformSlot(const PlaybackProgram& p, int slot) {
  const StripLayout& s = p.display.strips;
  return s.transformInSlot1 && slot == 1 && s.slotChannel[1] == s.records + 1;
}

// The record that calibrates a slot: its channel's, or record N for the transform channel.
ChannelRecord SlotRecord(const PlaybackProgram& p, int slot) {
  const int ch = p.display.strips.slotChannel[static_cast<std::size_t>(slot)];
  return p.file.record(TransformSlot(p, slot) ? p.file.N : static_cast<unsigned>(ch));
}

AcquisitionNaming Naming(const PlaybackProgram& p) {
  AcquisitionNaming n;
  n.fileKind = p.file.field<std::uint8_t>(27);
  n.zeroBased = (p.file.fileFlags() & kFileChannelsFromZero) != 0;
  n.records = p.file.R;
  return n;
}

std::string ValueText(PlaybackProgram& p, int slot) {
  const StripLayout& s = p.display.strips;
  SlotValue v;
  v.empty = s.slotEmpty(slot);
  StripValueOptions o;
  if (!v.empty) {
    const auto selector = static_cast<unsigned>(s.slotChannel[static_cast<std::size_t>(slot)]);
    const ChannelRecord r = SlotRecord(p, slot);
    // Selector kinds 1 and 2 read the column's minimum and maximum.
    v.count = GetValueAtCursor(p, static_cast<int>(selector));
    v.columnMinimum = GetValueAtCursor(p, static_cast<int>(selector | 0x100));
    v.columnMaximum = GetValueAtCursor(p, static_cast<int>(selector | 0x200));
    v.slope = r.calSlope;
    v.intercept = r.calIntercept;
    v.decimals = ChannelReadoutDecimals(r);
    o.maxMinPair = p.file.view.columnMethod == kMethodMxMn && p.display.layout.K > 1 && p.dataCursor;
    o.rawHex = p.parameters.block.size() > kRawHexByte && (p.parameters.block[kRawHexByte] & kRawHexBit) != 0;
    o.rawUnsigned = p.rawUnsigned;
  }
  return StripValueText(v, o);
}

StripScaleTexts ScaleTexts(const PlaybackProgram& p, int slot) {
  StripScaleTexts t{std::string(kReadoutChars, ' '), std::string(kReadoutChars, ' '), std::string(kReadoutChars, ' ')};
  if (p.display.strips.slotEmpty(slot)) return t;
  const ChannelRecord r = SlotRecord(p, slot);
  StripScaleInput in;
  in.scale = r.displayScale;
  in.offset = r.displayOffset;
  in.slope = r.calSlope;
  in.intercept = r.calIntercept;
  in.decimals = ChannelReadoutDecimals(r);
  in.unitsPerDivision = (p.file.view.paletteOptions & kUnitsPerDivision) != 0;
  in.divisionPixels = p.display.grid.division;
  in.stripHeight = p.display.strips.stripHeight;
  in.stripLines = in.stripHeight / p.display.layout.textHeight;
  t = StripScaleTextsFor(in);
  if (t.topSecond.empty()) t.topSecond = std::string(kReadoutChars, ' ');
  return t;
}

void DrawValue(PlaybackProgram& p, ui::DC& dc, int slot, const SlotCells& c) {
  if (c.valueFits) dc.textOut(c.x, c.value, ValueText(p, slot));
}

void SetColours(ui::DC& dc, const PlaybackProgram& p, int colour, bool highlighted) {
  const ui::ColorRef background = IndexColour(p.display.modes.background);
  dc.setTextColor(highlighted ? background : IndexColour(colour));
  dc.setBkColor(highlighted ? IndexColour(colour) : background);
}

void DrawSlot(PlaybackProgram& p, ui::DC& dc, int slot) {
  const SlotCells c = CellsOf(p, slot);
  const SlotReadoutTexts t = SlotReadouts(p, slot);
  SetColours(dc, p, c.colour, slot == p.selectedSlot);
  dc.textOut(c.x, c.label, t.label);
  SetColours(dc, p, c.colour, false);
  if (!t.top.empty()) {
    dc.textOut(c.x, c.top, t.top);
    if (c.topSecond >= 0) dc.textOut(c.x, c.topSecond, t.topSecond);
    dc.textOut(c.x, c.bottom, t.bottom);
  }
  if (!t.units.empty()) dc.textOut(c.x + kUnitsColumn * p.display.layout.charWidth, c.units, t.units);
  if (!t.value.empty()) dc.textOut(c.x, c.value, t.value);
}

// Runs `draw` on a window DC set up for the readout column's texts.
template <typename Draw>
void WithReadoutDC(PlaybackProgram& p, ui::HWND window, Draw draw) {
  if (!Ready(p)) return;
  ui::DC* dc = ui::GetDC(window);
  if (dc == nullptr) return;
  dc->selectFont(p.statusFont);
  dc->setBkMode(ui::OPAQUE);
  draw(*dc);
  ui::ReleaseDC(window, dc);
}

void FillCell(PlaybackProgram& p, ui::DC& dc, int x, int y, int chars) {
  const DisplayLayout& l = p.display.layout;
  dc.fillRect({x, y, x + chars * l.charWidth, y + l.textHeight}, ui::Brush::solid(IndexColour(p.display.modes.background)));
}

// While a channel number is typed into the selected slot, its label shows the digits so far
// after "=" (":" for a range) in place of the channel.
std::string TypedLabel(const PlaybackProgram& p, const std::string& label) {
  std::string typed = label.substr(0, 1) + (p.typing.range ? ":" : "=");
  if (p.typing.state >= 2) typed += static_cast<char>('0' + p.typing.first);
  if (p.typing.state >= 3) typed += static_cast<char>('0' + p.typing.second);
  typed.resize(std::max(typed.size(), label.size()), ' ');
  return typed;
}

}  // namespace

SlotReadoutTexts SlotReadouts(PlaybackProgram& p, int slot) {
  SlotReadoutTexts t;
  if (!Ready(p) || slot < 0 || slot >= p.display.strips.slots) return t;
  const StripLayout& s = p.display.strips;
  const SlotCells c = CellsOf(p, slot);
  t.label = StripLabelText(slot, s.slotEmpty(slot) ? -1 : s.slotChannel[static_cast<std::size_t>(slot)], p.file.N);
  if (slot == p.selectedSlot && p.typing.state != 0) t.label = TypedLabel(p, t.label);
  if (c.limits) {
    const StripScaleTexts scale = ScaleTexts(p, slot);
    t.top = scale.top;
    t.topSecond = c.topSecond >= 0 ? scale.topSecond : std::string();
    t.bottom = scale.bottom;
  }
  // The units show with Data Display or the limit display; the value with Data Display.
  if (c.unitsFit && (DataDisplayOn(p) || c.limits)) {
    const ChannelRecord r = SlotRecord(p, slot);
    t.units = StripUnitsText(s.slotEmpty(slot) ? nullptr : &r, (p.file.view.readoutMode & kAssignments) != 0,
                             p.rawUnsigned, Naming(p));
  }
  if (c.valueFits && DataDisplayOn(p)) t.value = ValueText(p, slot);
  return t;
}

void DrawStripReadouts(PlaybackProgram& p, ui::DC& dc) {
  if (!Ready(p)) return;
  dc.selectFont(p.statusFont);
  dc.setBkMode(ui::OPAQUE);
  for (int slot = 0; slot < p.display.strips.slots; ++slot) DrawSlot(p, dc, slot);
  DrawXyAxisLabels(p, dc);  // the XY pane labels the channels of strips 1 and 2
}

void RedrawChannelLabels(PlaybackProgram& p, ui::HWND window) {
  WithReadoutDC(p, window, [&](ui::DC& dc) { DrawStripReadouts(p, dc); });
}

void DrawValueReadouts(PlaybackProgram& p, ui::DC& dc) {
  if (!Ready(p) || !DataDisplayOn(p)) return;
  dc.selectFont(p.statusFont);
  dc.setBkMode(ui::OPAQUE);
  for (int slot = 0; slot < p.display.strips.slots; ++slot) {
    const SlotCells c = CellsOf(p, slot);
    SetColours(dc, p, c.colour, false);
    DrawValue(p, dc, slot, c);
  }
}

void DrawChannelReadout(PlaybackProgram& p, ui::HWND window, int channel) {
  WithReadoutDC(p, window, [&](ui::DC& dc) {
    const StripLayout& s = p.display.strips;
    for (int slot = 0; slot < s.slots; ++slot)
      if (s.slotChannel[static_cast<std::size_t>(slot)] == channel ||
          (channel == static_cast<int>(p.file.N) && TransformSlot(p, slot)))
        DrawSlot(p, dc, slot);
  });
}

void ClearReadoutColumns(PlaybackProgram& p, ui::HWND window) {
  WithReadoutDC(p, window, [&](ui::DC& dc) {
    for (int slot = 0; slot < p.display.strips.slots; ++slot) {
      const SlotCells c = CellsOf(p, slot);
      if (c.valueFits) FillCell(p, dc, c.x, c.value, static_cast<int>(kReadoutChars));
      // The units stay while the limit display shows them.
      if (c.unitsFit && !c.limits) FillCell(p, dc, c.x + kUnitsColumn * p.display.layout.charWidth, c.units, 6);
    }
  });
}

void ClearLimitColumns(PlaybackProgram& p, ui::HWND window) {
  WithReadoutDC(p, window, [&](ui::DC& dc) {
    const DisplayLayout& l = p.display.layout;
    for (int slot = 0; slot < p.display.strips.slots; ++slot) {
      const StripLayout& s = p.display.strips;
      const Strip& strip = s.strip[static_cast<std::size_t>(s.stripOfSlot(slot))];
      const int x = s.overlapped && (slot & 1) ? l.readoutWidth + l.V : 0;
      // Everything under the label: the scale rows go, and the value and units move back up.
      dc.fillRect({x, strip.top + l.textHeight, x + l.readoutWidth, strip.bottom},
                  ui::Brush::solid(IndexColour(p.display.modes.background)));
    }
  });
}

void ReadoutOptionChanged(PlaybackProgram& p, ui::HWND window, ui::UINT command) {
  if (command == kCmdDataDisplay && !DataDisplayOn(p)) {
    ClearReadoutColumns(p, window);
    WithReadoutDC(p, window, [&](ui::DC& dc) { DrawXyAxisLabels(p, dc); });  // the labels go too
    return;
  }
  // The scale values coming or going move the value and units rows: all is cleared and redrawn.
  if (command != kCmdDataDisplay) ClearLimitColumns(p, window);
  RedrawChannelLabels(p, window);
}

}  // namespace kx::pb
