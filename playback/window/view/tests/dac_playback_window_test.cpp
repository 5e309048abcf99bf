// DAC Playback in the window run in the test process, through the stand-in driver library with
// analog output: the dialog's texts, a mark asked for while stopped written into the file at the
// next Start, refused entries, the channel kept for the file, and a library without output.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

#include "platform/folders.h"
#include "playback/display/display_layout.h"
#include "playback/marks/mark_edit.h"
#include "playback/marks/time_marker.h"
#include "ui/window/message_queue.h"
#include "playback/window/program/command_ids.h"
#include "playback/window/program/commands.h"
#include "playback/window/program/view_calls.h"
#include "playback/window/search/mark_commands.h"
#include "playback/window/view/dac_playback_dialog.h"
#include "playback/window/tests/support/window_rig.h"
#include "ui/tests/support/dialog_script.h"

namespace kx::pb::test {
namespace {

using ui::test::Click;
using ui::test::Script;
using ui::test::Type;

class DacPlaybackWindow : public WindowRig {
 protected:
  void SetUp() override {
    WindowRig::SetUp();
    WriteParameterFile();
    Fixture f = StepFixture(2000);
    f.cursorScan = 1200;  // after the marker: the same range
    f.markerScan = 1000;
    f.displayOptions |= kDisplayTimeMarker;
    WriteFixture("RUN.KVR", f);
  }
  bool StartWith(const std::string& library) {
    return Start({"-D" + library, "RUN.KVR"}) != 0;
  }
  std::int16_t FileWord(std::uint64_t offset) {
    std::ifstream in("RUN.KVR", std::ios::binary);
    in.seekg(static_cast<std::streamoff>(offset));
    std::int16_t w = 0;
    in.read(reinterpret_cast<char*>(&w), 2);
    return w;
  }
  std::string standin = plat::ProgramFolder() + "KX853DAC.DLL";
};

TEST_F(DacPlaybackWindow, AMarkAskedWhileStoppedIsWrittenAtTheStart) {
  ASSERT_TRUE(StartWith(standin));
  const std::uint64_t start = p().file.dataStart + 1000 * p().file.scanBytes;  // channel 0's word
  const int before = FileWord(start) & 3;
  ASSERT_NE(before, 3);
  host.scriptDialog(Script("DACOUTBOX", {Click(kDacMarkDown), Click(kDacStart), Click(kDacPause), Click(kDacExit)}));
  DoMenuCommand(p(), window, kCmdDacPlayback);
  Pump();
  ASSERT_EQ(host.dialogs().size(), 1u) << (BoxTexts().empty() ? "" : LastBox());
  const ui::ShownDialog& shown = host.dialogs().back();
  EXPECT_EQ(shown.name, "DACOUTBOX");
  EXPECT_EQ(shown.final.at(kDacChannel).text, "1");
  EXPECT_EQ(shown.final.at(kDacRatio).text, "1.00000");
  EXPECT_FALSE(shown.final.at(kDacMarkUp).enabled) << "no Mark Up on the first channel";
  EXPECT_TRUE(shown.final.at(kDacMarkDown).enabled);
  EXPECT_TRUE(BoxTexts().empty()) << LastBox();
  EXPECT_EQ(FileWord(start) & 3, 2) << "Mark Down written at the start of the range";
  EXPECT_EQ(FileWord(start + p().file.scanBytes) & 3, before) << "the next scan untouched";
}

// A Mark Down asked for while stopped on a first-channel word that holds an event mark (value 3)
// is refused when Start applies it, and the user is told so, as a Mark Down while playing is:
// the event mark stays and no mark is taken for written.
TEST_F(DacPlaybackWindow, AMarkRefusedAtTheStartIsToldAndLeavesTheEventMark) {
  std::uint64_t start = 0;  // channel 0's word of the range's first scan, made an event mark
  {
    std::fstream f("RUN.KVR", std::ios::binary | std::ios::in | std::ios::out);
    std::uint16_t headerSize = 0;
    f.seekg(6);  // the header size
    f.read(reinterpret_cast<char*>(&headerSize), 2);
    start = headerSize + 1000 * 4;
    f.seekg(static_cast<std::streamoff>(start));
    std::int16_t w = 0;
    f.read(reinterpret_cast<char*>(&w), 2);
    w = static_cast<std::int16_t>(w | 3);
    f.seekp(static_cast<std::streamoff>(start));
    f.write(reinterpret_cast<const char*>(&w), 2);
  }
  ASSERT_TRUE(StartWith(standin));
  ASSERT_EQ(p().file.dataStart + 1000 * p().file.scanBytes, start);
  host.scriptDialog(Script("DACOUTBOX", {Click(kDacMarkDown), Click(kDacStart), Click(kDacPause), Click(kDacExit)}));
  DoMenuCommand(p(), window, kCmdDacPlayback);
  Pump();
  ASSERT_FALSE(BoxTexts().empty()) << "the refusal is told";
  EXPECT_EQ(LastBox(), "Cannot toggle channel 1 mark.");
  EXPECT_EQ(FileWord(start) & 3, 3) << "the event mark stays";
}

// Under every display time setting the starting time and the status's TBF are the time of the
// range's first scan (1001 at 10 scans a second) in the unit the status line states for the time
// from the beginning, to its tenth of a second; minutes and seconds read as seconds.
TEST_F(DacPlaybackWindow, ItsTimesAreInTheUnitTheStatusLineStates) {
  const auto seconds = [](const std::string& text) {
    const auto colon = text.find(':');
    if (colon == std::string::npos) return std::strtod(text.c_str(), nullptr);
    return std::strtod(text.c_str(), nullptr) * 60 + std::strtod(text.c_str() + colon + 1, nullptr);
  };
  for (const std::uint8_t options : {0x00, 0x04, 0x10, 0x14}) {
    SCOPED_TRACE(int(options));
    WriteParameterFile(0x80, options);
    Fixture f = StepFixture(2000);
    f.cursorScan = 1200;
    f.markerScan = 1001;
    f.displayOptions |= kDisplayTimeMarker;
    WriteFixture("RUN.KVR", f);
    ASSERT_TRUE(StartWith(standin));
    const std::string label = StatusLineFor(p()).substr(16, 8);
    ASSERT_TRUE(label == "SEC(TBF)" || label == "MS(TBF) ") << label;
    const double unit = label == "MS(TBF) " ? 1000 : 1;
    host.scriptDialog(Script("DACOUTBOX", {Click(kDacExit)}));
    DoMenuCommand(p(), window, kCmdDacPlayback);
    Pump();
    ASSERT_FALSE(host.dialogs().empty());
    const ui::ShownDialog& shown = host.dialogs().back();
    const std::string start = shown.final.at(3707).text, status = shown.final.at(3708).text;
    EXPECT_NEAR(seconds(start) / unit, 100.1, 0.01) << start;
    ASSERT_EQ(status.rfind("TBF = ", 0), 0u) << status;
    EXPECT_NEAR(seconds(status.substr(6)) / unit, 100.1, 0.01) << status;
  }
}

TEST_F(DacPlaybackWindow, RefusedEntriesKeepTheDialogOpen) {
  ASSERT_TRUE(StartWith(standin));
  struct {
    std::string script;
    const char* box;
  } const cases[] = {
      {Script("DACOUTBOX", {Type(kDacChannel, "3"), Click(kDacStart), Click(kDacExit)}), "Channel number is invalid."},
      {Script("DACOUTBOX", {Type(kDacRatio, "0"), Click(kDacStart), Click(kDacExit)}), "Value is invalid."},
      {Script("DACOUTBOX", {Type(kDacRatio, "-2"), Click(kDacStart), Click(kDacExit)}), "Value is invalid."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    host.scriptDialog(c.script);
    DoMenuCommand(p(), window, kCmdDacPlayback);
    Pump();
    ASSERT_FALSE(BoxTexts().empty());
    EXPECT_EQ(LastBox(), c.box);
  }
  // A channel typed in is kept for the file; Mark Up is allowed on it.
  host.scriptDialog(Script("DACOUTBOX", {Type(kDacChannel, "2"), Click(kDacStart), Click(kDacPause), Click(kDacExit)}));
  DoMenuCommand(p(), window, kCmdDacPlayback);
  Pump();
  EXPECT_EQ(p().dacChannel, 1);
  host.scriptDialog(Script("DACOUTBOX", {Click(kDacExit)}));
  DoMenuCommand(p(), window, kCmdDacPlayback);
  EXPECT_EQ(host.dialogs().back().final.at(kDacChannel).text, "2");
  EXPECT_TRUE(host.dialogs().back().final.at(kDacMarkUp).enabled);
}

TEST_F(DacPlaybackWindow, ABoardDeviceIsDrivenThroughItsPortsAndSeesTheHeader) {
  plat::Library library = plat::Library::Load(standin);  // the instance the program loads
  ASSERT_TRUE(library);
  library.proc<void (*)(std::uint32_t)>("standin_set_class")(0);
  ASSERT_TRUE(StartWith(standin));
  host.scriptDialog(Script("DACOUTBOX", {Type(kDacChannel, "2"), Click(kDacStart), Click(kDacPause), Click(kDacExit)}));
  DoMenuCommand(p(), window, kCmdDacPlayback);
  Pump();
  library.proc<void (*)(std::uint32_t)>("standin_set_class")(8);
  EXPECT_TRUE(BoxTexts().empty()) << LastBox();
  ASSERT_EQ(host.dialogs().size(), 1u);
  // The board's timer: 0.1 s is 125000 ticks of 0.8 microseconds, divisor 31250 and prescaler 3.
  EXPECT_NEAR(p().dacInterval, 0.1, 1e-12);
  EXPECT_EQ(host.dialogs().back().final.at(kDacPlayRate).text, "10.0000");
  // The header published for the output: one channel, the played one in the first slot.
  const auto last = library.proc<std::uint32_t (*)(std::uint32_t)>("standin_last_header");
  EXPECT_EQ(last(0), 1u);
  EXPECT_EQ(last(68), 1u);
  EXPECT_EQ(last(9515), 0u) << "the whole image";
  EXPECT_EQ(p().file.image[0], 2) << "the program's own image is unchanged";
}

// With the live link on, the output's header (one channel, the played one first) is published while
// the dialog is open; once it closes the linked program reads the recording's view again, not a
// one-channel recording, whatever the view did meanwhile.
TEST_F(DacPlaybackWindow, TheLinkedViewIsPublishedAgainWhenThePlaybackEnds) {
  plat::Library library = plat::Library::Load(standin);  // the instance the program loads
  ASSERT_TRUE(library);
  library.proc<void (*)(std::uint32_t)>("standin_set_class")(0);
  {
    std::fstream block("DIZERARO.BIN", std::ios::binary | std::ios::in | std::ios::out);
    block.seekp(42);  // board kind 8: the live link binds the library
    block.put(8);
  }
  ASSERT_TRUE(StartWith(standin));
  DoMenuCommand(p(), window, kCmdEnableLink);
  Pump();
  ASSERT_TRUE(p().liveLink.active()) << (BoxTexts().empty() ? "" : LastBox());
  const auto last = library.proc<std::uint32_t (*)(std::uint32_t)>("standin_last_header");
  ASSERT_EQ(last(0), 2u);
  host.scriptDialog(Script("DACOUTBOX", {Type(kDacChannel, "2"), Click(kDacExit)}));
  DoMenuCommand(p(), window, kCmdDacPlayback);
  Pump();
  library.proc<void (*)(std::uint32_t)>("standin_set_class")(8);
  ASSERT_EQ(host.dialogs().size(), 1u) << (BoxTexts().empty() ? "" : LastBox());
  EXPECT_TRUE(p().liveLink.active()) << "the link keeps its library";
  EXPECT_EQ(last(0), 2u) << "the recording's two channels";
  EXPECT_EQ(last(68), p().file.image[68]) << "strip 1's own channel";
}

// The output runs at the pace the dialog shows, the recording's own rate times the ratio, every
// time the dialog opens: the library is loaded afresh for each opening (the test holds it, so
// its rate is put back to the library's own between the openings, as a new load would find it),
// and a recording written again under the same name at another rate plays at its new rate.
TEST_F(DacPlaybackWindow, TheOutputRunsAtTheShownRateEachTimeTheDialogOpens) {
  plat::Library library = plat::Library::Load(standin);  // the instance the program loads
  ASSERT_TRUE(library);
  const auto ticksPerPoint = library.proc<std::uint32_t (*)()>("standin_ticks_per_point");
  const auto burstRate = library.proc<std::int32_t (*)(std::uint32_t)>("kx_burst_rate");
  const auto outList = library.proc<std::int32_t (*)(std::uint32_t)>("kx_outlist");
  ASSERT_TRUE(ticksPerPoint && burstRate && outList);
  const auto freshLibraryRate = [&] {
    burstRate(16000);  // 1000 points a second, the library's own before it is told a rate
    outList(0);
  };
  ASSERT_TRUE(StartWith(standin));
  struct Step {
    const char* name;
    std::vector<std::string> steps;
    double interval;       // the recording's seconds per scan
    const char* ratio;     // the ratio the dialog shows
    double pointsPerSecond;
  } const steps[] = {
      {"a ratio typed", {Type(kDacRatio, "2"), Click(kDacStart), Click(kDacPause), Click(kDacExit)}, 0.1, "2.00000", 20},
      {"opened again", {Click(kDacExit)}, 0.1, "2.00000", 20},
      {"the same name recorded at 100 per second", {Click(kDacExit)}, 0.01, "2.00000", 200},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    if (step.interval != p().file.sampleInterval()) {
      Fixture f = StepFixture(2000);
      f.sampleInterval = step.interval;
      f.cursorScan = 1200;
      f.markerScan = 1000;
      f.displayOptions |= kDisplayTimeMarker;
      WriteFixture("RUN.KVR", f);
      ASSERT_EQ(OpenOrAskAgain(p(), window, "RUN.KVR"), 1);
      Pump();
      ASSERT_EQ(p().file.sampleInterval(), step.interval);
    }
    freshLibraryRate();
    host.scriptDialog(Script("DACOUTBOX", step.steps));
    DoMenuCommand(p(), window, kCmdDacPlayback);
    Pump();
    EXPECT_TRUE(BoxTexts().empty()) << LastBox();
    ASSERT_FALSE(host.dialogs().empty());
    const auto& shown = host.dialogs().back().final;
    EXPECT_EQ(shown.at(kDacRatio).text, step.ratio);
    const double acquisition = 1 / step.interval;
    EXPECT_NEAR(std::stod(shown.at(kDacPlayRate).text), acquisition * std::stod(step.ratio), 1e-3);
    ASSERT_NE(ticksPerPoint(), 0u);
    EXPECT_NEAR(16000000.0 / ticksPerPoint(), step.pointsPerSecond, 1e-9) << "the device's pace";
  }
}

// The cursor may stand on any scan of the data, the last one included, whatever the channel
// count: the dialog opens and its range reaches the last scan, whose mark Clear Marks takes off
// (a mark before the range stays).
TEST_F(DacPlaybackWindow, ACursorOnTheLastScanPlaysUpToTheLastScan) {
  constexpr std::uint32_t kScans = 3000;  // more than the window shows at once
  struct Case {
    unsigned channels;
    std::uint32_t cursorScan, markerScan;
  } const cases[] = {{1, kScans - 1, 200}, {2, kScans - 1, 200}, {1, 200, kScans - 1}, {1, 0, kScans - 1}};
  bool started = false;
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.channels << " channels, cursor " << c.cursorScan);
    Fixture f;
    f.channels = c.channels;
    f.strips = c.channels;
    f.cursorScan = c.cursorScan;
    f.markerScan = c.markerScan;
    f.displayOptions |= kDisplayTimeMarker;
    const std::uint32_t first = std::min(c.cursorScan, c.markerScan);
    for (std::uint32_t s = 0; s < kScans; ++s)
      for (unsigned ch = 0; ch < c.channels; ++ch) {
        const bool marked = s == kScans - 1 || (first > 0 && s == first - 1);  // Mark Down flags
        f.samples.push_back(static_cast<std::int16_t>(400 + 4 * s + (marked ? 2 : 1)));
      }
    WriteFixture("LAST.KVR", f);
    if (!started) {
      ASSERT_NE(Start({"-D" + standin, "LAST.KVR"}), 0u);
      started = true;
    } else {
      ASSERT_EQ(OpenOrAskAgain(p(), window, "LAST.KVR"), 1);
    }
    Pump();
    GoToSyncPosition(p(), window, c.cursorScan);
    Pump();
    ASSERT_EQ(p().display.cursor.cursorSample, std::int64_t{c.cursorScan} * c.channels);
    const std::size_t dialogs = host.dialogs().size();
    host.scriptDialog(Script("DACOUTBOX", {Click(kDacClearMarks), Click(kDacExit)}));
    DoMenuCommand(p(), window, kCmdDacPlayback);
    Pump();
    EXPECT_TRUE(BoxTexts().empty()) << LastBox();
    ASSERT_EQ(host.dialogs().size(), dialogs + 1);
    const std::uint64_t scanBytes = 2 * c.channels;
    std::ifstream in("LAST.KVR", std::ios::binary);
    const auto word = [&](std::uint32_t scan) {
      in.seekg(static_cast<std::streamoff>(p().file.dataStart + scan * scanBytes));
      std::int16_t w = 0;
      in.read(reinterpret_cast<char*>(&w), 2);
      return w;
    };
    EXPECT_EQ(word(kScans - 1) & 3, 1) << "the last scan's mark cleared";
    if (first > 0) {
      EXPECT_EQ(word(first - 1) & 3, 2) << "the mark before the range kept";
    }
  }
}

// A Mark Down put in while the output plays lands in the file on the scan before the one being
// output, and once the dialog is left the view shows it where the view was: with the whole
// recording on screen and with part of it, after Exit and after Abort and Go (which puts the
// cursor on the scan the output had reached).
TEST_F(DacPlaybackWindow, AMarkPutInWhilePlayingShowsInTheViewAfterTheDialog) {
  plat::Library library = plat::Library::Load(standin);  // the instance the program loads
  ASSERT_TRUE(library);
  const auto advance = library.proc<void (*)(std::uint32_t)>("standin_advance");
  ASSERT_TRUE(advance);
  struct Case {
    const char* what;
    int scans, leave;
  } const cases[] = {
      {"whole file on screen, Exit", 300, kDacExit},
      {"whole file on screen, Abort and Go", 300, 3716},
      {"part of the file on screen, Exit", 2000, kDacExit},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fixture f = StepFixture(c.scans);
    f.cursorScan = c.scans / 2;
    f.markerScan = c.scans / 2 - 100;  // the range starts on screen
    f.displayOptions |= kDisplayTimeMarker;
    WriteFixture("RUN.KVR", f);
    ASSERT_TRUE(StartWith(standin));
    PlaybackDisplay& d = p().display;
    ASSERT_EQ(FileFitsScreen(d.layout), c.scans == 300);
    const std::int64_t cursorSample = d.cursor.cursorSample;
    const int cursorColumn = d.cursor.cursorColumn, ringLeft = d.rings.ringLeft;
    // Start, then five seconds of output at ten scans a second, then Mark Down and leave.
    host.scriptDialog(Script("DACOUTBOX", {Click(kDacStart)}));
    std::uint32_t outputAt = 0;
    host.queueAction([&] {
      host.queueAction([&] {
        const ui::HWND box = host.dialogs().back().hwnd;
        advance(5000000);
        outputAt = library.proc<std::uint32_t (*)(std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t,
                                                  std::uint32_t)>("dacpos")(0, 0, 0, 0, 0);
        ui::SendMessage(box, ui::WM_COMMAND, kDacMarkDown, 0);
        ui::SendMessage(box, ui::WM_COMMAND, static_cast<ui::WPARAM>(c.leave), 0);
      });
    });
    DoMenuCommand(p(), window, kCmdDacPlayback);
    Pump();
    EXPECT_TRUE(BoxTexts().empty()) << LastBox();
    const std::int64_t outputScan = (std::int64_t{outputAt} - p().file.dataStart) / p().file.scanBytes;
    ASSERT_GT(outputScan, f.markerScan + 1) << "the output ran";
    const std::int64_t marked = outputScan - 1;
    EXPECT_EQ(FileWord(p().file.dataStart + marked * p().file.scanBytes) & 3, 2) << "in the file";
    EXPECT_EQ(FileWord(p().file.dataStart + (marked - 1) * p().file.scanBytes) & 3, 0);
    const int i = RingIndexOfColumn(d.rings, ColumnOfScan(d.layout, marked, 0));
    ASSERT_GE(i, 0);
    EXPECT_EQ(d.rings.minOf(0)[i] & 3, 2) << "the view shows the mark";
    if (const auto cell = ColumnBufferCell(d.columns, 0, marked)) {
      EXPECT_EQ(*cell->min & 3, 2) << "the whole-file column shows it";
    }
    if (c.leave == kDacExit) {
      EXPECT_EQ(d.cursor.cursorSample, cursorSample) << "the view stays where it was";
      EXPECT_EQ(d.cursor.cursorColumn, cursorColumn);
      EXPECT_EQ(d.rings.ringLeft, ringLeft);
    } else {
      EXPECT_EQ(d.cursor.cursorSample, outputScan * p().file.N) << "the cursor on the scan the output reached";
    }
  }
}

// A library of the KX-853 family is told the port of the device number ("-N", its tens) when the
// dialog opens, so that the output goes to the board chosen; a port it refuses ends the opening
// with message 126 and leaves the device closed, so that the next opening finds it free.
TEST_F(DacPlaybackWindow, AKx853LibraryIsToldThePortOfTheDeviceNumber) {
  plat::Library library = plat::Library::Load(standin);  // the instance the program loads
  ASSERT_TRUE(library);
  const auto portMode = library.proc<std::uint32_t (*)()>("standin_port_mode");
  const auto refuse = library.proc<void (*)(std::uint32_t)>("standin_refuse_port");
  ASSERT_TRUE(portMode && refuse);
  struct Case {
    const char* what;
    std::vector<std::string> options;
    std::uint32_t port;
    bool refused;
  } const cases[] = {
      {"device 12", {"-N12"}, 1, false},
      {"no device number", {}, 0, false},
      {"a port the library refuses", {"-N37"}, 3, true},
      {"the next opening", {"-N37"}, 3, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    refuse(c.refused ? c.port : 0xFFFFFFFFu);
    std::vector<std::string> arguments{"-D" + standin};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    arguments.push_back("RUN.KVR");
    ASSERT_NE(Start(arguments), 0u);
    const std::size_t dialogs = host.dialogs().size(), boxes = BoxTexts().size();
    if (!c.refused) host.scriptDialog(Script("DACOUTBOX", {Click(kDacExit)}));
    DoMenuCommand(p(), window, kCmdDacPlayback);
    Pump();
    if (c.refused) {
      ASSERT_EQ(BoxTexts().size(), boxes + 1);
      EXPECT_EQ(LastBox(), "Could not communicate with data acquisition device.");
      EXPECT_EQ(host.dialogs().size(), dialogs);
    } else {
      EXPECT_EQ(BoxTexts().size(), boxes) << LastBox();
      EXPECT_EQ(host.dialogs().size(), dialogs + 1);
      EXPECT_EQ(portMode(), c.port);
    }
  }
  refuse(0xFFFFFFFFu);
}

// Clear Marks takes the channel typed in and clears its marks in the range; a ratio typed
// meanwhile, even one Start would refuse, is left for Start and does not stop the clearing.
TEST_F(DacPlaybackWindow, ClearMarksTakesTheChannelTypedAndLeavesTheRatioToStart) {
  std::uint64_t marked = 0;  // channel 2's word of scan 1100, inside the range, made a Mark Down
  {
    std::fstream f("RUN.KVR", std::ios::binary | std::ios::in | std::ios::out);
    std::uint16_t headerSize = 0;
    f.seekg(6);  // the header size
    f.read(reinterpret_cast<char*>(&headerSize), 2);
    marked = headerSize + 1100 * 4 + 2;
    f.seekg(static_cast<std::streamoff>(marked));
    std::int16_t w = 0;
    f.read(reinterpret_cast<char*>(&w), 2);
    w = static_cast<std::int16_t>((w & ~3) | 2);
    f.seekp(static_cast<std::streamoff>(marked));
    f.write(reinterpret_cast<const char*>(&w), 2);
  }
  ASSERT_TRUE(StartWith(standin));
  host.scriptDialog(
      Script("DACOUTBOX", {Type(kDacChannel, "2"), Type(kDacRatio, "0"), Click(kDacClearMarks), Click(kDacExit)}));
  DoMenuCommand(p(), window, kCmdDacPlayback);
  Pump();
  EXPECT_TRUE(BoxTexts().empty()) << LastBox();
  EXPECT_EQ(FileWord(marked) & 3, 0) << "channel 2's mark cleared";
  EXPECT_EQ(p().dacChannel, 1);
}

TEST_F(DacPlaybackWindow, ALibraryWithoutOutputNamesWhatItLacks) {
  ASSERT_TRUE(StartWith("/nonexistent/KX853NT.DLL"));
  DoMenuCommand(p(), window, kCmdDacPlayback);
  Pump();
  ASSERT_FALSE(BoxTexts().empty());
  EXPECT_EQ(LastBox(), "Cannot find KX853NT.DLL.");
  EXPECT_TRUE(host.dialogs().empty());
}

}  // namespace
}  // namespace kx::pb::test
