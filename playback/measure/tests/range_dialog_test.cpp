// GORANGEBOX under the scripted host over a ramp of counts 0..19 at one unit per count: found
// scans end it, refused entries and searches without a match keep it open with their messages,
// and the limits come back for the next search on the same channel.
#include "playback/measure/range_dialog.h"

#include <gtest/gtest.h>

#include "playback/file/tests/support/playback_test_env.h"
#include "playback/measure/tests/support/count_ramp.h"

namespace kx::pb::test {
namespace {

class RangeDialogTest : public PlaybackFileTest {
 protected:
  void SetUp() override {
    PlaybackFileTest::SetUp();
    RegisterRangeDialog();
    ASSERT_EQ(OpenCountRamp(file, "ramp.KVR", 20, 1.0), 0);
  }
  OpenFileState file;
  SampleBlockBuffer block;
};

TEST_F(RangeDialogTest, SearchesEndWithTheFoundScanOrStayOpenWithTheirMessage) {
  const struct {
    const char* script;
    int result;
    std::int64_t scan;
    const char* box;
  } cases[] = {
      {"GORANGEBOX: expect 3803=Volt, 3801=10, 3802=12, 3804", 1, 10, nullptr},
      {"GORANGEBOX: 3802=8, 3805", 1, 9, nullptr},
      {"GORANGEBOX: 3801=2, 3802=3, 3806", 1, 3, nullptr},
      {"GORANGEBOX: 3801=3, 3807", 1, 2, nullptr},
      {"GORANGEBOX: 3801=0, 3802=3, 3804, Cancel", 0, -1, "No points after cursor inside range on channel 2."},
      {"GORANGEBOX: 3801=0, 3802=19, 3807, Cancel", 0, -1, "No points before cursor outside range on channel 2."},
      {"GORANGEBOX: 3804, Cancel", 0, -1, "At least one limit must be entered."},
      {"GORANGEBOX: 3801=x, 3804, Cancel", 0, -1, "Value is invalid."},
      {"GORANGEBOX: 3801=5, 3802=4, 3804, Cancel", 0, -1, "Lower limit must be less than or equal to upper limit."},
      {"GORANGEBOX: 3801=9000, 3804, Cancel", 0, -1, "Limit is outside dynamic range."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    const std::size_t boxes = host.boxes().size();
    host.scriptDialog(c.script);
    RangeSearchMemory memory;
    std::int64_t scan = -1;
    EXPECT_EQ(RangeSearchDialog(0, file, block, 1, 5, 0, memory, scan), c.result);
    EXPECT_EQ(scan, c.scan);
    if (c.box) {
      EXPECT_EQ(LastBox(), c.box);
    } else {
      EXPECT_EQ(host.boxes().size(), boxes) << LastBox();
    }
  }
}

TEST_F(RangeDialogTest, TheLimitsComeBackForTheSameChannelOnly) {
  RangeSearchMemory memory;
  std::int64_t scan = -1;
  host.scriptDialog("GORANGEBOX: 3801=10, 3802=12, 3804");
  ASSERT_EQ(RangeSearchDialog(0, file, block, 1, 5, 0, memory, scan), 1);
  host.scriptDialog("GORANGEBOX: expect 3801=10, expect 3802=12, 3804");
  EXPECT_EQ(RangeSearchDialog(0, file, block, 1, 10, 0, memory, scan), 1);
  EXPECT_EQ(scan, 11);
  host.scriptDialog("GORANGEBOX: expect 3801=, expect 3802=, Cancel");
  EXPECT_EQ(RangeSearchDialog(0, file, block, 0, 10, 0, memory, scan), 0);
}

}  // namespace
}  // namespace kx::pb::test
