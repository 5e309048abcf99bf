// KPVCARD as a real process: a card recording in each recording state opens without a box under
// the process script host (and one under the Qt host, offscreen), WM_CLOSE ends the program with
// exit code 0 and its window is gone; the marks a recording holds in its samples are found at
// open under the search box, whose Cancel skips the file, listed by Event Markers, whose OK goes
// to one, and saved into the trailer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>

#include "platform/folders.h"
#include "platform/process.h"
#include "platform/tests/support/child_process.h"
#include "platform/ticks.h"
#include "playback/card/tests/support/card_fixture.h"
#include "playback/file/tests/support/playback_test_env.h"
#include "playback/window/program/command_ids.h"
#include "playback/window/tests/support/process_waits.h"
#include "ui/bus/message_bus.h"
#include "ui/window/message_queue.h"
#include "ui/window/messages.h"
#include "ui/window/window.h"

namespace kx::pb::card::test {
namespace {

using kx::pb::test::Bin;
using kx::pb::test::Lines;
using kx::pb::test::WaitFor;
constexpr plat::DWORD kLong = kx::pb::test::kProcessWait;
constexpr char kTitle[] = "KIVREL - CARD0001.KVD";

class CardProgram : public kx::pb::test::PlaybackFileTest {
 protected:
  void SetUp() override {
    PlaybackFileTest::SetUp();
    std::vector<char> block(1024, 0);
    std::ofstream("DIZERARO.BIN", std::ios::binary).write(block.data(), 1024);
  }
  // KPVCARD with `arguments`; under the process script host unless `qt` (offscreen).
  std::optional<plat::ProcessRef> Start(const std::vector<std::string>& arguments, bool qt = false,
                                        const std::string& dialogAnswers = "EXITSVBOX:1202") {
    if (qt) ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    else ::setenv("KX_UI_HOST", "script", 1);
    ::setenv("KX_UI_BOX_RECORD", "boxes.txt", 1);
    ::setenv("KX_UI_DIALOG_ANSWERS", dialogAnswers.c_str(), 1);  // by default the close leaves without a save
    plat::SpawnOptions options = kxtest::attachedChild();
    options.workingDir = std::filesystem::current_path().string();
    std::vector<std::string> command{Bin("KPVCARD")};
    command.insert(command.end(), arguments.begin(), arguments.end());
    auto program = kxtest::spawnTiedToTest(command, options);
    ::unsetenv("KX_UI_HOST");
    ::unsetenv("KX_UI_BOX_RECORD");
    ::unsetenv("KX_UI_DIALOG_ANSWERS");
    return program;
  }
  // Closes the window, answers its save question with "Exit with No Save" (the script host has
  // the answer from its environment; under Qt the question is found and answered here) and
  // expects the program to end with 0.
  static void CloseAndExpectExit0(ui::HWND window, const plat::ProcessRef& program) {
    ASSERT_TRUE(kx::pb::test::CloseAnsweringTheSaveQuestion(window, program));
    ASSERT_EQ(plat::WaitForProcess(program, kLong), plat::WAIT_OBJECT_0);
    EXPECT_EQ(plat::GetExitCodeProcess(program), 0u);
    EXPECT_TRUE(WaitFor([&] { return CardWindow(program) == 0; }));
  }
  // The main window of `program`: other tests may show playback windows of the same title at the
  // same time (in their own processes or in programs they started).
  static ui::HWND CardWindow(const plat::ProcessRef& program, const char* title = kTitle) {
    return ui::FindProcessWindow(program.pid, "PlaybackWClass", title);
  }
};

TEST_F(CardProgram, ACardRecordingInEachStateOpensAndTheProgramEndsWithCode0) {
  struct Case {
    const char* what;
    std::uint8_t state;
    std::optional<std::uint32_t> dataBytes;
    std::uint32_t writePosition, stop;
    bool qt;
  };
  const std::vector<Case> cases = {
      {"complete", 0x00, {}, 400, 1600000400, false},
      {"still being written", 0x40, 0u, 300, 0, false},
      {"wrapping", 0x80, 3200u, 120, 0, false},
      {"circular, complete", 0xC0, {}, 120, 1600000400, false},
      {"still being written, Qt host", 0x40, 0u, 300, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CardFixture f;
    f.channelNumbers = {1, 2, 3, 0x49};
    f.recordingState = c.state;
    f.samples = CardSamples(4, 400);
    f.dataBytes = c.dataBytes;
    f.writePosition = c.writePosition;
    f.stopTime = c.stop;
    WriteCardFixture("CARD0001.KVD", f);
    std::filesystem::remove("boxes.txt");
    const auto program = Start({"CARD0001.KVD"}, c.qt);
    ASSERT_TRUE(program);
    ui::HWND window = 0;
    ASSERT_TRUE(WaitFor([&] { return (window = CardWindow(*program)) != 0; }))
        << ::testing::PrintToString(Lines("boxes.txt"));
    EXPECT_TRUE(Lines("boxes.txt").empty()) << Lines("boxes.txt")[0];
    ASSERT_NO_FATAL_FAILURE(CloseAndExpectExit0(window, *program));
  }
}

// The box "Searching for Event Markers" is up while the marks held in the samples are searched
// at open, and only then: left alone it goes with the search's end and the file opens; its
// Cancel skips the file without a message, and the Open dialog offers another. A recording whose
// trailer holds its marks, or one without marks in its samples, opens without it.
TEST_F(CardProgram, TheSearchBoxIsUpWhileTheMarksAreSearchedAndItsCancelSkipsTheFile) {
  struct Case {
    const char* what;
    bool markerChannel;
    std::vector<std::int32_t> trailerMarks;
    const char* searchAnswer;  // the script's entry for the box
    std::vector<std::string> lines;
    const char* title;
  };
  const std::vector<Case> cases = {
      {"left open", true, {}, "SEARCHINGBOX:", {"DIALOG|SEARCHINGBOX"}, kTitle},
      {"cancelled", true, {}, "SEARCHINGBOX:2", {"DIALOG|SEARCHINGBOX", "FILEDIALOG"}, "KIVREL - CARD0002.KVD"},
      {"marks in the trailer", true, {-40}, "SEARCHINGBOX:2", {}, kTitle},
      {"no marks in the samples", false, {}, "SEARCHINGBOX:2", {}, kTitle},
  };
  CardFixture other;
  other.samples = CardSamples(4, 100);
  other.stopTime = other.startTime + 100;
  WriteCardFixture("CARD0002.KVD", other);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CardFixture f;
    if (c.markerChannel) f.channelNumbers = {1, 2, 3, 0x49};
    f.samples = CardSamples(4, 400);
    for (unsigned s = 0; s < 400; ++s) f.samples[4 * s + 3] = 0;
    MarkScan(f, 40, 1);
    f.entries = c.trailerMarks;
    f.stopTime = f.startTime + 400;
    WriteCardFixture("CARD0001.KVD", f);
    std::filesystem::remove("boxes.txt");
    ::setenv("KX_UI_FILE_ANSWERS", "CARD0002.KVD", 1);
    const auto program = Start({"CARD0001.KVD"}, false, std::string(c.searchAnswer) + ";EXITSVBOX:1202");
    ::unsetenv("KX_UI_FILE_ANSWERS");
    ASSERT_TRUE(program);
    ui::HWND window = 0;
    ASSERT_TRUE(WaitFor([&] { return (window = CardWindow(*program, c.title)) != 0; }))
        << ::testing::PrintToString(Lines("boxes.txt"));
    // Dialogs by their template, anything else by its kind.
    std::vector<std::string> lines = Lines("boxes.txt");
    for (std::string& line : lines)
      if (line.rfind("DIALOG|", 0) != 0) line = line.substr(0, line.find('|'));
    EXPECT_EQ(lines, c.lines) << ::testing::PrintToString(Lines("boxes.txt"));
    ASSERT_NO_FATAL_FAILURE(CloseAndExpectExit0(window, *program));
  }
}

// A ring still wrapping (write position at scan 120) with marks at scans 40 (stamped 30 s after
// the start) and 300 (no stamp), held in the samples only: they are found at open, Event Markers
// opens on the last mark at or before the cursor (the view opens with the cursor in the middle,
// on scan 200) and OK moves the cursor to it, and File Save, answered "complete", makes the
// cursor's scan the ring's oldest: the header's write position shows where the cursor went.
TEST_F(CardProgram, EventMarkersListsTheMarksFoundInTheSamplesAndGoesToOne) {
  CardFixture f;
  f.channelNumbers = {1, 2, 3, 0x49};
  f.samples = CardSamples(4, 400);
  for (unsigned s = 0; s < 400; ++s) f.samples[4 * s + 3] = 0;
  MarkScan(f, 40, 2, 30);
  MarkScan(f, 300, 1);
  f.recordingState = 0x80;
  f.dataBytes = 400 * 8;
  f.writePosition = 120;
  f.stopTime = f.startTime + 400;
  WriteCardFixture("CARD0001.KVD", f);
  std::filesystem::remove("boxes.txt");
  ::setenv("KX_UI_BOX_ANSWERS", "6", 1);  // Yes: acquisition is complete
  const auto program = Start({"CARD0001.KVD"}, false, "EVENTBOX:1;EXITSVBOX:1202");
  ::unsetenv("KX_UI_BOX_ANSWERS");
  ASSERT_TRUE(program);
  ui::HWND window = 0;
  ASSERT_TRUE(WaitFor([&] { return (window = CardWindow(*program)) != 0; }));
  ASSERT_TRUE(ui::PostMessage(window, ui::WM_COMMAND, kCmdEventMarkers, 0));
  ASSERT_TRUE(ui::PostMessage(window, ui::WM_COMMAND, kCmdSave, 0));
  const auto header = [] {
    std::ifstream in("CARD0001.KVD", std::ios::binary);
    return std::string{std::istreambuf_iterator<char>(in), {}};
  };
  EXPECT_TRUE(WaitFor([&] { return (static_cast<std::uint8_t>(header()[65]) & 0xC0) == 0xC0; }))
      << ::testing::PrintToString(Lines("boxes.txt"));
  ASSERT_NO_FATAL_FAILURE(CloseAndExpectExit0(window, *program));
  const std::vector<std::string> lines = Lines("boxes.txt");
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[0], "DIALOG|EVENTBOX") << "no box before the list: the marks were found at open";
  EXPECT_NE(lines[1].find("Is acquisition complete on this file?"), std::string::npos) << lines[1];

  const std::string b = header();
  std::uint16_t position[2] = {};
  std::uint32_t markBytes = 0;
  std::memcpy(position, b.data() + 56, 4);
  std::memcpy(&markBytes, b.data() + 12, 4);
  EXPECT_EQ(position[0] | (position[1] << 16), 40) << "the cursor went to the mark at scan 40";
  EXPECT_EQ(markBytes, 12u) << "the two found marks, one with its stamp, in the trailer";
  // In the complete ring's order from scan 40 on, the start time 360 s earlier.
  std::int32_t entries[3] = {};
  ASSERT_GE(b.size(), 1536u + 400 * 8 + sizeof entries);
  std::memcpy(entries, b.data() + 1536 + 400 * 8, sizeof entries);
  EXPECT_EQ(std::vector<std::int32_t>(entries, entries + 3), (std::vector<std::int32_t>{0, 390, -260}));
}

}  // namespace
}  // namespace kx::pb::card::test
