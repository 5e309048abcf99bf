// Screen formats, strip geometry and channel scaling.
#include "playback/display/screen_formats.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace kx::pb {

// Turns a data file's format fields into the strips, rows, slots and channel masks of the display,
// and a channel's scale and offset into raster numbers. A format index is first written into the
// header; the layout is then computed from that header and may lower its strip count. The masks
// and the selected-channel lookup read the finished layout. A scale change is clamped by the
// window height, the old pair is kept for undo, and the pixel scale is stored before the baseline
// that depends on it.
const std::array<ScreenFormat, 10>& ScreenFormatTable() {
  static const std::array<ScreenFormat, 10> table{{{1, 1, 1}, {2, 1, 1}, {1, 1, 2}, {2, 1, 2},
                                                   {1, 1, 4}, {2, 1, 4}, {1, 1, 8}, {2, 1, 8},
                                                   {1, 1, 16}, {2, 1, 16}}};
  return table;
}

// Other counts get an index that ApplyScreenFormatIndex decodes again: 4 overlapped waveforms give
// k = 2 and index 3, while 6 overlapped ones give 10 + 12 = 22, which decodes to (22 - 10) / 2 =
// 6.
int GetScreenFormatIndex(int waveforms, bool overlapped) {
  if (waveforms <= 0) return 0;
  if ((waveforms & (waveforms - 1)) == 0) {
    int k = 0;
    while ((1 << k) < waveforms) ++k;
    return 2 * k - (overlapped ? 1 : 0);
  }
  return 10 + 2 * waveforms + (overlapped ? 0 : 1);
}

bool StripLayout::slotEmpty(int slot) const {
  const int ch = slotChannel[static_cast<std::size_t>(slot)];
  if (ch < channels) return false;
  // A number of N or more means an empty slot, except R + 1 in slot 1 while the transform is on.
  return !(transformInSlot1 && slot == 1 && ch == records + 1);
}

void BuildVisibleChannelMasks(StripLayout& s) {
  s.shown.reset();
  s.evenSlots.reset();
  s.oddSlots.reset();
  for (int k = 0; k < s.slots; ++k) {
    const int ch = s.slotChannel[static_cast<std::size_t>(k)];
    if (ch >= s.channels || ch >= kMaxChannels) continue;
    s.shown.set(static_cast<std::size_t>(ch));
    // A channel shown in two slots can be in both masks, so even and odd are not exclusive.
    if (s.overlapped) ((k & 1) ? s.oddSlots : s.evenSlots).set(static_cast<std::size_t>(ch));
  }
  if (s.transformInSlot1 && s.channels < kMaxChannels) {
    s.shown.set(static_cast<std::size_t>(s.channels));
    s.oddSlots.set(static_cast<std::size_t>(s.channels));
    if (s.records + 1 < kMaxChannels) s.oddSlots.set(static_cast<std::size_t>(s.records + 1));
  }
}

void ComputeStripLayout(StripLayout& s, DataFileHeader& h, int H, int textHeight, int channels,
                        int records) {
  s.channels = channels;
  s.records = records;
  // Without a spare channel record there is no transform channel.
  if (channels >= records) s.transformInSlot1 = false;
  // A strip shows one waveform or two overlapped ones, and every slot has its strip: byte 24
  // above 2, a slot multiplier above 1 or more strips than slots (fields no format of this
  // program writes) would leave slots without rows or strips beyond the geometry kept.
  const int perStrip = h.screenFormat > 1 ? 2 : 1;
  int n = std::clamp<int>(h.stripCount, 1, kMaxSlots / perStrip);
  // With H = 100, text height 8 and 8 strips asked for, 18 rows are needed: 99 / 8 = 12, then 14,
  // 16 and finally 99 / 5 = 19, so 5 strips remain. A single strip is kept however low it is.
  int height = (H - 1) / n;
  while (height < 2 * textHeight + 2 && n > 1) {
    --n;
    height = (H - 1) / n;
  }
  h.stripCount = static_cast<std::uint8_t>(n);
  s.strips = n;
  s.stripHeight = std::max(0, height);
  s.overlapped = perStrip > 1;
  s.slots = n * perStrip;
  for (int i = 0; i < n; ++i) {
    Strip& st = s.strip[static_cast<std::size_t>(i)];
    // Multiplying before dividing spreads the leftover rows between the strips: 99 rows and 5
    // strips of 19 give tops at 1, 20, 40, 60 and 80.
    st.top = i * (H - 1) / n + 1;
    st.bottom = s.stripHeight + i * (H - 1) / n;
    st.centre = (st.top + st.bottom) / 2;
  }
  for (int k = 0; k < kMaxSlots; ++k) s.slotChannel[static_cast<std::size_t>(k)] = h.waveformChannels[k];
  // Reads slots, slotChannel, channels and transformInSlot1, so it has to come after all of them
  // are set.
  BuildVisibleChannelMasks(s);
  // Shifting a 32-bit value by 32 is undefined, hence the separate case; 4 slots give 0xF.
  s.allSlotsMask = s.slots >= 32 ? 0xFFFFFFFFu : ((1u << s.slots) - 1);
  s.formatIndex = GetScreenFormatIndex(perStrip * n, perStrip > 1);
}

void ApplyScreenFormatIndex(DataFileHeader& h, int index) {
  if (index >= 10) {
    const bool overlapped = index % 2 == 0;
    const int waveforms = (index - 10) / 2;
    h.screenFormat = overlapped ? 2 : 1;
    // An odd overlapped count rounds up to a whole strip: index 16 means 3 waveforms and gives 2
    // strips.
    h.stripCount = static_cast<std::uint8_t>(overlapped ? (waveforms + 1) / 2 : waveforms);
    return;
  }
  const ScreenFormat& f = ScreenFormatTable()[static_cast<std::size_t>(std::max(0, index))];
  h.screenFormat = f.waveformsPerStrip;
  h.slotsAndGrid = static_cast<std::uint8_t>((h.slotsAndGrid & ~3) | f.multiplier);
  h.stripCount = f.strips;
}

int GetSelectedChannel(const StripLayout& s, int selectedSlot) {
  if (selectedSlot < 0 || selectedSlot >= s.slots || s.slotEmpty(selectedSlot)) return -1;
  const int ch = s.slotChannel[static_cast<std::size_t>(selectedSlot)];
  // Past the empty test, a number of N or more can only be the transform's R + 1, which becomes
  // its ring index N.
  return ch >= s.channels ? s.channels : ch;
}

double GetStripPixelScale(const StripLayout& s, const ChannelRecord& record) {
  return static_cast<double>(s.stripHeight) * record.displayScale;
}

// Halves round away from zero: 2.5 gives 3 and -2.5 gives -3.
int RoundFloat(double x) { return static_cast<int>(x < 0 ? std::ceil(x - 0.5) : std::floor(x + 0.5)); }

double GetMaxScale(int H) {
  // Keeps (H - 1) x scale within 16 bits: H = 101 gives 32667 / 100 = 326, and 100 x 326 = 32600.
  // The test on H avoids a division by zero.
  if (H > 1) return static_cast<double>((32768 - H) / (H - 1));
  return FLT_MAX;
}

double ClampChannelScale(double x, int H) {
  const double max = GetMaxScale(H);
  if (std::fabs(x) > max) x = std::copysign(max, x);
  if (std::fabs(x) < 0.2) x = x < 0 ? -0.2 : 0.2;
  return x;
}

std::optional<double> DoubledOrHalvedScale(double scale, bool grow, int H) {
  const double next = grow ? scale * 2 : scale / 2;
  // A step past the range is refused, not clamped: 0.4 may shrink to 0.2, but 0.3 would become
  // 0.15 and gives none.
  if (grow ? std::fabs(next) > GetMaxScale(H) : std::fabs(next) < 0.2) return std::nullopt;
  return next;
}

void SetStripDivisions(ChannelScales& c, int pixelScale, int channel) {
  auto& scale = c.pixelScale[static_cast<std::size_t>(channel)];
  auto& base = c.baselineOffset[static_cast<std::size_t>(channel)];
  // The old scale's term comes off before the scale is replaced: going from 100 to 200 takes away
  // 163 + 1 and adds 81 + 1. A zero scale has no term, as it would divide by zero.
  if (scale != 0) base = static_cast<std::int16_t>(base - (16384 / scale + 1));
  scale = static_cast<std::int16_t>(std::clamp(pixelScale, -32768, 32767));
  if (scale != 0) base = static_cast<std::int16_t>(base + 16384 / scale + 1);
}

void SetStripBaseline(ChannelScales& c, int value, int channel, int stripHeight) {
  const int scale = c.pixelScale[static_cast<std::size_t>(channel)];
  int v = value;
  if (stripHeight % 2 == 1 && scale != 0) v += 16384 / scale + 1;
  c.baselineOffset[static_cast<std::size_t>(channel)] = static_cast<std::int16_t>(v);
}

bool SetChannelScale(ChannelRecord& record, ChannelScales& c, ScaleUndo& undo, int channel,
                     double scale, double offset, int H, int stripHeight) {
  const float newScale = static_cast<float>(ClampChannelScale(scale, H));
  const float newOffset = static_cast<float>(std::clamp(offset, -0.5, 0.5));
  // Compared after clamping and narrowing to float, so repeating a request that was clamped also
  // counts as no change and leaves undo alone.
  if (newScale == record.displayScale && newOffset == record.displayOffset) return false;
  undo = {channel, record.displayScale, record.displayOffset};
  record.displayScale = newScale;
  SetStripDivisions(c, RoundFloat(static_cast<double>(stripHeight) * newScale), channel);
  // Must follow SetStripDivisions: it reads the new pixel scale and overwrites the baseline
  // adjusted there.
  SetStripBaseline(c, RoundFloat(double{newOffset} * 32768), channel, stripHeight);
  record.displayOffset = newOffset;
  return true;
}

bool ShiftWaveform(std::span<ChannelRecord> records, ChannelScales& c, ScaleUndo& undo,
                   const StripLayout& s, int selectedSlot, int pixels) {
  const int ch = GetSelectedChannel(s, selectedSlot);
  if (ch < 0 || static_cast<std::size_t>(ch) >= records.size()) return false;
  ChannelRecord& r = records[static_cast<std::size_t>(ch)];
  const double denominator = static_cast<double>(s.stripHeight) * r.displayScale;
  if (denominator == 0) return false;
  // Rows become a fraction of the scaled strip: 10 rows at height 100 and scale 2 add 10 / 200 =
  // 0.05. A negative scale reverses the direction.
  const float offset = static_cast<float>(std::clamp(pixels / denominator + r.displayOffset, -0.5, 0.5));
  if (offset == r.displayOffset) return false;
  undo = {ch, r.displayScale, r.displayOffset};
  SetStripBaseline(c, RoundFloat(double{offset} * 32768), ch, s.stripHeight);
  r.displayOffset = offset;
  return true;
}

}  // namespace kx::pb
