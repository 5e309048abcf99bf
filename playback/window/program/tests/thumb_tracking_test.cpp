// The main scroll bar's thumb: while it is dragged the live field shows times, the user's kind
// coming back when it is let go; let go at either end of the bar, the view shows the first or the
// last column of the data at every compression and expansion.
#include <gtest/gtest.h>

#include "playback/display/display_view.h"
#include "playback/window/tests/support/window_rig.h"
#include "playback/window/program/view_calls.h"
#include "ui/window/controls.h"

namespace kx::pb::test {
namespace {

class ThumbTracking : public WindowRig {
 protected:
  void StartOnLongFile() {
    WriteParameterFile();
    Fixture f = StepFixture(6000);
    f.displayOptions = 0x05;        // data cursor, live display
    f.fileFlags = 2u << 10;         // live display kind 2
    WriteFixture("LONG.KVR", f);
    ASSERT_NE(Start({"LONG.KVR"}), 0u);
  }
};

TEST_F(ThumbTracking, TheLiveKindIsPlainTimeWhileTheThumbIsDragged) {
  StartOnLongFile();
  ASSERT_EQ(p().file.view.liveDisplayMode, 2u);
  const int range = p().display.layout.scrollRange;
  ScrollMainView(p(), window, ui::SB_THUMBTRACK, range / 4);
  EXPECT_EQ(p().file.view.liveDisplayMode, 0u);
  ScrollMainView(p(), window, ui::SB_THUMBTRACK, range / 2);
  EXPECT_EQ(p().file.view.liveDisplayMode, 0u);
  ScrollMainView(p(), window, ui::SB_THUMBPOSITION, range / 2);
  EXPECT_EQ(p().file.view.liveDisplayMode, 2u) << "the kind saved at the first track message";
  EXPECT_FALSE(p().thumbTracking);
}

TEST_F(ThumbTracking, TheEndsOfTheBarShowTheFirstAndTheLastColumnOfTheData) {
  const struct {
    int compression, expansion;
  } cases[] = {{1, 1}, {3, 1}, {1, 2}, {1, 3}, {1, 4}, {1, 10}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "compression " << c.compression << " expansion " << c.expansion);
    StartOnLongFile();
    SetViewCompression(p(), window, c.compression, c.expansion);
    const DisplayLayout& l = p().display.layout;
    const DisplayRings& r = p().display.rings;
    ASSERT_FALSE(FileFitsScreen(l));
    const auto firstShown = [&] { return r.columnAt(r.ringLeft); };

    ScrollMainView(p(), window, ui::SB_THUMBTRACK, 0);
    ScrollMainView(p(), window, ui::SB_THUMBPOSITION, 0);
    EXPECT_EQ(firstShown(), 0) << "the first copy of scan 0 on the first column";

    ScrollMainView(p(), window, ui::SB_THUMBTRACK, l.scrollRange);
    ScrollMainView(p(), window, ui::SB_THUMBPOSITION, l.scrollRange);
    const std::int64_t lastShown = firstShown() + l.V - 1;
    EXPECT_EQ(ScanOfColumn(l, lastShown), c.expansion > 1 ? 5999 : 5999 / c.compression * c.compression);
    EXPECT_EQ(SubColumnOf(l, lastShown), c.expansion - 1) << "the last copy of the last scan on the last column";
    EXPECT_LE(CursorScan(p()), 5999);
  }
}

}  // namespace
}  // namespace kx::pb::test
