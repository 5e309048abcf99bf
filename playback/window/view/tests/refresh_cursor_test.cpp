// Refresh of a recording the acquisition program still writes, shown whole on the screen: the
// scans it brings in move the data across the screen, and the cursor stays on the scan it was on,
// with the time the status line gives it.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "playback/marks/readout_text.h"
#include "playback/window/program/command_ids.h"
#include "playback/window/program/commands.h"
#include "playback/window/program/view_calls.h"
#include "playback/window/search/mark_commands.h"
#include "playback/window/tests/support/window_rig.h"

namespace kx::pb::test {
namespace {

class RefreshCursor : public WindowRig {};

// The cursor time of the status line ("C: " up to the time per division).
std::string CursorTime(PlaybackProgram& p) {
  p.file.view.timeReadout = 0;
  const std::string line = StatusLineFor(p);
  const std::size_t at = line.find("C: ");
  const std::size_t end = line.find(" T: ", at);
  return at == std::string::npos || end == std::string::npos ? line : line.substr(at, end - at);
}

TEST_F(RefreshCursor, TheCursorStaysOnItsScanWhenTheRecordingGrows) {
  WriteParameterFile();
  const std::vector<std::pair<int, int>> growths = {{100, 250}, {300, 350}};
  for (const auto& [from, to] : growths) {
    for (const int at : {0, 20, from / 2, from - 1}) {
      SCOPED_TRACE(std::to_string(from) + " to " + std::to_string(to) + " scans, cursor on " + std::to_string(at));
      Fixture f = StepFixture(from);
      f.unfinished = true;
      f.sideFiles = true;
      WriteFixture("GROW.KVR", f);
      ASSERT_NE(Start({"GROW.KVR"}), 0u);
      GoToSyncPosition(p(), window, at);
      Pump();
      ASSERT_EQ(CursorScan(p()), at);
      const std::string time = CursorTime(p());
      {
        std::ofstream out("GROW.KVR", std::ios::binary | std::ios::app);
        const std::vector<std::int16_t> more(static_cast<std::size_t>(to - from) * 2, 4 * 100);
        out.write(reinterpret_cast<const char*>(more.data()), static_cast<std::streamsize>(more.size() * 2));
      }
      DoMenuCommand(p(), window, kCmdRefresh);
      Pump();
      ASSERT_EQ(p().display.layout.lastScan, to - 1);
      EXPECT_EQ(CursorScan(p()), at);
      EXPECT_EQ(CursorTime(p()), time);
    }
  }
}

}  // namespace
}  // namespace kx::pb::test
