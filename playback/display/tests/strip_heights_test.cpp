// Where each strip draws a sample: for every screen format, from one strip to the largest, each
// slot's flat trace lies on the row its channel's scale and offset give, inside its own strip
// (clamped to the strip's edges), in its own colour; and a window too small for strips, slots
// that are all empty and a one-scan file draw nothing outside the waveform rows.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "playback/display/display_setup.h"

namespace kx::pb {
namespace {

constexpr int kChannels = 8;
// Per channel: the sample word, the display scale and the display offset. Channel 4's value lies
// beyond its strip (clamped), channel 7 is at a magnification near the largest allowed.
struct ChannelCase {
  int value;
  float scale, offset;
};
constexpr ChannelCase kCases[kChannels] = {
    {0, 1, 0},       {16384, 1, 0},       {-20000, 0.5f, 0.25f}, {12000, -1, 0},
    {30000, 4, 0.3f}, {-8000, 2, -0.1f}, {4000, -0.5f, -0.2f},  {20, 1e9f, 0},
};

class FlatSource : public ColumnSource {
 public:
  explicit FlatSource(std::int64_t scans) : scans_(scans) {}
  bool ReadColumn(std::int64_t scan, int, std::span<std::int16_t> max, std::span<std::int16_t> min) override {
    if (scan < 0 || scan >= scans_) return false;
    for (std::size_t ch = 0; ch < max.size(); ++ch) max[ch] = min[ch] = static_cast<std::int16_t>(kCases[ch % kChannels].value & ~3);
    return true;
  }

 private:
  std::int64_t scans_;
};

// Palette 1 without grid: black background, first waveform colour 2 (00AA00), second 1 (AA0000),
// both ORed, so a pixel tells which of a strip's two traces passes through it.
struct StripsFixture {
  StripsFixture(int format, int width, int height, std::int64_t scans = 10000,
                const std::function<void(DataFileHeader&)>& headerAsStored = {})
      : source(scans), surface(ui::Surface::colour(width, height)) {
    DisplayLayout& l = d.layout;
    l.readoutWidth = 16;
    l.textHeight = 8;
    l.channels = kChannels;
    l.dataBytes = 2 * kChannels * scans;
    ApplyScreenFormatIndex(h, format);
    for (int k = 0; k < 32; ++k) h.waveformChannels[k] = static_cast<std::uint8_t>(k % kChannels);
    if (headerAsStored) headerAsStored(h);
    l.overlapped = h.screenFormat > 1;
    ComputeClientLayout(l, width, height);
    UpdateScrollRange(l);
    d.strips.records = 29;
    records.resize(29);
    for (int ch = 0; ch < kChannels; ++ch) {
      records[std::size_t(ch)].displayScale = static_cast<float>(ClampChannelScale(kCases[ch].scale, l.H));
      records[std::size_t(ch)].displayOffset = kCases[ch].offset;
    }
    ApplyStripScales(d, h, records);
    d.grid.grid = false;
    d.modes = ComputeRasterModes(BuiltInPalettes(), 1, surface.caps(), false);
    d.source = &source;
    EXPECT_EQ(AllocDisplay(d), 0);
    d.cursor.cursorSample = kChannels * (scans / 2);
    surface.clear(0);
    ui::DC dc(surface);
    ClearWaveformArea(d, dc);
    DrawGrid(d, dc);
    RedrawWaveforms(d, dc);
  }
  // Rows of column x (in the waveform area) whose pixel carries the colour bits.
  std::vector<int> rowsWith(int x, std::uint32_t colour) const {
    std::vector<int> rows;
    for (int y = 0; y < d.layout.H; ++y)
      if ((surface.pixel(d.layout.readoutWidth + x, y) & colour) == colour) rows.push_back(y);
    return rows;
  }

  DataFileHeader h{};
  std::vector<ChannelRecord> records;
  PlaybackDisplay d;
  FlatSource source;
  ui::Surface surface;
};

// The row a sample word belongs on: the centre less (word / 65536 + offset) strip heights times
// the scale, kept inside the strip.
double IdealRow(const Strip& st, int h, int word, const ChannelRecord& r) {
  const double y = st.centre - (word / 65536.0 + r.displayOffset) * h * r.displayScale;
  return std::clamp(y, double(st.top), double(st.bottom));
}

TEST(StripHeights, EveryFormatDrawsEachSlotAtItsScaledRowInsideItsStrip) {
  // Items 321-330 and the largest user formats: 32 overlapped and 16 single waveforms.
  std::vector<int> formats{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10 + 2 * 32, 10 + 2 * 16 + 1, 10 + 2 * 3 + 1};
  for (const int format : formats) {
    StripsFixture f(format, 16 + 64, 16 * 38 + 40);
    const StripLayout& s = f.d.strips;
    SCOPED_TRACE("format " + std::to_string(format));
    ASSERT_GT(f.d.layout.V, 32);
    const int expectedStrips = format < 10 ? ScreenFormatTable()[std::size_t(format)].strips
                                           : (format % 2 == 0 ? ((format - 10) / 2 + 1) / 2 : (format - 10) / 2);
    ASSERT_EQ(s.strips, expectedStrips);
    ASSERT_EQ(s.slots, s.strips * (s.overlapped ? 2 : 1));
    for (int k = 0; k < s.slots; ++k) {
      const int ch = s.slotChannel[std::size_t(k)];
      const Strip& st = s.strip[std::size_t(s.stripOfSlot(k))];
      const std::uint32_t colour = s.overlapped && (k & 1) ? 0xAA0000 : 0x00AA00;
      const double ideal = IdealRow(st, s.stripHeight, kCases[ch].value & ~3, f.records[std::size_t(ch)]);
      for (const int x : {0, f.d.layout.V / 2, f.d.layout.V - 1}) {
        std::vector<int> inStrip, outside;
        for (const int y : f.rowsWith(x, colour)) (y >= st.top && y <= st.bottom ? inStrip : outside).push_back(y);
        // The other strips' traces of this colour are the only rows outside.
        ASSERT_EQ(inStrip.size(), 1u) << "slot " << k << " channel " << ch << " x " << x;
        EXPECT_LE(std::fabs(inStrip[0] - ideal), 1.0) << "slot " << k << " channel " << ch << " x " << x;
      }
    }
  }
}

TEST(StripHeights, TinyWindowsEmptySlotsAndAOneScanFileStayInTheirRows) {
  // Too low for strips, too narrow for columns: nothing is drawn and nothing fails.
  for (const auto& [w, h] : std::vector<std::pair<int, int>>{{16 + 64, 1}, {16 + 64, 2}, {16 + 64, 10}, {20, 200}, {1, 1}}) {
    StripsFixture f(4, w, h);
    EXPECT_GE(f.d.strips.strips, 1);
    for (int x = f.d.layout.readoutWidth; x < w; ++x)
      for (int y = f.d.layout.H; y < h; ++y) EXPECT_EQ(f.surface.pixel(x, y), 0u) << w << "x" << h;
  }
  // All slots empty: the waveform area stays background.
  {
    StripsFixture f(6, 16 + 64, 300);
    for (int k = 0; k < 32; ++k) f.h.waveformChannels[k] = 200;
    ApplyStripScales(f.d, f.h, f.records);
    f.surface.clear(0);
    ui::DC dc(f.surface);
    RedrawWaveforms(f.d, dc);
    for (int x = 0; x < f.d.layout.V; ++x) EXPECT_TRUE(f.rowsWith(x, 0x00AA00).empty()) << x;
  }
  // A one-scan file: one column carries each strip's sample at its row (the columns beyond the
  // data draw the rest value).
  {
    StripsFixture f(2, 16 + 64, 300, 1);
    const StripLayout& s = f.d.strips;
    for (int k = 0; k < s.slots; ++k) {
      const Strip& st = s.strip[std::size_t(k)];
      const double ideal = IdealRow(st, s.stripHeight, kCases[k].value & ~3, f.records[std::size_t(k)]);
      int columns = 0;
      for (int x = 0; x < f.d.layout.V; ++x)
        for (const int y : f.rowsWith(x, 0x00AA00)) columns += y >= st.top && y <= st.bottom && std::fabs(y - ideal) <= 1 ? 1 : 0;
      EXPECT_GE(columns, 1) << "slot " << k;
    }
  }
}

TEST(StripHeights, DisplayFieldsBeyondTheProgramsFormatsStillDrawEverySlotInsideAStrip) {
  // Display fields as a damaged or foreign file may hold them: more strips than there are slots,
  // more waveforms per strip than two, a slot multiplier above 1.
  struct Case {
    const char* what;
    std::function<void(DataFileHeader&)> header;
  };
  const Case cases[] = {
      {"40 strips", [](DataFileHeader& h) { h.screenFormat = 1; h.stripCount = 40; }},
      {"255 strips overlapped", [](DataFileHeader& h) { h.screenFormat = 2; h.stripCount = 255; }},
      {"3 per strip", [](DataFileHeader& h) { h.screenFormat = 3; h.stripCount = 4; }},
      {"multiplier 3", [](DataFileHeader& h) { h.screenFormat = 2; h.stripCount = 2; h.slotsAndGrid = 3; }},
  };
  const auto check = [](const Case& c) {
    SCOPED_TRACE(c.what);
    StripsFixture f(0, 16 + 32, 40 * 20 + 40, 10000, c.header);
    const StripLayout& s = f.d.strips;
    ASSERT_GE(s.strips, 1);
    ASSERT_LE(s.strips, kMaxSlots);
    EXPECT_EQ(f.h.stripCount, s.strips);
    for (int k = 0; k < s.slots; ++k) {
      ASSERT_LT(s.stripOfSlot(k), s.strips) << "slot " << k;
      const Strip& st = s.strip[std::size_t(s.stripOfSlot(k))];
      EXPECT_GE(st.top, 1);
      EXPECT_LT(st.bottom, f.d.layout.H);
    }
    // Every painted row belongs to one of the strips.
    for (int y = 0; y < f.d.layout.H; ++y) {
      bool inside = false;
      for (int i = 0; i < s.strips; ++i) inside |= y >= s.strip[std::size_t(i)].top - 1 && y <= s.strip[std::size_t(i)].bottom;
      if (!inside) { EXPECT_TRUE(f.surface.pixel(f.d.layout.readoutWidth + 8, y) == 0) << "row " << y; }
    }
  };
  for (const Case& c : cases) check(c);
}

}  // namespace
}  // namespace kx::pb
