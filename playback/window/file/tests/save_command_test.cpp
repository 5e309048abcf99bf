// File Save (102): it keeps the view the user left (after a save and a new start on the same file
// the window shows the same compression, cursor and marker scans, screen format, grid and XY
// pane), and a recording still being written is shown as far as the save read it.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "playback/window/program/commands.h"
#include "playback/window/program/command_ids.h"
#include "playback/window/scaling/setting_dialogs.h"
#include "playback/window/tests/support/window_rig.h"
#include "playback/window/program/view_calls.h"
#include "playback/window/file/save_prompts.h"
#include "playback/window/xy/xy_pane.h"
#include "ui/tests/support/dialog_script.h"
#include "ui/window/message_box.h"
#include "ui/window/message_queue.h"
#include "ui/window/messages.h"
#include "ui/window/window.h"

namespace kx::pb::test {
namespace {

using ui::test::Script;
using ui::test::Type;

class SaveCommand : public WindowRig {
 protected:
  void StartOnStep() {
    WriteParameterFile();
    WriteFixture("STEP.KVR", StepFixture(2000));
    ASSERT_NE(Start({"STEP.KVR"}), 0u);
  }
  // The program ended and started again on the same file, as a user would.
  void StartAgain() {
    ui::DestroyWindow(window);
    ui::MSG msg;
    while (ui::PeekMessage(&msg, 0, 0, 0, ui::PM_REMOVE)) {
    }
    window = 0;
    ASSERT_NE(Start({"STEP.KVR"}), 0u);
    ASSERT_TRUE(p().fileOpen);
  }
  std::int64_t MarkerScan() { return p().file.view.markerSample / p().file.N; }
  // The screen format: waveforms per strip, slot multiplier with grid, strips, strip channels.
  std::vector<std::uint8_t> Format() {
    return {p().file.image.begin() + 24, p().file.image.begin() + 27};
  }
};

TEST_F(SaveCommand, ASavedFileReopensShowingWhatTheUserSaw) {
  StartOnStep();
  host.scriptDialog(Script("COMPRESSBOX", {Type(kCompressionEdit, "3"), "OK"}));
  DoMenuCommand(p(), window, kCmdCompression);
  ASSERT_EQ(p().display.layout.K, 3);
  DoMenuCommand(p(), window, kCmdFormat2);  // another screen format
  Pump();
  GoToSyncPosition(p(), window, 700);
  Pump();
  DoMenuCommand(p(), window, kCmdTimeMarker);  // the time marker at the cursor
  GoToSyncPosition(p(), window, 1200);
  DoMenuCommand(p(), window, kCmdGrids);  // grids
  ui::MoveWindow(window, 0, 0, 700, 560, true);
  Pump();
  const int width = p().display.layout.savedPlotWidth;  // the waveform area's width
  const std::int64_t cursor = CursorScan(p());
  const std::int64_t marker = MarkerScan();
  const std::vector<std::uint8_t> format = Format();
  const bool grid = p().display.grid.grid;
  ASSERT_EQ(cursor, 1200);
  ASSERT_TRUE(p().timeMarkerOn);

  DoMenuCommand(p(), window, kCmdSave);
  Pump();
  {
    std::ifstream in("STEP.KVR", std::ios::binary);
    std::uint16_t stored = 0;
    in.seekg(20);
    in.read(reinterpret_cast<char*>(&stored), 2);
    EXPECT_EQ(stored, width) << "the next open sizes the window by it";
  }
  StartAgain();
  EXPECT_EQ(p().display.layout.K, 3);
  EXPECT_EQ(p().display.layout.E, 1);
  EXPECT_EQ(CursorScan(p()), cursor);
  EXPECT_TRUE(p().timeMarkerOn);
  EXPECT_EQ(MarkerScan(), marker);
  EXPECT_EQ(Format(), format);
  EXPECT_EQ(p().display.grid.grid, grid);
}

TEST_F(SaveCommand, AnExpandedViewAndAnXyPaneComeBack) {
  StartOnStep();
  host.scriptDialog(Script("COMPRESSBOX", {Type(kCompressionEdit, "-4"), "OK"}));
  DoMenuCommand(p(), window, kCmdCompression);
  ASSERT_EQ(p().display.layout.E, 4);
  ASSERT_FALSE(SetXyMode(p(), window, 6));
  Pump();
  ASSERT_TRUE(XyPaneActive(p()));
  DoMenuCommand(p(), window, kCmdSave);
  Pump();
  StartAgain();
  Pump();
  EXPECT_EQ(p().display.layout.K, 1);
  EXPECT_EQ(p().display.layout.E, 4);
  EXPECT_EQ(p().display.layout.paneSixteenths, 6);
}

// The strip the user selected is kept with the file: saved with a strip selected, or with none
// (byte 66 holds 255 then, as the acquisition program reads it), the file opened again in the
// running window comes back with that selection, whatever another file had selected meanwhile.
TEST_F(SaveCommand, TheSelectedStripComesBackWithTheFile) {
  StartOnStep();
  WriteFixture("OTHER.KVR", StepFixture(500));
  const auto clickLabel = [&](int strip) {
    const int y = p().display.strips.strip[static_cast<std::size_t>(strip)].top + 2;
    ui::SendMessage(window, ui::WM_LBUTTONDOWN, 0, static_cast<ui::LPARAM>((y << 16) | 2));
    ui::SendMessage(window, ui::WM_LBUTTONUP, 0, static_cast<ui::LPARAM>((y << 16) | 2));
    Pump();
  };
  const auto open = [&](const std::string& name) {
    host.answerFileDialog(name);
    host.scriptDialog(Script("SWFILEBOX", {ui::test::Click(kNoSave)}));
    ui::SendMessage(window, ui::WM_COMMAND, kCmdOpen, 0);
    Pump();
    ASSERT_TRUE(p().fileOpen) << LastBox();
    ASSERT_NE(p().currentName.find(name), std::string::npos);
  };
  ASSERT_GE(p().display.strips.slots, 2);
  for (const int selected : {1, -1}) {
    SCOPED_TRACE(selected);
    if (selected >= 0) {
      clickLabel(selected);
    } else {
      p().selectedSlot = -1;
    }
    ASSERT_EQ(p().selectedSlot, selected);
    DoMenuCommand(p(), window, kCmdSave);
    Pump();
    {
      std::ifstream in("STEP.KVR", std::ios::binary);
      in.seekg(66);
      EXPECT_EQ(in.get(), selected < 0 ? 255 : selected) << "byte 66";
    }
    open("OTHER.KVR");
    clickLabel(0);
    ASSERT_EQ(p().selectedSlot, 0);
    open("STEP.KVR");
    EXPECT_EQ(p().selectedSlot, selected);
  }
}

TEST_F(SaveCommand, ARecordingStillBeingWrittenShowsTheScansTheSaveFound) {
  WriteParameterFile();
  struct Case {
    int answer;  // to "Is acquisition complete on this file?"
    bool stillWritten;
  };
  for (const Case c : {Case{ui::IDYES, false}, Case{ui::IDNO, true}}) {
    SCOPED_TRACE(c.answer == ui::IDYES ? "complete" : "not complete");
    Fixture f = StepFixture(200);
    f.unfinished = true;
    f.sideFiles = true;
    WriteFixture("GROW.KVR", f);
    ASSERT_NE(Start({"GROW.KVR"}), 0u);
    ASSERT_EQ(p().display.layout.lastScan, 199);
    {
      std::ofstream out("GROW.KVR", std::ios::binary | std::ios::app);
      const std::vector<std::int16_t> more(100 * 2, 400);
      out.write(reinterpret_cast<const char*>(more.data()), static_cast<std::streamsize>(more.size() * 2));
    }
    host.answerBox(c.answer);
    DoMenuCommand(p(), window, kCmdSave);
    Pump();
    EXPECT_EQ(p().file.dataBytes() < 2, c.stillWritten) << LastBox();
    EXPECT_EQ(p().display.layout.dataBytes, 300 * 2 * 2);
    EXPECT_EQ(p().display.layout.lastScan, 299);
    ui::DestroyWindow(window);
    window = 0;
  }
}

}  // namespace
}  // namespace kx::pb::test
