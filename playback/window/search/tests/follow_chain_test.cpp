// Follow mode at the end of a finished recording: the next recording named in AUTORCRD.INI is
// opened after the first wait and its retries (driven by the host's clock, the window handling
// its messages meanwhile), or the recording left is opened again.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>

#include "playback/window/calibration/calibration_commands.h"
#include "playback/window/calibration/eu_settings_dialog.h"
#include "playback/window/file/save_prompts.h"
#include "playback/window/program/commands.h"
#include "playback/window/program/command_ids.h"
#include "playback/window/scaling/setting_dialogs.h"
#include "playback/window/search/follow_chain.h"
#include "playback/window/tests/support/window_rig.h"
#include "playback/window/program/view_calls.h"
#include "ui/tests/support/dialog_script.h"
#include "ui/window/dialog.h"
#include "ui/window/message_queue.h"
#include "ui/window/messages.h"
#include "ui/window/window.h"

namespace kx::pb::test {
namespace {

using ui::test::Click;
using ui::test::Script;

class FollowChainTest : public WindowRig {};

TEST_F(FollowChainTest, TheNextRecordingOpensOrTheOneLeftComesBack) {
  const Fixture first = StepFixture(400);
  Fixture later = StepFixture(300);
  later.startTime = first.startTime + 100;
  Fixture older = later;
  older.startTime = first.startTime - 1;
  Fixture headerOnly = later;
  headerOnly.samples.clear();
  headerOnly.unfinished = true;
  headerOnly.dataBytes = 0;
  headerOnly.sideFiles = true;  // as the acquisition program starts them

  struct Case {
    const char* label;
    bool ini;
    std::optional<Fixture> next;  // NEXT.KVR when the chain starts
    int appearsAfter;              // attempts after which NEXT.KVR is written as `later` (-1 never)
    const char* title;             // the window's title at the end
    int attempts;
    std::size_t boxes;
  };
  const Case cases[] = {
      {"there at once", true, later, -1, "KIVREL - NEXT.KVR", 1, 0},
      {"appears late", true, std::nullopt, 5, "KIVREL - NEXT.KVR", 6, 0},
      {"header only at first", true, headerOnly, 3, "KIVREL - NEXT.KVR", 4, 0},
      {"never appears", true, std::nullopt, -1, "KIVREL - FIRST.KVR", 21, 0},
      {"started before the one left", true, older, -1, "KIVREL - FIRST.KVR", 21, 0},
      {"no AUTORCRD.INI", false, later, -1, "KIVREL - FIRST.KVR", 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    std::filesystem::remove("NEXT.KVR");
    std::filesystem::remove("AUTORCRD.INI");
    WriteParameterFile();
    WriteFixture("FIRST.KVR", first);
    if (c.next) WriteFixture("NEXT.KVR", *c.next);
    if (c.ini) std::ofstream("AUTORCRD.INI", std::ios::binary) << "NEXT.KVR\r\n";
    ASSERT_NE(Start({"-A", "FIRST.KVR"}), 0u);
    ASSERT_TRUE(p().followMode);
    ASSERT_TRUE(p().fileOpen);
    p().chainFlag = 0;  // FIRST.KVR was seen while it was being recorded
    const std::size_t boxes = host.boxes().size();

    DoMenuCommand(p(), window, kCmdAutoscrollRight);
    for (int i = 0; i < 100 && p().autoscroll != 0; ++i) {
      host.advance(static_cast<ui::DWORD>(p().autoscrollInterval));
      Pump();
    }
    EXPECT_FALSE(p().fileOpen) << "the recording is left";
    EXPECT_EQ(p().autoscroll, 0);
    ASSERT_EQ(p().followChain.attempt, 0);
    host.advance(kFollowFirstWait - 1);
    Pump();
    EXPECT_EQ(p().followChain.attempt, 0) << "nothing before the first wait is over";

    int attempts = 0;
    host.advance(1);
    while (attempts < 30) {
      Pump();
      ++attempts;
      if (p().followChain.attempt < 0) break;
      ASSERT_FALSE(p().fileOpen);
      if (attempts == c.appearsAfter) WriteFixture("NEXT.KVR", later);
      host.advance(kFollowRetryWait);
    }
    EXPECT_EQ(attempts, c.attempts);
    EXPECT_TRUE(p().fileOpen);
    EXPECT_EQ(ui::GetWindowText(window), c.title);
    EXPECT_EQ(host.boxes().size(), boxes + c.boxes) << LastBox();
    if (std::string(c.title).ends_with("NEXT.KVR")) {
      EXPECT_EQ(CursorScan(p()), 299) << "the cursor on the end of the new recording";
      EXPECT_TRUE(p().previousName.ends_with("FIRST.KVR"));
    }
    ui::DestroyWindow(window);
    Pump();
  }
}

// The road the acquisition program makes: it records FIRST.KVR with the data-byte count 1 until it
// closes it, writes the trailer (one annotation per channel at least) and deletes the side files,
// and names the next recording in AUTORCRD.INI. The playback program started with "-A" follows
// FIRST.KVR to its last scan and then leads on to NEXT.KVR; a recording that was already finished
// when it was opened is not followed into another one.
TEST_F(FollowChainTest, ARecordingFollowedWhileItIsWrittenLeadsOnToTheNextOneOnceFinished) {
  Fixture next = StepFixture(300);
  const struct {
    const char* what;
    int written, finished;                           // scans while followed, scans once closed
    std::optional<std::uint32_t> countWhileWritten;  // nothing: finished before it was opened
    const char* title;                               // the window's title at the end
    bool nextWritten = false;                        // NEXT.KVR is still being recorded when reached
  } cases[] = {
      {"on one screen, written with the count 1", 200, 400, 1u, "KIVREL - NEXT.KVR"},
      {"on one screen, written with the count 0", 200, 400, 0u, "KIVREL - NEXT.KVR"},
      {"scrolled, written with the count 1", 2000, 3000, 1u, "KIVREL - NEXT.KVR"},
      {"scrolled, the next one still being written", 2000, 3000, 1u, "KIVREL - NEXT.KVR", true},
      {"on one screen, finished before it was opened", 400, 400, std::nullopt, "KIVREL - FIRST.KVR"},
      {"scrolled, finished before it was opened", 3000, 3000, std::nullopt, "KIVREL - FIRST.KVR"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Fixture whole = StepFixture(c.finished);
    whole.annotations = {"", ""};
    next.startTime = whole.startTime + 100;
    for (const char* side : {"FIRST.KVE", "FIRST.KVN", "FIRST.KVU", "NEXT.KVE", "NEXT.KVN", "NEXT.KVU"}) {
      std::filesystem::remove(side);
    }
    WriteParameterFile();
    Fixture nextAsFound = next;
    nextAsFound.unfinished = nextAsFound.sideFiles = c.nextWritten;
    WriteFixture("NEXT.KVR", nextAsFound);
    std::ofstream("AUTORCRD.INI", std::ios::binary) << "NEXT.KVR\r\n";
    if (c.countWhileWritten) {
      Fixture written = whole;
      written.samples.resize(2u * static_cast<unsigned>(c.written));
      written.annotations.clear();
      written.unfinished = true;
      written.dataBytes = *c.countWhileWritten;
      written.sideFiles = true;
      WriteFixture("FIRST.KVR", written);
    } else {
      WriteFixture("FIRST.KVR", whole);
    }
    ASSERT_NE(Start({"-A", "FIRST.KVR"}), 0u);
    ASSERT_TRUE(p().fileOpen);
    if (c.countWhileWritten) {
      ASSERT_NE(p().autoscroll, 0) << "following starts by itself";
    } else {
      DoMenuCommand(p(), window, kCmdAutoscrollRight);
    }

    std::int64_t lastShown = -1;  // the last scan of FIRST.KVR the cursor reached
    const auto tick = [&] {
      host.advance(static_cast<ui::DWORD>(p().autoscrollInterval));
      Pump();
      if (p().fileOpen && ui::GetWindowText(window) == "KIVREL - FIRST.KVR") lastShown = std::max(lastShown, CursorScan(p()));
    };
    if (c.countWhileWritten) {
      // Followed to the end of what was written, then closed by the acquisition program.
      for (int i = 0; i < 400 && lastShown < c.written - 1; ++i) tick();
      for (int i = 0; i < 5; ++i) tick();
      ASSERT_TRUE(p().fileOpen);
      ASSERT_NE(p().autoscroll, 0) << "still following";
      for (const char* side : {"FIRST.KVE", "FIRST.KVN", "FIRST.KVU"}) std::filesystem::remove(side);
      WriteFixture("FIRST.KVR", whole);
    }
    for (int i = 0; i < 400 && p().autoscroll != 0; ++i) tick();
    EXPECT_EQ(p().autoscroll, 0);
    if (c.countWhileWritten) {
      EXPECT_EQ(lastShown, c.finished - 1) << "the scans written last were shown before the recording was left";
    }
    host.advance(kFollowFirstWait);
    Pump();
    EXPECT_EQ(ui::GetWindowText(window), c.title);
    EXPECT_TRUE(p().fileOpen);
    if (c.nextWritten) {
      EXPECT_NE(p().autoscroll, 0) << "NEXT.KVR is followed in its turn";
    } else if (c.countWhileWritten) {
      // NEXT.KVR was finished when it was opened: autoscroll stops at its end and it stays.
      DoMenuCommand(p(), window, kCmdAutoscrollRight);
      for (int i = 0; i < 400 && p().autoscroll != 0; ++i) tick();
      EXPECT_TRUE(p().fileOpen) << "NEXT.KVR left for another recording";
      EXPECT_EQ(p().followChain.attempt, -1);
    }
    ui::DestroyWindow(window);
    Pump();
  }
}

// An older-header file has no data-byte count that a recorder raises once it closes it: its samples
// end where the file ends. Opened with "-A" it is a finished file: autoscroll does not start by
// itself, and started by the user it stops at the last scan; it is neither re-read at its end nor
// left for the recording that AUTORCRD.INI names.
TEST_F(FollowChainTest, AnOlderHeaderFileIsFinishedInFollowMode) {
  constexpr unsigned kChannels = 2;
  const struct {
    const char* what;
    unsigned scans;
  } cases[] = {{"on one screen", 300}, {"scrolled", 3000}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WriteParameterFile();
    WriteBytes("OLD.DAT", OlderHeaderBytes(kChannels, {}, RampSamples(kChannels, c.scans)));
    Fixture next = StepFixture(300);
    next.startTime = 0x7FFF0000;  // later than any start time the older file can be given
    WriteFixture("NEXT.KVR", next);
    std::ofstream("AUTORCRD.INI", std::ios::binary) << "NEXT.KVR\r\n";
    ASSERT_NE(Start({"-A", "OLD.DAT"}), 0u);
    ASSERT_TRUE(p().fileOpen) << LastBox();
    ASSERT_FALSE(p().file.newHeader);
    EXPECT_EQ(p().autoscroll, 0) << "a finished file is not followed by itself";

    DoMenuCommand(p(), window, kCmdAutoscrollRight);
    for (int i = 0; i < 2000 && p().autoscroll != 0; ++i) {
      host.advance(static_cast<ui::DWORD>(p().autoscrollInterval));
      Pump();
    }
    EXPECT_EQ(p().autoscroll, 0) << "autoscroll stops at the end of the data";
    if (!FileFitsScreen(p().display.layout)) {
      EXPECT_EQ(CursorScan(p()), p().display.layout.lastScan) << "scrolled to the end";
    }
    host.advance(kFollowFirstWait + kFollowRetries * kFollowRetryWait);
    Pump();
    EXPECT_TRUE(p().fileOpen);
    EXPECT_EQ(p().followChain.attempt, -1) << "no chain to another recording";
    EXPECT_EQ(ui::GetWindowText(window), "KIVREL - OLD.DAT");
    ui::DestroyWindow(window);
    Pump();
  }
}

TEST_F(FollowChainTest, ARecordingThatFitsTheScreenIsFollowedAtItsStoredCompression) {
  const struct {
    const char* what;
    std::vector<std::string> arguments;
    std::int32_t stored;
    int expected;
  } cases[] = {
      {"follow mode", {"-A", "REC.KVR"}, 8, 8},
      {"without follow mode the whole-file view stays", {"REC.KVR"}, 8, 1},
      {"a stored expansion (columns per scan) is left alone", {"-A", "REC.KVR"}, -2, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WriteParameterFile();
    Fixture recording = StepFixture(100);
    recording.unfinished = true;
    recording.sideFiles = true;
    recording.compression = c.stored;
    WriteFixture("REC.KVR", recording);
    ASSERT_NE(Start(c.arguments), 0u);
    ASSERT_TRUE(p().fileOpen);
    ASSERT_EQ(CountScreens(p().display.layout), 1);
    ASSERT_EQ(p().display.layout.K, 1) << "opened in the whole-file view";
    const int expansion = p().display.layout.E;
    DoMenuCommand(p(), window, kCmdAutoscrollRight);
    for (int i = 0; i < 5 && p().autoscroll != 0; ++i) {
      host.advance(static_cast<ui::DWORD>(p().autoscrollInterval));
      Pump();
    }
    EXPECT_EQ(p().display.layout.K, c.expected);
    EXPECT_EQ(p().display.layout.E, expansion);
    ui::DestroyWindow(window);
    Pump();
  }
}

TEST_F(FollowChainTest, WithoutFollowModeAutoscrollStopsAtTheEnd) {
  WriteParameterFile();
  WriteFixture("FIRST.KVR", StepFixture(4000));
  std::ofstream("AUTORCRD.INI", std::ios::binary) << "NEXT.KVR\r\n";
  ASSERT_NE(Start({"FIRST.KVR"}), 0u);
  p().chainFlag = 0;
  DoMenuCommand(p(), window, kCmdAutoscrollRight);
  ASSERT_EQ(p().autoscroll, 1);
  for (int i = 0; i < 400 && p().autoscroll != 0; ++i) {
    host.advance(static_cast<ui::DWORD>(p().autoscrollInterval));
    Pump();
  }
  EXPECT_EQ(p().autoscroll, 0) << "the end of the data stops autoscroll";
  EXPECT_EQ(CursorScan(p()), p().display.layout.lastScan);
  EXPECT_TRUE(p().fileOpen);
  EXPECT_EQ(p().followChain.attempt, -1) << "no chain without follow mode";
}

TEST_F(FollowChainTest, ACalibrationChangedOnTheRecordingLeftIsSavedOrKeptAsTheUserAnswers) {
  constexpr double kStored = 20.0 / 32768.0, kTyped = 0.5;
  const Fixture first = StepFixture(400);
  Fixture next = StepFixture(300);
  next.startTime = first.startTime + 100;
  // Channel 0's slope in FIRST.KVR as stored on disk.
  const auto storedSlope = [] {
    std::ifstream in("FIRST.KVR", std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    double slope = 0;
    std::memcpy(&slope, bytes.data() + static_cast<std::uint8_t>(bytes.at(4)) + 8, sizeof slope);
    return slope;
  };
  enum class Typed { nothing, applied, inOpenDialog };
  const struct {
    const char* what;
    Typed typed;                 // a calibration typed into FIRST.KVR's view, or still in the open
                                 // Engineering Unit Settings (not yet applied with OK)
    std::optional<int> answer;   // the button of SWFILEBOX (none: no question expected)
    bool stays;                  // FIRST.KVR is still viewed, with the typed slope
    double onDisk;               // channel 0's slope in FIRST.KVR afterwards
  } cases[] = {
      {"nothing typed: no question", Typed::nothing, std::nullopt, false, kStored},
      {"typed, saved", Typed::applied, kSaveAll, false, kTyped},
      {"typed, left without a save", Typed::applied, kNoSave, false, kStored},
      {"typed, Cancel stays on the recording", Typed::applied, ui::IDCANCEL, true, kStored},
      {"typed into the open dialog, left without a save", Typed::inOpenDialog, kNoSave, false, kStored},
      {"typed into the open dialog, Cancel stays on the recording", Typed::inOpenDialog, ui::IDCANCEL, true, kStored},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WriteParameterFile();
    WriteFixture("FIRST.KVR", first);
    WriteFixture("NEXT.KVR", next);
    std::ofstream("AUTORCRD.INI", std::ios::binary) << "NEXT.KVR\r\n";
    ASSERT_NE(Start({"-A", "FIRST.KVR"}), 0u);
    p().chainFlag = 0;
    if (c.typed == Typed::inOpenDialog) {
      // The rows that make the slope 0.5: count 8192 reads 4096, count 0 reads 0.
      p().selectedSlot = 0;
      DoMenuCommand(p(), window, kCmdEuSettings);
      ASSERT_NE(p().engineeringDialog, 0u);
      ui::SetDlgItemText(p().engineeringDialog, kEuUpperValue, "4096");
      ui::SetDlgItemText(p().engineeringDialog, kEuLowerValue, "0");
    }
    if (c.typed == Typed::applied) {
      ChannelRecord r = ChannelRecordAt(p(), 0);
      r.calSlope = kTyped;
      StoreChannelRecord(p(), 0, r);
      p().calibration.calibrationChanged = true;
    }
    if (c.answer) host.scriptDialog(Script("SWFILEBOX", {*c.answer == ui::IDCANCEL ? "Cancel" : Click(*c.answer)}));
    const std::size_t dialogs = host.dialogs().size();

    DoMenuCommand(p(), window, kCmdAutoscrollRight);
    for (int i = 0; i < 100 && p().autoscroll != 0; ++i) {
      host.advance(static_cast<ui::DWORD>(p().autoscrollInterval));
      Pump();
    }
    EXPECT_EQ(p().autoscroll, 0);
    ASSERT_EQ(host.dialogs().size(), dialogs + (c.answer ? 1 : 0));
    if (c.answer) {
      EXPECT_EQ(host.dialogs().back().name, "SWFILEBOX");
    }
    if (c.stays) {
      EXPECT_TRUE(p().fileOpen);
      EXPECT_EQ(p().followChain.attempt, -1) << "no chain under way";
      EXPECT_EQ(ui::GetWindowText(window), "KIVREL - FIRST.KVR");
      if (c.typed == Typed::inOpenDialog) {
        ASSERT_NE(p().engineeringDialog, 0u) << "the dialog is still open with what was typed";
        EXPECT_EQ(ui::GetDlgItemText(p().engineeringDialog, kEuUpperValue), "4096");
        ui::SendMessage(p().engineeringDialog, ui::WM_COMMAND, ui::IDOK, 0);
        Pump();
      }
      EXPECT_EQ(p().file.record(0).calSlope, kTyped) << "what the user typed is still there";
      EXPECT_TRUE(p().calibration.calibrationChanged);
    } else {
      EXPECT_FALSE(p().fileOpen) << "the recording is left";
      EXPECT_EQ(p().engineeringDialog, 0u);
      host.advance(kFollowFirstWait);
      Pump();
      EXPECT_EQ(p().followChain.attempt, -1);
      EXPECT_EQ(ui::GetWindowText(window), "KIVREL - NEXT.KVR");
    }
    EXPECT_EQ(storedSlope(), c.onDisk);
    ui::DestroyWindow(window);
    Pump();
  }
}

// Follow mode leaves a recording by itself. A setting the user changed on it that File Save keeps
// in the header (a channel's scale, the strips' channels, the screen format, the display options,
// the palette) is asked about first, as the Open command asks: Save All puts it into the file, so
// that the recording opened again shows it; No Save leaves the file as it was. Scrolling, moving
// the cursor and selecting a strip change nothing worth a question.
TEST_F(FollowChainTest, ASettingChangedOnTheRecordingLeftIsAskedAboutAndSaveAllKeepsIt) {
  const Fixture first = StepFixture(400);
  Fixture next = StepFixture(300);
  next.startTime = first.startTime + 100;
  const auto calibrate = [this] {
    ChannelRecord r = ChannelRecordAt(p(), 0);
    r.calSlope = 0.5;
    StoreChannelRecord(p(), 0, r);
    p().calibration.calibrationChanged = true;
  };
  const auto command = [&](int slot, ui::UINT id) {
    return [this, slot, id] {
      p().selectedSlot = slot;
      DoMenuCommand(p(), window, id);
    };
  };
  // A save of the question at an Open whose file dialog the user then cancels: the recording stays.
  const auto savedAtOpen = [this](int button) {
    host.scriptDialog(Script("SWFILEBOX", {Click(button)}));
    host.answerFileDialog("");
    DoMenuCommand(p(), window, kCmdOpen);
  };
  struct Shown {
    double slope0;
    float scale0, scale1;
    bool grid, marker;
    unsigned palette;
    std::uint8_t strips;
    int slot1Channel;
    std::uint16_t mode1;       // channel 2's input-type word (its plot bits)
    std::uint8_t inversions1;  // channel 2's digital inversion mask
  };
  const auto shown = [this] {
    return Shown{p().file.record(0).calSlope, p().file.record(0).displayScale, p().file.record(1).displayScale, p().display.grid.grid,
                 p().timeMarkerOn, p().file.view.palette, p().file.field<std::uint8_t>(26),
                 p().display.strips.slotChannel[1], p().file.record(1).channelMode, p().file.record(1).gainRange};
  };
  // Channel 2 recorded from an input that may be plotted as bits (input type 0x2000).
  const auto digitalCapable = [](std::string& bytes) { PutLe<std::uint16_t>(bytes, 110 + 36 + 34, 0x2000); };
  const struct {
    const char* what;
    std::function<void()> change;
    std::optional<int> answer;  // the button of SWFILEBOX (none: no question expected)
    std::function<bool(const Shown& before, const Shown& after)> kept;  // in FIRST.KVR opened again
    std::function<void(std::string&)> stored = nullptr;  // changes FIRST.KVR's header as written
  } cases[] = {
      {"the cursor moved and a strip selected: no question",
       [this] {
         p().selectedSlot = 1;
         GoToSyncPosition(p(), window, 100);
       },
       std::nullopt, [](const Shown& b, const Shown& a) { return a.scale1 == b.scale1 && a.grid == b.grid; }},
      {"channel 2 grown", command(1, kCmdGrow), kSaveAll,
       [](const Shown& b, const Shown& a) { return a.scale1 == 2 * b.scale1; }},
      {"channel 1 inverted", command(0, kCmdInvert), kSaveAll,
       [](const Shown& b, const Shown& a) { return a.scale0 == -b.scale0; }},
      {"grids shown", command(0, kCmdGrids), kSaveAll, [](const Shown& b, const Shown& a) { return a.grid != b.grid; }},
      {"time marker on", command(0, kCmdTimeMarker), kSaveAll,
       [](const Shown& b, const Shown& a) { return a.marker != b.marker; }},
      {"next palette", command(0, kCmdNextPalette), kSaveAll,
       [](const Shown& b, const Shown& a) { return a.palette != b.palette; }},
      {"one strip", command(0, kCmdFormat1), kSaveAll,
       [](const Shown& b, const Shown& a) { return a.strips == 1 && b.strips == 2; }},
      {"strip 2 shows channel 1",
       [this] {
         p().selectedSlot = 1;
         DoMenuCommand(p(), window, kCmdAssignChannel);
         ui::SendMessage(window, ui::WM_CHAR, '1', 0);
         Pump();
       },
       kSaveAll, [](const Shown& b, const Shown& a) { return a.slot1Channel == 0 && b.slot1Channel == 1; }},
      {"channel 2 plotted as bits", command(1, kCmdAnalogPlot), kSaveAll,
       [](const Shown& b, const Shown& a) { return (a.mode1 & 0x6000) == 0x6000 && b.mode1 == 0x2000; }, digitalCapable},
      {"channel 2's inputs 1 and 3 inverted",
       [=, this] {
         host.scriptDialog(Script("DIGINVBOX", {Click(kFirstInversionBox + 1), Click(kFirstInversionBox + 3), "OK"}));
         command(1, kCmdDigitalPlot)();
       },
       kSaveAll, [](const Shown& b, const Shown& a) { return a.inversions1 == 0x0A && b.inversions1 == 0; }, digitalCapable},
      {"channel 2's inversions chosen, left without a save",
       [=, this] {
         host.scriptDialog(Script("DIGINVBOX", {Click(kFirstInversionBox + 1), "OK"}));
         command(1, kCmdDigitalPlot)();
       },
       kNoSave, [](const Shown& b, const Shown& a) { return a.inversions1 == b.inversions1 && a.mode1 == b.mode1; },
       digitalCapable},
      {"channel 2 grown, left without a save", command(1, kCmdGrow), kNoSave,
       [](const Shown& b, const Shown& a) { return a.scale1 == b.scale1; }},
      {"channel 2 grown and saved already: no question",
       [=] {
         command(1, kCmdGrow)();
         savedAtOpen(kSaveAll);
       },
       std::nullopt, [](const Shown& b, const Shown& a) { return a.scale1 == 2 * b.scale1; }},
      {"channel 1 calibrated and its calibration saved already: no question",
       [=] {
         calibrate();
         savedAtOpen(kSaveCalibration);
       },
       std::nullopt, [](const Shown&, const Shown& a) { return a.slope0 == 0.5; }},
      {"channel 1 calibrated, then channel 2 grown after Save Calibration", [=] {
         calibrate();
         savedAtOpen(kSaveCalibration);
         command(1, kCmdGrow)();
       },
       kSaveAll, [](const Shown& b, const Shown& a) { return a.slope0 == 0.5 && a.scale1 == 2 * b.scale1; }},
      {"stored with a lower pane (XY), nothing changed: no question", [] {}, std::nullopt,
       [](const Shown& b, const Shown& a) { return a.scale1 == b.scale1; },
       [](std::string& bytes) { PutLe<std::uint16_t>(bytes, 108, 6); }},
      {"stored with a spectrum in its lower pane, nothing changed: no question", [] {}, std::nullopt,
       [](const Shown& b, const Shown& a) { return a.scale1 == b.scale1; },
       [](std::string& bytes) {
         PutLe<std::uint16_t>(bytes, 102, 0x2000);               // windowed
         PutLe<std::uint16_t>(bytes, 104, 1 << 4 | 3);           // smoothing 1, view code 3
         PutLe<std::uint16_t>(bytes, 108, 6);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WriteParameterFile();
    std::string bytes = FixtureBytes(first);
    if (c.stored) c.stored(bytes);
    WriteBytes("FIRST.KVR", bytes);
    ASSERT_NE(Start({"FIRST.KVR"}), 0u);
    const Shown before = shown();
    WriteFixture("NEXT.KVR", next);
    std::ofstream("AUTORCRD.INI", std::ios::binary) << "NEXT.KVR\r\n";
    ASSERT_NE(Start({"-A", "FIRST.KVR"}), 0u);
    p().chainFlag = 0;
    c.change();
    Pump();
    if (c.answer) host.scriptDialog(Script("SWFILEBOX", {Click(*c.answer)}));
    const std::size_t dialogs = host.dialogs().size();
    DoMenuCommand(p(), window, kCmdAutoscrollRight);
    for (int i = 0; i < 100 && p().autoscroll != 0; ++i) {
      host.advance(static_cast<ui::DWORD>(p().autoscrollInterval));
      Pump();
    }
    ASSERT_EQ(host.dialogs().size(), dialogs + (c.answer ? 1 : 0));
    if (c.answer) {
      EXPECT_EQ(host.dialogs().back().name, "SWFILEBOX");
    }
    EXPECT_FALSE(p().fileOpen) << "the recording is left";
    host.advance(kFollowFirstWait);
    Pump();
    EXPECT_EQ(ui::GetWindowText(window), "KIVREL - NEXT.KVR");
    ASSERT_NE(Start({"FIRST.KVR"}), 0u);
    EXPECT_TRUE(c.kept(before, shown())) << "FIRST.KVR opened again";
    ui::DestroyWindow(window);
    Pump();
  }
}

// A File Save while the acquisition program still writes the recording (answered "not complete")
// stores the view in a header that the acquisition program writes anew when it closes the file:
// what the user changed is then not in the file, and follow mode asks before it leaves it.
TEST_F(FollowChainTest, SettingsSavedWhileTheRecordingWasWrittenAreAskedAboutOnceItIsClosed) {
  Fixture whole = StepFixture(400);
  whole.annotations = {"", ""};
  Fixture next = StepFixture(300);
  next.startTime = whole.startTime + 100;
  for (const char* side : {"FIRST.KVE", "FIRST.KVN", "FIRST.KVU"}) std::filesystem::remove(side);
  WriteParameterFile();
  WriteFixture("NEXT.KVR", next);
  std::ofstream("AUTORCRD.INI", std::ios::binary) << "NEXT.KVR\r\n";
  Fixture written = whole;
  written.samples.resize(2u * 200);
  written.annotations.clear();
  written.unfinished = true;
  written.sideFiles = true;
  WriteFixture("FIRST.KVR", written);
  ASSERT_NE(Start({"-A", "FIRST.KVR"}), 0u);
  const float scale = p().file.record(1).displayScale;
  p().selectedSlot = 1;
  DoMenuCommand(p(), window, kCmdGrow);
  host.answerBox(ui::IDNO);  // "Is acquisition complete on this file?"
  DoMenuCommand(p(), window, kCmdSave);
  Pump();
  ASSERT_TRUE(p().file.unfinished());
  // The acquisition program closes the recording with its own header.
  for (const char* side : {"FIRST.KVE", "FIRST.KVN", "FIRST.KVU"}) std::filesystem::remove(side);
  WriteFixture("FIRST.KVR", whole);
  host.scriptDialog(Script("SWFILEBOX", {Click(kSaveAll)}));
  const std::size_t dialogs = host.dialogs().size();
  DoMenuCommand(p(), window, kCmdAutoscrollRight);
  for (int i = 0; i < 400 && p().autoscroll != 0; ++i) {
    host.advance(static_cast<ui::DWORD>(p().autoscrollInterval));
    Pump();
  }
  ASSERT_EQ(host.dialogs().size(), dialogs + 1) << "asked before the recording is left";
  EXPECT_EQ(host.dialogs().back().name, "SWFILEBOX");
  host.advance(kFollowFirstWait);
  Pump();
  EXPECT_EQ(ui::GetWindowText(window), "KIVREL - NEXT.KVR");
  ASSERT_NE(Start({"FIRST.KVR"}), 0u);
  EXPECT_EQ(p().file.record(1).displayScale, 2 * scale) << "FIRST.KVR opened again shows channel 2 grown";
  EXPECT_EQ(p().display.layout.lastScan, 399);
}

}  // namespace
}  // namespace kx::pb::test
