// Next and Previous Mark, Go to TM Position and Insert/Delete Mark run from the window's commands
// on a recording that fits the screen (found in the display columns) and on a longer one (found
// in the file); the file's words are read back by plain offsets.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "playback/window/commands.h"
#include "playback/window/tests/support/window_rig.h"
#include "playback/window/view_calls.h"

namespace kx::pb::test {
namespace {

class MarkCommands : public WindowRig, public ::testing::WithParamInterface<int> {};

std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

int FlagsAt(const std::string& bytes, std::size_t headerSize, unsigned channels, unsigned scan, unsigned ch) {
  return static_cast<unsigned char>(bytes[headerSize + 2 * (scan * channels + ch)]) & 3;
}

// 400 scans fit the screen (the marks are found in its columns); 4000 do not (found in the file).
TEST_P(MarkCommands, NextPreviousAndTheMarkEditsFromTheMenu) {
  {
    const int scans = GetParam();
    WriteParameterFile();
    Fixture f = StepFixture(scans);
    f.displayOptions |= 0x80;  // event marks shown
    const unsigned first = unsigned(scans / 4), second = unsigned(scans * 5 / 8);
    f.samples[2 * first + 1] |= 3;
    f.samples[2 * second + 1] |= 3;
    WriteFixture("MARK.KVR", f);
    ASSERT_NE(Start({"MARK.KVR"}), 0u);
    p().selectedSlot = 1;  // channel 1
    GoToSyncPosition(p(), window, 0);
    ASSERT_EQ(CursorScan(p()), 0);
    DoMenuCommand(p(), window, 401);
    EXPECT_EQ(CursorScan(p()), first);
    DoMenuCommand(p(), window, 401);
    EXPECT_EQ(CursorScan(p()), second);
    const std::size_t boxes = host.boxes().size();
    DoMenuCommand(p(), window, 401);
    EXPECT_EQ(CursorScan(p()), second);
    ASSERT_EQ(host.boxes().size(), boxes + 1);
    EXPECT_EQ(LastBox(), "No more marks after this point on selected channel.");
    DoMenuCommand(p(), window, 402);
    EXPECT_EQ(CursorScan(p()), first);

    // Delete Mark at the first mark, then Insert Mark there again.
    Pump();
    ASSERT_EQ(p().display.layout.K, 1);
    DoMenuCommand(p(), window, 205);
    EXPECT_EQ(FlagsAt(FileBytes("MARK.KVR"), 112 + 36 * 29, 2, first, 1), 0) << LastBox();
    DoMenuCommand(p(), window, 206);
    EXPECT_EQ(FlagsAt(FileBytes("MARK.KVR"), 112 + 36 * 29, 2, first, 1), 3) << LastBox();
    EXPECT_EQ(p().file.accessMode, kModeSharedRead);
  }
}

INSTANTIATE_TEST_SUITE_P(Lengths, MarkCommands, ::testing::Values(400, 4000));

}  // namespace
}  // namespace kx::pb::test
