// GORANGEBOX under the scripted host over a ramp of counts 0..19 at one unit per count: found
// scans end it, refused entries and searches without a match keep it open with their messages,
// and the limits come back for the next search on the same channel.
#include "playback/measure/range_dialog.h"

#include <gtest/gtest.h>

#include "playback/file/tests/support/playback_test_env.h"
#include "playback/measure/tests/support/count_ramp.h"
#include "ui/tests/support/dialog_script.h"

namespace kx::pb::test {
namespace {

using ui::test::Click;
using ui::test::Expect;
using ui::test::Script;
using ui::test::Type;

class RangeDialogTest : public PlaybackFileTest {
 protected:
  void SetUp() override {
    PlaybackFileTest::SetUp();
    RegisterRangeDialog();
    // With one unit per count and a count equal to its scan, a typed limit reads directly as a
    // scan number.
    ASSERT_EQ(OpenCountRamp(file, "ramp.KVR", 20, 1.0), 0);
  }
  OpenFileState file;
  SampleBlockBuffer block;
};

// From scan 5, limits 10 and 12 searched forward inside give scan 10, and an upper limit of 8
// alone searched forward outside gives 9. Scripts that end in a message need "Cancel", because the
// dialog stays open after it. The limit 9000 is refused because the highest count is 8191.
TEST_F(RangeDialogTest, SearchesEndWithTheFoundScanOrStayOpenWithTheirMessage) {
  const struct {
    std::string script;
    int result;
    std::int64_t scan;
    const char* box;
  } cases[] = {
      {Script("GORANGEBOX", {Expect(kRangeUnitTag, "Volt"), Type(kRangeLowerEdit, "10"), Type(kRangeUpperEdit, "12"),
                             Click(kRangeInsideForward)}),
       1, 10, nullptr},
      {Script("GORANGEBOX", {Type(kRangeUpperEdit, "8"), Click(kRangeOutsideForward)}), 1, 9, nullptr},
      {Script("GORANGEBOX", {Type(kRangeLowerEdit, "2"), Type(kRangeUpperEdit, "3"), Click(kRangeInsideBackward)}), 1,
       3, nullptr},
      {Script("GORANGEBOX", {Type(kRangeLowerEdit, "3"), Click(kRangeOutsideBackward)}), 1, 2, nullptr},
      {Script("GORANGEBOX",
              {Type(kRangeLowerEdit, "0"), Type(kRangeUpperEdit, "3"), Click(kRangeInsideForward), "Cancel"}),
       0, -1, "No points after cursor inside range on channel 2."},
      {Script("GORANGEBOX",
              {Type(kRangeLowerEdit, "0"), Type(kRangeUpperEdit, "19"), Click(kRangeOutsideBackward), "Cancel"}),
       0, -1, "No points before cursor outside range on channel 2."},
      {Script("GORANGEBOX", {Click(kRangeInsideForward), "Cancel"}), 0, -1, "At least one limit must be entered."},
      {Script("GORANGEBOX", {Type(kRangeLowerEdit, "x"), Click(kRangeInsideForward), "Cancel"}), 0, -1,
       "Value is invalid."},
      {Script("GORANGEBOX",
              {Type(kRangeLowerEdit, "5"), Type(kRangeUpperEdit, "4"), Click(kRangeInsideForward), "Cancel"}),
       0, -1, "Lower limit must be less than or equal to upper limit."},
      {Script("GORANGEBOX", {Type(kRangeLowerEdit, "9000"), Click(kRangeInsideForward), "Cancel"}), 0, -1,
       "Limit is outside dynamic range."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    // Boxes add up over the cases, so a case that expects no message compares the count from
    // before its own dialog.
    const std::size_t boxes = host.boxes().size();
    host.scriptDialog(c.script);
    // A fresh memory keeps one case's limits out of the next. Otherwise the lower limit 10 of the
    // first case would still stand when the second types only the upper limit 8, and the pair
    // would be refused as reversed.
    RangeSearchMemory memory;
    // A cancelled dialog must leave this -1 as it is.
    std::int64_t scan = -1;
    // Channel index 1 appears as "channel 2" in the messages. The result is 1 when a scan was
    // found and 0 after a cancel.
    EXPECT_EQ(RangeSearchDialog(0, file, block, 1, {5, 5}, 0, memory, scan), c.result);
    EXPECT_EQ(scan, c.scan);
    if (c.box) {
      EXPECT_EQ(LastBox(), c.box);
    } else {
      EXPECT_EQ(host.boxes().size(), boxes) << LastBox();
    }
  }
}

// One memory serves all three dialogs, so their order matters: the first fills it, the second
// reads it on the same channel, and the third opens on another channel.
TEST_F(RangeDialogTest, TheLimitsComeBackForTheSameChannelOnly) {
  RangeSearchMemory memory;
  std::int64_t scan = -1;
  host.scriptDialog(
      Script("GORANGEBOX", {Type(kRangeLowerEdit, "10"), Type(kRangeUpperEdit, "12"), Click(kRangeInsideForward)}));
  // The later steps need the limits this search leaves behind, so a failure here ends the test.
  ASSERT_EQ(RangeSearchDialog(0, file, block, 1, {5, 5}, 0, memory, scan), 1);
  host.scriptDialog(
      Script("GORANGEBOX", {Expect(kRangeLowerEdit, "10"), Expect(kRangeUpperEdit, "12"), Click(kRangeInsideForward)}));
  EXPECT_EQ(RangeSearchDialog(0, file, block, 1, {10, 10}, 0, memory, scan), 1);
  // Scan 10 also lies inside 10 to 12, but the search starts past the cursor and so finds 11.
  EXPECT_EQ(scan, 11);
  // Channel 0 has had no search, so both fields must be empty although the memory still comes from
  // channel 1.
  host.scriptDialog(Script("GORANGEBOX", {Expect(kRangeLowerEdit, ""), Expect(kRangeUpperEdit, ""), "Cancel"}));
  EXPECT_EQ(RangeSearchDialog(0, file, block, 0, {10, 10}, 0, memory, scan), 0);
}

}  // namespace
}  // namespace kx::pb::test
