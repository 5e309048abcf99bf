// Window layout, screen formats, strips and waveform assignment of the live display.
#include "acquisition/display/display_geometry.h"

#include <algorithm>

namespace kx::acq {
namespace {

constexpr std::int32_t kMaxExpansion = 10;  // the most display columns per scan a reader takes

}  // namespace

PlotLayout LayoutPlotArea(int clientRight, int clientBottom, int charWidth, int charHeight,
                          int widestChar, int waveformsPerStrip) {
  PlotLayout l;
  l.charWidth = charWidth;
  l.charHeight = charHeight;
  l.clientRight = clientRight;
  l.clientBottom = clientBottom;
  // Eleven characters of the widest glyph, rounded up to a multiple of 16 pixels, so the plot's
  // left edge falls on such a multiple: a widest character of 9 gives 99, which becomes 112.
  l.labelWidth = (11 * widestChar + 15) / 16 * 16;
  l.plotTop = 2 * charHeight;
  // The clamps here and below turn a client area too small for its text lines and labels into an
  // empty plot instead of a negative size.
  l.plotHeight = std::max(0, clientBottom - 3 * charHeight);
  l.plotRegionWidth = std::max(0, clientRight - l.labelWidth);
  l.rightLabelWidth = waveformsPerStrip == 2 ? l.labelWidth : 0;
  l.plotWidth = std::max(0, l.plotRegionWidth - l.rightLabelWidth);
  return l;
}

int SavedPlotWidth(const PlotLayout& l, int waveformsPerStrip) {
  const int w = l.clientRight - (1 + (waveformsPerStrip == 2 ? 1 : 0)) * l.labelWidth;
  return w >= 16 ? w : 0;
}

void StoreScreenFormat(DataFileHeader& h, int code) {
  if (code < 0) return;
  if (code < static_cast<int>(kScreenFormats.size())) {
    const ScreenFormat& f = kScreenFormats[static_cast<std::size_t>(code)];
    h.screenFormat = f.waveformsPerStrip;
    // Only the low two bits, the slot multiplier, are replaced; the upper six bits of the byte
    // stay.
    h.slotsAndGrid = static_cast<std::uint8_t>((h.slotsAndGrid & 0xFC) | 1);
    h.stripCount = f.strips;
    return;
  }
  const bool overlapped = (code & 1) == 0;
  // Undoes UserFormatCode: the integer division drops the odd bit that marks a format without
  // overlap. Code 17 gives 3 separate waveforms on 3 strips; code 20 gives 5 overlapped ones,
  // whose strip count rounds up to 3.
  const int total = (code - 10) / 2;
  h.screenFormat = overlapped ? 2 : 1;
  h.stripCount = static_cast<std::uint8_t>(
      std::clamp(overlapped ? (total + 1) / 2 : total, 1, kMaxStrips));
}

int FormatCodeFor(int total, bool overlapped) {
  // A power of two has a single bit set, so clearing its lowest bit leaves zero.
  if (total >= 1 && (total & (total - 1)) == 0) {
    int p = 0;
    while ((1 << p) < total) ++p;
    // The table holds the overlapped format of each total just before the separate one: total 8
    // has p = 3, hence index 5 overlapped and 6 separate. Other totals take a user code.
    return 2 * p - 1 + (overlapped ? 0 : 1);
  }
  return UserFormatCode(total, overlapped);
}

void ComputeStrips(WaveformLayout& w, int plotHeight) {
  const int n = std::max(1, w.strips);
  w.stripHeight = std::max(0, (plotHeight - 1) / n);
  for (int s = 0; s < n && s < kMaxStrips; ++s) {
    Strip& st = w.strip[static_cast<std::size_t>(s)];
    // Multiplying before dividing spreads the leftover rows between the strips instead of leaving
    // them all at the bottom. With 103 rows and 4 strips the height is 25 and the tops are 1, 26,
    // 52 and 77; row 51 then belongs to no strip, a gap DrawLabelColumns has to allow for.
    st.top = (s * (plotHeight - 1)) / n + 1;
    st.bottom = st.top + w.stripHeight - 1;
    st.middle = (st.top + st.bottom) / 2;
  }
}

int FormatWaveformCount(const DataFileHeader& h) {
  // Clamped here as well, so a header that has not been through NormalizeScreenFormat still gives
  // a count from 1 to kMaxWaveforms.
  const int slots = std::max(1, h.slotsAndGrid & 3);
  const int perStrip = h.screenFormat == 2 ? 2 : 1;
  return std::min(kMaxWaveforms, slots * perStrip * std::clamp<int>(h.stripCount, 1, kMaxStrips));
}

void NormalizeScreenFormat(DataFileHeader& h) {
  if (h.screenFormat != 1 && h.screenFormat != 2) h.screenFormat = 1;
  h.slotsAndGrid = static_cast<std::uint8_t>((h.slotsAndGrid & 0xFC) | 1);
  int strips = std::clamp<int>(h.stripCount, 1, kMaxStrips);
  while (strips > 1 && h.screenFormat * strips > kMaxWaveforms) --strips;
  h.stripCount = static_cast<std::uint8_t>(strips);
  if (h.compressionSetting == 0 || h.compressionSetting == -1) h.compressionSetting = 1;
  if (h.compressionSetting < -kMaxExpansion) h.compressionSetting = -kMaxExpansion;
}

void StorePlotSize(DataFileHeader& h, const PlotLayout& l) {
  if (l.plotHeight > 1) h.savedPlotHeight = static_cast<std::uint16_t>(l.plotHeight - 1);
  // A right label column exists only with two waveforms per strip, so its width tells which case
  // the layout was made for.
  const int width = SavedPlotWidth(l, l.rightLabelWidth != 0 ? 2 : 1);
  if (width >= 16) h.savedPlotWidth = static_cast<std::uint16_t>(width);
}

std::optional<std::pair<int, int>> ClientSizeForPlot(const DataFileHeader& h, int charHeight, int widestChar) {
  if (h.savedPlotWidth < 16 || h.savedPlotHeight == 0) return std::nullopt;
  const int columns = h.screenFormat == 2 ? 2 : 1;
  // Only the label width is taken from this layout, so zero client sizes do no harm and the
  // rounding rule stays in one place. A kept plot of 640 x 400 with two label columns of 112 and
  // 16-pixel text lines needs a client area of 864 x 449.
  const PlotLayout l = LayoutPlotArea(0, 0, 0, charHeight, widestChar, columns);
  return std::pair{h.savedPlotWidth + columns * l.labelWidth, h.savedPlotHeight + 1 + 3 * charHeight};
}

WaveformLayout SetChannelsPerScreen(DataFileHeader& h, int plotHeight, int charHeight) {
  NormalizeScreenFormat(h);
  WaveformLayout w;
  w.waveformsPerStrip = h.screenFormat == 2 ? 2 : 1;
  w.strips = std::clamp<int>(h.stripCount, 1, kMaxStrips);
  w.stripHeight = std::max(0, (plotHeight - 1) / w.strips);
  // With 201 plot rows and 16-pixel text a strip needs 34 rows: 8 strips would get 25, 7 get 28, 6
  // get 33, and 5 get 40, so 5 remain. A single strip is kept however low it is.
  while (w.stripHeight < 2 * charHeight + 2 && w.strips >= 2) {
    --w.strips;
    w.stripHeight = std::max(0, (plotHeight - 1) / w.strips);
  }
  // Must precede FormatWaveformCount, which reads the strip count from the header. The reduction
  // lasts: a later call with a higher plot starts from the reduced count, not from the format
  // first chosen.
  h.stripCount = static_cast<std::uint8_t>(w.strips);
  w.waveformCount = FormatWaveformCount(h);
  ComputeStrips(w, plotHeight);
  // Shifting a 32-bit value by 32 is undefined, so the full mask is written out.
  w.waveformMask = w.waveformCount >= 32 ? 0xFFFFFFFFu : ((1u << w.waveformCount) - 1);
  w.formatCode = FormatCodeFor(w.waveformCount, w.overlapped());
  return w;
}

ShownChannels BuildChannelSets(const WaveformChannels& ch, const WaveformLayout& w) {
  ShownChannels s;
  for (int k = 0; k < w.waveformCount; ++k) {
    const int c = ch[static_cast<std::size_t>(k)];
    if (c < 0 || c > 255) continue;
    s.any.set(static_cast<std::size_t>(c));
    // A channel shown by both an even and an odd waveform ends up in both sets.
    if (w.overlapped()) (k & 1 ? s.odd : s.even).set(static_cast<std::size_t>(c));
  }
  return s;
}

void AssignWaveformChannels(WaveformChannels& ch, int count, int k, int c, const ChannelSet& enabled) {
  count = std::clamp(count, 0, kMaxWaveforms);
  if (k < 0 || k >= count) return;
  ch[static_cast<std::size_t>(k)] = c;
  // With no channel enabled there is nothing to step to; waveform k has its channel and the others
  // keep theirs.
  if (enabled.none()) return;
  auto step = [&](int from, int dir) {
    int x = from;
    for (int n = 0; n < 256; ++n) {
      // Adding 256 keeps the remainder non-negative when stepping down from 0. The search may go
      // all the way round, so a sole enabled channel is its own neighbour.
      x = (x + dir + 256) % 256;
      if (enabled.test(static_cast<std::size_t>(x))) return x;
    }
    return from;
  };
  // Each waveform steps from the one just filled in, so the order runs outwards from k. With
  // channels 2, 5 and 9 enabled, four waveforms, k = 1 and c = 5, the result is 2, 5, 9, 2.
  for (int i = k + 1; i < count; ++i) ch[static_cast<std::size_t>(i)] = step(ch[static_cast<std::size_t>(i - 1)], 1);
  for (int i = k - 1; i >= 0; --i) ch[static_cast<std::size_t>(i)] = step(ch[static_cast<std::size_t>(i + 1)], -1);
}

}  // namespace kx::acq
