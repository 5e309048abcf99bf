// The display rings fed by the file layer's sample stepper from a real data file: the columns
// hold each scan's entries (and each compressed column's extremes and mark flags), and the
// pixels equal those of the same entries handed over directly.
#include <gtest/gtest.h>

#include <vector>

#include "playback/display/display_view.h"
#include "playback/display/stepper_column_source.h"
#include "playback/file/data_file_open.h"
#include "playback/file/tests/support/fixture_writer.h"
#include "playback/file/tests/support/playback_test_env.h"

namespace kx::pb::test {
namespace {

constexpr int kScans = 200;

// Channel 0: a ramp of 16 counts per scan with an event mark of the second kind (11) on scan 7;
// channel 1: a triangle.
std::int16_t Sample(int s, int c) {
  const int v = c == 0 ? 16 * s - 1600 : (s % 40 < 20 ? s % 40 : 40 - s % 40) * 200;
  return static_cast<std::int16_t>(v * 4 + (c == 0 && s == 7 ? 3 : 0));
}

// The same entries computed here: a mark of the second kind sets the maximum's flags 11 (and,
// for a single scan, the minimum's, which is the same word).
class DirectSource : public ColumnSource {
 public:
  bool ReadColumn(std::int64_t first, int scans, std::span<std::int16_t> max, std::span<std::int16_t> min) override {
    if (first < 0 || first >= kScans) return false;  // the analog channels' outside entry, 0
    for (std::size_t c = 0; c < max.size(); ++c) {
      int lo = 0x7FFF, hi = -0x8000, flags = 0;
      for (std::int64_t s = first; s < first + scans && s < kScans; ++s) {
        const int w = Sample(static_cast<int>(s), static_cast<int>(c));
        lo = std::min(lo, w >> 2);
        hi = std::max(hi, w >> 2);
        if ((w & 3) == 3) flags = 3;
      }
      max[c] = static_cast<std::int16_t>(hi * 4 | flags);
      min[c] = static_cast<std::int16_t>(lo * 4 | (flags == 3 && scans == 1 ? 3 : 0));
    }
    return true;
  }
};

class StepperSource : public PlaybackFileTest {
 protected:
  void SetUp() override {
    PlaybackFileTest::SetUp();
    Fixture f;
    f.channels = 2;
    for (int s = 0; s < kScans; ++s)
      for (int c = 0; c < 2; ++c) f.samples.push_back(Sample(s, c));
    WriteFixture("RAMP.KVR", f);
    ASSERT_EQ(OpenFileLayer(file, "RAMP.KVR"), 0) << LastBox();
  }
  static void Setup(PlaybackDisplay& d, int K) {
    DisplayLayout& l = d.layout;
    l.readoutWidth = 16;
    l.channels = 2;
    l.dataBytes = 2 * 2 * kScans;
    l.K = K;
    ComputeClientLayout(l, 16 + 64, 61);
    UpdateScrollRange(l);
    DataFileHeader h{};
    h.screenFormat = 1;
    h.stripCount = 2;
    h.waveformChannels[1] = 1;
    ComputeStripLayout(d.strips, h, l.H, 0, 2, 29);
    d.scales.pixelScale[0] = d.scales.pixelScale[1] = static_cast<std::int16_t>(d.strips.stripHeight / 4);
    ui::DeviceCaps caps;
    d.modes = ComputeRasterModes(BuiltInPalettes(), 1, caps, true);
    d.marksShown = true;
    ASSERT_EQ(AllocDisplay(d), 0);
    d.cursor.cursorSample = 2 * 100;
  }

  OpenFileState file;
  SampleBlockBuffer buffer;
};

TEST_F(StepperSource, ColumnsFromTheFileMatchTheSamples) {
  for (int K : {1, 4}) {
    SampleStepper stepper(file, buffer);
    StepperColumnSource source(stepper, 2);
    std::vector<std::int16_t> max(2), min(2);
    ASSERT_TRUE(source.ReadColumn(5, K, max, min));
    DirectSource direct;
    std::vector<std::int16_t> dmax(2), dmin(2);
    direct.ReadColumn(5, K, dmax, dmin);
    EXPECT_EQ(max[1], dmax[1]) << K;
    EXPECT_EQ(min[1], dmin[1]) << K;
    EXPECT_EQ(max[0] & ~3, dmax[0] & ~3) << K;
    EXPECT_EQ(min[0] & ~3, dmin[0] & ~3) << K;
    if (K == 4) {
      EXPECT_EQ(max[0] & 3, 3) << "the mark of scan 7 lies in scans 5-8";
    }
  }
}

TEST_F(StepperSource, DisplayFromTheFileEqualsTheSameEntriesHandedOver) {
  for (int K : {1, 3}) {
    SampleStepper stepper(file, buffer);
    StepperColumnSource fromFile(stepper, 2);
    DirectSource direct;
    PlaybackDisplay a, b;
    Setup(a, K);
    Setup(b, K);
    a.source = &fromFile;
    b.source = &direct;
    ui::Surface sa = ui::Surface::colour(80, 61), sb = ui::Surface::colour(80, 61);
    ui::DC da(sa), db(sb);
    RedrawWaveforms(a, da);
    RedrawWaveforms(b, db);
    ScrollView(a, da, -1, 20);
    ScrollView(b, db, -1, 20);
    EXPECT_TRUE(sa == sb) << K;
    // To the start of the file and beyond it: columns before the data on the left.
    a.cursor.cursorSample = b.cursor.cursorSample = 2 * 3;
    RedrawWaveforms(a, da);
    RedrawWaveforms(b, db);
    EXPECT_TRUE(sa == sb) << K;
    EXPECT_FALSE(sa == ui::Surface::colour(80, 61)) << K;
  }
}

}  // namespace
}  // namespace kx::pb::test
