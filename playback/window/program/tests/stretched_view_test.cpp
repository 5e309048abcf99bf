// A short file stretched over several columns a scan while it still fits one screen: every road
// that places the cursor (Home, Ctrl+End, Peak and Valley on Screen, Next Mark, a resize) leaves
// the cursor line on the column of the scan whose time the status line shows, so the value read
// under the line is that scan's sample.
#include <gtest/gtest.h>

#include <cstdio>

#include "playback/window/program/command_ids.h"
#include "playback/window/program/commands.h"
#include "playback/window/program/mouse_handlers.h"
#include "playback/window/program/view_calls.h"
#include "playback/window/tests/support/window_rig.h"
#include "ui/window/window.h"

namespace kx::pb::test {
namespace {

class StretchedView : public WindowRig {
 protected:
  // Channel 1 of the step fixture is the ramp (scan x 8 - 1600) counts.
  static int Ramp(std::int64_t scan) { return static_cast<int>(scan * 8 - 1600); }

  // The scan the cursor stands on, the ramp read under the cursor line, and the scan the cursor
  // line's column shows.
  void ExpectCursorLineOnItsScan(std::int64_t scan) {
    EXPECT_EQ(CursorScan(p()), scan);
    EXPECT_EQ(GetValueAtCursor(p(), 1), Ramp(scan)) << "the value under the cursor line is its scan's";
    // One second a scan from 12:26:40.
    const std::int64_t t = 12 * 3600 + 26 * 60 + 40 + scan;
    char clock[32];
    std::snprintf(clock, sizeof clock, "C: 09-13-20 %02d:%02d:%02d", static_cast<int>(t / 3600),
                  static_cast<int>(t / 60 % 60), static_cast<int>(t % 60));
    EXPECT_NE(ShownStatusLine(p()).find(clock), std::string::npos) << clock << " in " << ShownStatusLine(p());
  }
};

TEST_F(StretchedView, TheCursorLineStandsOnTheScanTheReadoutsName) {
  const int scans = 100;
  for (const int stretch : {2, 4}) {
    SCOPED_TRACE(stretch);
    WriteParameterFile();
    Fixture f = StepFixture(scans);
    f.sampleInterval = 1.0;
    f.displayOptions |= 0x80;  // event marks shown
    f.samples[2 * 70 + 1] |= 3;
    WriteFixture("SHORT.KVR", f);
    ASSERT_NE(Start({"SHORT.KVR"}), 0u);
    const DisplayLayout& l = p().display.layout;
    SetViewCompression(p(), window, 1, stretch);
    Pump();
    ASSERT_EQ(l.E, stretch);
    ASSERT_TRUE(FileFitsScreen(l)) << "100 scans of " << stretch << " columns fit " << l.V;
    p().selectedSlot = 1;

    host.pressKey(ui::VK_HOME, window);
    Pump();
    ExpectCursorLineOnItsScan(0);
    const ColumnRange data = GetSelectionColumns(p());
    EXPECT_EQ(data.first + p().display.cursor.cursorSubColumn, p().display.cursor.cursorColumn + l.halfW)
        << "the data start at the first scan's first copy";
    EXPECT_EQ(data.end - data.first, scans * stretch) << "every column of the data";

    host.keyDown(ui::VK_CONTROL, window);
    host.pressKey(ui::VK_END, window);
    Pump();
    host.keyUp(ui::VK_CONTROL, window);
    ExpectCursorLineOnItsScan(scans - 1);

    // The ramp's peak is the last scan, its valley the first.
    host.pressKey(ui::VK_HOME, window);
    Pump();
    DoMenuCommand(p(), window, kCmdPeakOnScreen);
    ExpectCursorLineOnItsScan(scans - 1);
    DoMenuCommand(p(), window, kCmdValleyOnScreen);
    ExpectCursorLineOnItsScan(0);

    DoMenuCommand(p(), window, kCmdNextMark);
    ExpectCursorLineOnItsScan(70);

    // A resize rebuilds the view: the cursor keeps its scan under its line.
    host.pressKey(ui::VK_RIGHT, window);
    Pump();
    const std::int64_t before = CursorScan(p());
    ui::MoveWindow(window, 0, 0, 760, 560, true);
    Pump();
    ExpectCursorLineOnItsScan(before);
    ui::DestroyWindow(window);
    Pump();
  }
}

}  // namespace
}  // namespace kx::pb::test
