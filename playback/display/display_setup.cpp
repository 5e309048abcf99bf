// Screen formats, window heights and channel scales carried through to the pixels.
#include "playback/display/display_setup.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace kx::pb {

void ResetViewState(PlaybackDisplay& d, DataFileHeader& h, std::span<ChannelRecord> records, int& selectedSlot) {
  // Clears by byte position, so it depends on the order of the header's fields; the first four
  // bytes survive.
  std::memset(reinterpret_cast<std::uint8_t*>(&h) + 4, 0, 104);
  for (int k = 8; k < 32; ++k) h.waveformChannels[k] = static_cast<std::uint8_t>(k);
  for (ChannelRecord& r : records) r = ChannelRecord{};
  d.scales = ChannelScales{};
  d.layout.K = 1;
  d.layout.E = 1;
  d.layout.fitCompression = 0;
  d.layout.paneSixteenths = 0;
  d.layout.paneHeight = 0;
  FreeColumnBuffers(d.columns);
  // Without rings the drawing functions that need them return early, and ComputeCursorOffset keeps
  // the stored sample, until AllocDisplay runs again.
  FreeDisplayRings(d.rings);
  // The default limits are wider than any usual screen; ClampLimitColumns narrows them once halfW
  // is known.
  d.cursor = CursorState{};
  d.grid.grid = true;
  d.marksShown = false;
  d.strips.transformInSlot1 = false;
  selectedSlot = -1;
}

// With halfW 320 the widest limits are -320 and 319, since column 0 belongs to the right half.
// UpdateScrollRange must have set halfW for the current layout first.
void ClampLimitColumns(CursorState& c, int halfW) {
  c.leftLimit = std::max(c.leftLimit, -halfW);
  c.rightLimit = std::min(c.rightLimit, halfW - 1);
  if (c.leftLimit > c.rightLimit) {
    c.leftLimit = -halfW;
    c.rightLimit = halfW - 1;
  }
  if (c.cursorColumn < c.leftLimit || c.cursorColumn > c.rightLimit)
    c.cursorColumn = (c.leftLimit + c.rightLimit) / 2;
}

bool ClampScalesToStripArea(std::span<ChannelRecord> records, int count, int H) {
  const double max = GetMaxScale(H);
  bool changed = false;
  for (int ch = 0; ch < count && ch < static_cast<int>(records.size()); ++ch) {
    ChannelRecord& r = records[static_cast<std::size_t>(ch)];
    const double scale = r.displayScale;
    if (std::fabs(scale) <= max) continue;
    // The sign is the trace's polarity: with a maximum of 8, a scale of -12 becomes -8.
    r.displayScale = static_cast<float>(std::copysign(max, scale));
    changed = true;
  }
  return changed;
}

// The strip layout comes first because stripHeight, used for each scale and baseline below,
// results from it. layout.H and the header's format must be up to date before the call.
void ApplyStripScales(PlaybackDisplay& d, DataFileHeader& h, std::span<const ChannelRecord> records) {
  ComputeStripLayout(d.strips, h, d.layout.H, d.layout.textHeight, d.layout.channels,
                     d.strips.records > 0 ? d.strips.records : static_cast<int>(records.size()));
  // When shown, the transform channel has its record at index N, right after the file's channels.
  const int last = d.layout.channels + (d.strips.transformInSlot1 ? 1 : 0);
  for (int ch = 0; ch < last && ch < static_cast<int>(records.size()); ++ch) {
    const ChannelRecord& r = records[static_cast<std::size_t>(ch)];
    // The raster scale is the strip height times the record's scale: 200 pixels at 0.5 give 100.
    // The baseline turns the offset into 1/32768 units, so 0.25 becomes 8192.
    SetStripDivisions(d.scales, RoundFloat(static_cast<double>(d.strips.stripHeight) * r.displayScale), ch);
    SetStripBaseline(d.scales, RoundFloat(double{r.displayOffset} * 32768), ch, d.strips.stripHeight);
  }
}

int SetScreenFormat(PlaybackDisplay& d, ui::DC& dc, DataFileHeader& h, std::span<const ChannelRecord> records,
                    int index, int& selectedSlot) {
  // Pins the cursor to its scan while rings, halfW and compression still belong to the old format.
  // Later the same cursor column would point at another scan, and AllocDisplay empties the rings.
  ComputeCursorOffset(d);
  ApplyScreenFormatIndex(h, index);
  // Must precede ComputeClientLayout, which needs it to reserve the right readout column.
  d.layout.overlapped = h.screenFormat > 1;
  ComputeClientLayout(d.layout, d.layout.clientWidth, d.layout.clientHeight);
  ApplyStripScales(d, h, records);
  if (selectedSlot >= d.strips.slots) selectedSlot = -1;
  UpdateScrollRange(d.layout);
  ClampLimitColumns(d.cursor, d.layout.halfW);
  // The visible width changed: the whole-file columns no longer match it.
  FreeColumnBuffers(d.columns);
  d.layout.fitCompression = 0;
  if (AllocDisplay(d) != 0) return 1;
  ClearWaveformArea(d, dc);
  DrawGrid(d, dc);
  // A new visible width changes the whole-file compression. If it falls from 50 to 40 while K is
  // 50, the view goes to 40; a smaller K, or an expansion, is kept and just redrawn.
  const int whole = static_cast<int>(CountScreens(d.layout));
  if (d.layout.K >= whole && d.layout.E == 1) SetCompression(d, dc, whole, 1);
  else RedrawWaveforms(d, dc);
  return 0;
}

// The layout already holds the new heights and the caller passes the old ones. Nothing is drawn
// here: a result of 1 leaves the painting to the caller.
int ApplyWindowHeight(PlaybackDisplay& d, DataFileHeader& h, std::span<ChannelRecord> records,
                      int previousH, int previousPane, int& selectedSlot) {
  if (d.layout.H == previousH && d.layout.paneHeight == previousPane) return 0;
  // The word holds both heights less one: a strip area of 400 and a pane of 100 give 499. The
  // lower bound keeps a window without height from wrapping around.
  h.savedPlotHeight = static_cast<std::uint16_t>(std::max(0, d.layout.paneHeight + d.layout.H - 1));
  // Goes before ApplyStripScales so that the raster scales are built from the lowered values.
  ClampScalesToStripArea(records, d.displayedChannels(), d.layout.H);
  ApplyStripScales(d, h, records);
  if (selectedSlot >= d.strips.slots) selectedSlot = -1;
  UpdateScrollRange(d.layout);
  ClampLimitColumns(d.cursor, d.layout.halfW);
  d.painter.resize(d.layout.W, d.layout.H);
  BuildGridTile(d);
  return 1;
}

// Drawing the same trace twice by exclusive-or restores the pixels below it, so this must run
// while the scales still describe the trace on screen. In other modes it does nothing.
void RepaintChannel(PlaybackDisplay& d, ui::DC& dc, int channel) {
  if (!d.modes.xorMode() || !d.rings.allocated) return;
  d.painter.PaintWaveforms(dc, d.scene(), d.rings.ringLeft, d.layout.V, d.strips.allSlotsMask, channel);
}

void RedrawChannelDisplay(PlaybackDisplay& d, ui::DC& dc, int channel) {
  if (!d.rings.allocated) return;
  const bool transform = channel == d.strips.records + 1 && d.strips.transformInSlot1;
  if (channel >= d.layout.channels && !transform) return;
  d.painter.PaintWaveforms(dc, d.scene(), d.rings.ringLeft, d.layout.V, d.strips.allSlotsMask, channel);
}

bool ChangeChannelScale(PlaybackDisplay& d, ui::DC& dc, std::span<ChannelRecord> records, ScaleUndo& undo,
                        int channel, double scale, double offset) {
  if (channel < 0 || channel >= static_cast<int>(records.size())) return false;
  ChannelRecord& r = records[static_cast<std::size_t>(channel)];
  // The clamped values are compared as floats, the type the record stores; a double such as 0.1
  // would never equal its stored float, and each call would count as a change.
  const float newScale = static_cast<float>(ClampChannelScale(scale, d.layout.H));
  const float newOffset = static_cast<float>(std::clamp(offset, -0.5, 0.5));
  if (newScale == r.displayScale && newOffset == r.displayOffset) return false;
  // The transform channel's record follows the channels; the painter knows it by its id.
  const bool transform = channel == d.layout.channels && d.strips.transformInSlot1;
  const int painted = transform ? d.strips.records + 1 : channel;
  // Uses the old scales still held in d.scales; after SetChannelScale it would draw the new trace
  // instead of removing the old one.
  RepaintChannel(d, dc, painted);
  SetChannelScale(r, d.scales, undo, channel, scale, offset, d.layout.H, d.strips.stripHeight);
  RedrawChannelDisplay(d, dc, painted);
  return true;
}

bool ShiftSelectedWaveform(PlaybackDisplay& d, ui::DC& dc, std::span<ChannelRecord> records, ScaleUndo& undo,
                           int selectedSlot, int pixels) {
  const int ring = GetSelectedChannel(d.strips, selectedSlot);
  if (ring < 0 || ring >= static_cast<int>(records.size())) return false;
  const int channel = ring >= d.layout.channels ? d.strips.records + 1 : ring;
  const ChannelRecord& r = records[static_cast<std::size_t>(ring)];
  // Pixels divided by this give the offset change: 10 pixels in a 200-pixel strip at scale 0.5 are
  // 0.1. A zero scale or height has no such step and ends the call.
  const double denominator = static_cast<double>(d.strips.stripHeight) * r.displayScale;
  if (denominator == 0) return false;
  // An offset already at its limit of 0.5 or -0.5 stays put when pushed further, so the call ends
  // before any pixel is touched.
  if (static_cast<float>(std::clamp(pixels / denominator + r.displayOffset, -0.5, 0.5)) == r.displayOffset) return false;
  RepaintChannel(d, dc, channel);
  const bool changed = ShiftWaveform(records, d.scales, undo, d.strips, selectedSlot, pixels);
  RedrawChannelDisplay(d, dc, channel);
  return changed;
}

}  // namespace kx::pb
