// The status panel and the status line: the texts each program state gives (mode and remote
// letters, channel count or list, storage percentage, frame-rate or gap field, recording state and
// its storing mark, alarm text), and a picture of the panel for one state whose every text lies in
// its character cell (compared with the same lines written out whole, and saved as a PNG).
#include "acquisition/view/status_panel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>

#include "acquisition/commands/channel_commands.h"
#include "acquisition/menu/menu_state.h"
#include "acquisition/menu/program_menu.h"
#include "acquisition/tests/support/status_rig.h"
#include "acquisition/view/program_display.h"
#include "common/channel_record.h"
#include "common/display_colours/drawing_colours.h"
#include "ui/draw/png_writer.h"

namespace kx::acq {
namespace {

// A device that scans a free channel list, channels 0, 2 and 3 enabled, waveform 0 focused.
void ListedChannels(test::StatusRig& p) {
  p.s.device.letters = ClassifyDeviceLetter('Z');
  p.s.configuredLetter = 'Z';
  p.enable({0, 2, 3});
  p.s.header.selectedWaveform = 0;
}

std::string FieldAt(const std::vector<StatusField>& fields, int line, int column) {
  std::string text = "<none>";
  for (const StatusField& f : fields) {
    if (f.line == line && f.column == column) text = f.text;  // the last one drawn there
  }
  return text;
}

// A line of text with each piece starting at its column, blanks between.
std::string Line(const std::vector<std::pair<int, std::string>>& pieces) {
  std::string line;
  for (const auto& [column, text] : pieces) {
    line.resize(static_cast<std::size_t>(column), ' ');
    line += text;
  }
  return line;
}

TEST(StatusPanel, FieldsFollowTheProgramState) {
  struct Case {
    const char* name;
    std::function<void(test::StatusRig&)> set;
    std::vector<StatusField> expected;  // "<none>": nothing is drawn there
  };
  const std::vector<Case> cases = {
      {"no file, scrolling, two channels",
       [](test::StatusRig&) {},
       {{0, 0, "Mode: "}, {0, 6, "Scroll       "}, {0, 14, " "}, {0, 15, " "}, {0, 20, "Channels: "},
        {0, 30, "2  "}, {1, 0, "S/s (F3): "}, {1, 20, "Compress(F7): "}, {1, 39, "Storage:"},
        {1, 47, "     % used"}, {1, 59, std::string(14, ' ')}, {2, 0, "S/s/CHAN: "}, {2, 39, "Status: "},
        {2, 47, "SET-UP   "}, {2, 53, "<none>"}, {2, 57, std::string(34, ' ')}}},
      {"remote modes in oscilloscope mode, paused, frame rate shown",
       [](test::StatusRig& p) {
         p.s.header.triggerOptions |= kTriggerNotScroll;
         p.cb().storageFlags = StorageFlag::remoteEventOn | StorageFlag::remoteStorageOn;
         p.s.graphicsPaused = true;
         p.s.settings.switches.frameRate = true;
       },
       {{0, 6, "Paused       "}, {0, 14, "E"}, {0, 15, "S"}, {1, 59, "Frames/s:     "}}},
      {"triggered storage keeps its name whole",
       [](test::StatusRig& p) {
         p.s.header.triggerOptions |= kTriggerNotScroll;
         p.s.header.triggerLevelWord |= kTriggeredStorage;
         p.cb().storageFlags = StorageFlag::remoteEventOn | StorageFlag::remoteStorageOn;
       },
       {{0, 6, "Trgrd Storage"}, {0, 14, "<none>"}, {0, 15, "<none>"}, {0, 17, "<none>"}, {0, 18, "<none>"}}},
      {"a free channel list with special and digital inputs, counted from 0",
       [](test::StatusRig& p) {
         p.s.device.letters = ClassifyDeviceLetter('Z');
         p.s.configuredLetter = 'Z';
         p.enable({0, 2, 3, 10});
         p.s.channels[2].channelMode = kInputSpecial;
         p.s.channels[3].channelMode = kInputShownDigital;
         p.s.header.fileFlags |= kFileChannelsFromZero;
       },
       {{0, 30, "0,2I,3D,10"}}},
      {"recording a remote-storage file half full: RECORD and the storing mark",
       [](test::StatusRig& p) {
         p.openFile(5000);
         p.cb().storageFlags = StorageFlag::remoteStorageOn;
         p.cb().controlFlags = ControlFlag::RECORDING | ControlFlag::STORING;
       },
       {{1, 47, " 50.0% used"}, {2, 47, "RECORD"}, {2, 53, "*"}}},
      {"recording in scroll mode without remote storage: no mark",
       [](test::StatusRig& p) {
         p.openFile(2500);
         p.cb().controlFlags = ControlFlag::RECORDING | ControlFlag::STORING;
       },
       {{1, 47, " 75.0% used"}, {2, 47, "RECORD"}, {2, 53, " "}}},
      {"stopped with gaps: STBY and the gap count over the frame rate",
       [](test::StatusRig& p) {
         p.openFile(0xFFFFFFFFu);
         p.s.settings.switches.frameRate = true;
         p.cb().gapCount = 12;
       },
       {{1, 59, "Gaps:12   " + std::string(10, ' ')}, {2, 47, "STBY     "}, {2, 53, "<none>"}}},
      {"gaps without a file are not shown",
       [](test::StatusRig& p) { p.cb().gapCount = 12; },
       {{1, 59, std::string(14, ' ')}}},
      {"after a full file",
       [](test::StatusRig& p) { p.s.status.fileFullShown = true; },
       {{2, 47, "FILE FULL"}}},
      {"Stop waiting for the server to take the request",
       [](test::StatusRig& p) {
         p.openFile(5000);
         p.cb().controlFlags = ControlFlag::ARM;
         p.s.status.waitShown = true;
       },
       {{2, 47, "WAIT     "}, {2, 53, "<none>"}}},
      {"Record waiting while a triggered storage stores: WAIT keeps the storing mark",
       [](test::StatusRig& p) {
         p.s.header.triggerOptions |= kTriggerNotScroll;
         p.s.header.triggerLevelWord |= kTriggeredStorage;
         p.openFile(5000);
         p.cb().controlFlags = ControlFlag::RECORDING | ControlFlag::STORING;
         p.s.status.waitShown = true;
       },
       {{2, 47, "WAIT     "}, {2, 53, "*"}}},
      {"WAIT over a full file's text",
       [](test::StatusRig& p) {
         p.s.status.fileFullShown = true;
         p.s.status.waitShown = true;
       },
       {{2, 47, "WAIT     "}}},
      {"a channel being assigned: Ch: and the current channel after the list",
       [](test::StatusRig& p) {
         ListedChannels(p);
         p.s.calibration.currentChannel = 2;
         DispatchChannelCommand(p.s, 0, kCmdAssignChannel);
       },
       {{0, 30, "1,3,4 Ch:3"}}},
      {"a range being assigned, counted from 0",
       [](test::StatusRig& p) {
         ListedChannels(p);
         p.s.header.fileFlags |= kFileChannelsFromZero;
         p.s.calibration.currentChannel = 0;
         DispatchChannelCommand(p.s, 0, kCmdAssignRange);
       },
       {{0, 30, "0,2,3 Ch:0"}}},
      {"assigned without a current channel: the prompt alone",
       [](test::StatusRig& p) {
         ListedChannels(p);
         p.s.calibration.currentChannel = -1;
         DispatchChannelCommand(p.s, 0, kCmdAssignChannel);
       },
       {{0, 30, "1,3,4 Ch:"}}},
      {"the typed channel list is no assignment",
       [](test::StatusRig& p) {
         ListedChannels(p);
         p.s.calibration.currentChannel = 2;
         DispatchChannelCommand(p.s, 0, kCmdChannels);
       },
       {{0, 30, "1,3,4"}}},
      {"an assignment on a device that shows the channel count",
       [](test::StatusRig& p) {
         p.s.header.selectedWaveform = 0;
         p.s.calibration.currentChannel = 1;
         DispatchChannelCommand(p.s, 0, kCmdAssignChannel);
       },
       {{0, 30, "2  "}}},
      {"alarm sounding for a device quit",
       [](test::StatusRig& p) { p.s.status.alarm = {true, 0x101}; },
       {{2, 57, "Device quit. Any key resets alarm."}}},
      {"device quit without sound",
       [](test::StatusRig& p) { p.s.status.alarm = {false, 0x101}; },
       {{2, 57, "Please wait for device reconnect. "}}},
      {"alarm sounding",
       [](test::StatusRig& p) { p.s.status.alarm = {true, 0x100}; },
       {{2, 57, "Any key resets alarm.             "}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::StatusRig p;
    ASSERT_TRUE(p.created);
    c.set(p);
    const std::vector<StatusField> fields = StatusFields(p.s);
    for (const StatusField& e : c.expected) {
      EXPECT_EQ(FieldAt(fields, e.line, e.column), e.text) << "line " << e.line << " column " << e.column;
    }
  }
}

// The panel drawn for a recording with remote modes, gaps and a device-quit alarm is, pixel for
// pixel, its three lines written out whole at the cells the layout gives them.
TEST(StatusPanel, PictureHasEveryTextInItsCell) {
  test::StatusRig p;
  ASSERT_TRUE(p.created);
  p.s.header.triggerOptions |= kTriggerNotScroll;  // oscilloscope
  p.cb().storageFlags = StorageFlag::remoteEventOn | StorageFlag::remoteStorageOn;
  p.s.device.letters = ClassifyDeviceLetter('Z');
  p.s.configuredLetter = 'Z';
  p.enable({0, 2, 4});
  p.s.channels[2].channelMode = kInputSpecial;
  p.openFile(2500);
  p.cb().controlFlags = ControlFlag::RECORDING | ControlFlag::STORING;
  p.cb().gapCount = 3;
  p.s.status.alarm = {true, 0x101};

  constexpr int kWidth = 800, kHeight = 300;
  p.s.display = std::make_shared<ProgramDisplay>();
  ApplyProgramSettings(p.s, *p.s.display, kWidth, kHeight, false);
  const DisplaySettings& st = p.s.display->display.settings();
  const PlotLayout& l = st.layout;
  const auto& table = DisplayColourTable();
  const ui::ColorRef background = table[static_cast<std::size_t>(st.colours.palette.background & 15)];
  const ui::ColorRef text = table[static_cast<std::size_t>(StatusTextColour(st.colours.palette, false))];
  ASSERT_NE(background, text);

  auto blank = [&] {
    ui::Surface s(kWidth, kHeight);
    ui::DC dc(s);
    dc.fillRect(ui::Rect{0, 0, kWidth, kHeight}, ui::Brush::solid(background));
    return s;
  };
  ui::Surface drawn = blank();
  {
    ui::DC dc(drawn);
    PaintStatusPanel(p.s, dc);
  }
  // The rate and compression values are drawn by the display's own status texts, not here.
  const std::vector<std::string> lines = {
      Line({{0, "Mode: Oscill"}, {14, "ES"}, {20, "Channels: 1,3I,5"}}),
      Line({{0, "S/s (F3):"}, {20, "Compress(F7):"}, {39, "Storage: 75.0% used"}, {59, "Gaps:3"}, {78, " "}}),
      Line({{0, "S/s/CHAN:"}, {39, "Status: RECORD*"}, {57, "Device quit. Any key resets alarm."}})};
  ui::Surface expected = blank();
  {
    ui::DC dc(expected);
    DrawStatusFields(dc, l, p.s.display->font, text, background,
                     {{0, 0, lines[0]}, {1, 0, lines[1]}, {kStatusLine, 0, lines[2]}});
  }
  const std::uint32_t backgroundPixel = blank().pixel(0, 0) & 0xFFFFFF;
  int inked = 0, differing = 0;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const std::uint32_t a = drawn.pixel(x, y) & 0xFFFFFF, b = expected.pixel(x, y) & 0xFFFFFF;
      differing += a != b;
      inked += a != backgroundPixel;
    }
  }
  EXPECT_EQ(differing, 0);
  EXPECT_GT(inked, 1000);
  // Nothing between the panel lines and the status line.
  for (int y = 2 * l.charHeight; y < l.plotTop + l.plotHeight; ++y) {
    for (int x = 0; x < kWidth; x += 7) ASSERT_EQ(drawn.pixel(x, y) & 0xFFFFFF, backgroundPixel) << x << "," << y;
  }

  // Saved for a person to look at: in KX_KEEP_PICTURES when that names a folder.
  const char* keep = std::getenv("KX_KEEP_PICTURES");
  const std::filesystem::path dir = keep ? std::filesystem::path(keep)
                                         : std::filesystem::temp_directory_path() / ("kx_status_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  EXPECT_TRUE(ui::savePng(drawn, (dir / "status_panel.png").string()));
  EXPECT_GT(std::filesystem::file_size(dir / "status_panel.png"), 100u);
  if (!keep) std::filesystem::remove_all(dir);
}

// Redrawing only what changed, state after state, leaves the same picture as painting the last
// state whole: a storing mark that comes back after a stop, remote-mode letters over a mode name
// that changes, a gap field that replaces the frame-rate field, shorter texts over longer ones
// ("RECORD" after "FILE FULL" and "WAIT", a channel list that loses its assignment prompt).
TEST(StatusPanel, RedrawingTheChangesEqualsAFreshPaint) {
  const std::vector<std::function<void(test::StatusRig&)>> steps = {
      [](test::StatusRig& p) {
        p.cb().storageFlags = StorageFlag::remoteEventOn | StorageFlag::remoteStorageOn;
        p.s.settings.switches.frameRate = true;
      },
      [](test::StatusRig& p) {
        p.openFile(9000);
        p.cb().controlFlags = ControlFlag::RECORDING | ControlFlag::STORING;
      },
      [](test::StatusRig& p) { p.s.graphicsPaused = true; },
      [](test::StatusRig& p) {
        p.s.graphicsPaused = false;
        p.s.recording.freeBytes = 0xFFFFFFFFu;
        p.cb().controlFlags = 0;
      },
      [](test::StatusRig& p) { p.s.status.fileFullShown = true; },
      [](test::StatusRig& p) {
        p.s.recording.freeBytes = 4000;
        p.cb().controlFlags = ControlFlag::RECORDING | ControlFlag::STORING;
        p.cb().gapCount = 2;
        p.s.status.alarm = {false, 0x101};
      },
      [](test::StatusRig& p) { p.s.status.waitShown = true; },
      [](test::StatusRig& p) { p.s.status.waitShown = false; },
      [](test::StatusRig& p) {
        ListedChannels(p);
        p.s.calibration.currentChannel = 3;
        DispatchChannelCommand(p.s, 0, kCmdAssignChannel);
      },
      [](test::StatusRig& p) { HandleChannelKey(p.s, 0, '2'); },
  };
  constexpr int kWidth = 800, kHeight = 300;
  test::StatusRig live;
  ASSERT_TRUE(live.created);
  live.s.display = std::make_shared<ProgramDisplay>();
  ApplyProgramSettings(live.s, *live.s.display, kWidth, kHeight, false);
  // Both pictures start as the window does: erased to the background.
  const DisplaySettings& st = live.s.display->display.settings();
  const ui::Brush background =
      ui::Brush::solid(DisplayColourTable()[static_cast<std::size_t>(st.colours.palette.background & 15)]);
  ui::Surface incremental(kWidth, kHeight);
  {
    ui::DC dc(incremental);
    dc.fillRect(ui::Rect{0, 0, kWidth, kHeight}, background);
    PaintStatusPanel(live.s, dc);
  }
  for (std::size_t n = 0; n < steps.size(); ++n) {
    SCOPED_TRACE(n);
    steps[n](live);
    {
      ui::DC dc(incremental);
      RedrawStatusPanel(live.s, dc);
    }
    // The same state painted whole on a fresh surface (the record of what was drawn is kept).
    const std::map<int, std::string> drawn = live.s.status.drawn;
    ui::Surface whole(kWidth, kHeight);
    {
      ui::DC dc(whole);
      dc.fillRect(ui::Rect{0, 0, kWidth, kHeight}, background);
      PaintStatusPanel(live.s, dc);
    }
    live.s.status.drawn = drawn;
    int differing = 0, firstX = -1, firstY = -1;
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        if ((incremental.pixel(x, y) & 0xFFFFFF) == (whole.pixel(x, y) & 0xFFFFFF)) continue;
        if (differing++ == 0) firstX = x, firstY = y;
      }
    }
    EXPECT_EQ(differing, 0) << "first at " << firstX << "," << firstY;
  }
}

}  // namespace
}  // namespace kx::acq
