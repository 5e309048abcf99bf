// The main scroll bar's thumb: while it is dragged the live field shows times, the user's kind
// coming back when it is let go.
#include <gtest/gtest.h>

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

}  // namespace
}  // namespace kx::pb::test
