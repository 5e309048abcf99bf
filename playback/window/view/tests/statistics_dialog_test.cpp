// View, Statistics from the window's command on a recording whose channel 1 is a ramp (8 counts a
// scan, 10 scans a second): the dialog's list and clipboard text between the data cursor and the
// time marker, its buttons, the rows appended to the statistics file in both layouts (each line
// ended with CR LF), the run over every channel without a selected channel, and the refusals.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "playback/export/file_name_dialog.h"
#include "playback/marks/settings_listing.h"
#include "playback/window/program/command_ids.h"
#include "playback/window/program/commands.h"
#include "playback/window/file/save_prompts.h"
#include "playback/window/view/statistics_dialog.h"
#include "playback/window/tests/support/window_rig.h"
#include "playback/window/program/view_calls.h"
#include "playback/window/search/mark_commands.h"
#include "ui/tests/support/dialog_script.h"
#include "ui/window/clipboard.h"
#include "ui/window/common_dialogs.h"
#include "ui/window/help.h"
#include "ui/window/controls.h"

namespace kx::pb::test {
namespace {

using ui::test::Click;
using ui::test::Script;
using ui::test::Type;

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::vector<std::string> CrLfLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  for (std::size_t end; (end = text.find("\r\n", at)) != std::string::npos; at = end + 2) lines.push_back(text.substr(at, end - at));
  EXPECT_EQ(at, text.size()) << "every line ends with CR LF";
  return lines;
}

class Statistics : public WindowRig {
 protected:
  // The time marker on scan 300, the cursor on scan 100, channel 1 selected; `byte782` the
  // display's time options.
  void start(std::uint8_t byte782 = 0) {
    WriteParameterFile(0x80, byte782);
    WriteFixture("RAMP.KVR", StepFixture(400, 4000));
    ASSERT_NE(Start({"RAMP.KVR"}), 0u);
    GoToSyncPosition(p(), window, 300);
    DoMenuCommand(p(), window, kCmdTimeMarker);
    ASSERT_TRUE(p().timeMarkerOn);
    GoToSyncPosition(p(), window, 100);
    p().selectedSlot = 1;
  }
  std::string clipboard() {
    EXPECT_TRUE(ui::OpenClipboard(window));
    const auto copied = ui::GetClipboardData(ui::CF_OEMTEXT);
    ui::CloseClipboard();
    return copied ? std::string(reinterpret_cast<const char*>(copied->bytes.data())) : std::string();
  }
};

TEST_F(Statistics, TheDialogShowsTheSelectedChannelBetweenCursorAndMarker) {
  start();
  host.scriptDialog(Script("STATSBOX", {Click(kStatsToClipboard), "Cancel"}));
  EXPECT_EQ(DoMenuCommand(p(), window, kCmdStatistics), 0);
  ASSERT_EQ(host.dialogs().size(), 1u);
  const ui::ShownDialog& shown = host.dialogs().back();
  EXPECT_EQ(shown.name, "STATSBOX");
  EXPECT_FALSE(shown.final.at(kStatsWriteToFile).enabled) << "no statistics file is open";
  EXPECT_EQ(shown.defaultId, ui::IDCANCEL);
  EXPECT_FALSE(shown.final.at(kNextButtonId).enabled) << "the last channel";
  EXPECT_TRUE(shown.final.at(kPreviousButtonId).enabled);
  // Counts -800..800 in steps of 8 at 20/32768 V a count.
  const std::vector<std::string> lines = CrLfLines(clipboard() + "\r\n");
  ASSERT_GE(lines.size(), 18u);
  EXPECT_EQ(lines[1], "CHANNEL #\t2");
  EXPECT_EQ(lines[2], "# OF POINTS\t201");
  EXPECT_EQ(lines[5], "MINIMUM\t-4.8828E-01");
  EXPECT_EQ(lines[7], "MAXIMUM\t+4.8828E-01");
  EXPECT_EQ(lines[13], "SLOPE\t+4.8828E-02") << "80 counts a second";
  EXPECT_EQ(lines[17], "FILE\tRAMP.KVR");
}

TEST_F(Statistics, RowsAreAppendedToTheStatisticsFileInEitherLayout) {
  start();
  // A new spreadsheet file from the dialog, the row of channel 2, then channel 1's row.
  host.answerFileDialog("stats.csv");
  host.scriptDialog(Script("STATSBOX", {Click(kStatsOpenNewFile)}));
  host.scriptDialog(Script("COMMENTBOX", {Type(kCommentEdit, "first"), "OK"}));
  DoMenuCommand(p(), window, kCmdStatistics);
  host.scriptDialog(Script("STATSBOX", {Click(kPreviousButtonId), Click(kStatsWriteToFile)}));
  host.scriptDialog(Script("COMMENTBOX", {Type(kCommentEdit, "second"), "OK"}));
  DoMenuCommand(p(), window, kCmdStatistics);
  const ui::ShownDialog& second = host.dialogs()[host.dialogs().size() - 2];
  ASSERT_EQ(second.name, "STATSBOX");
  EXPECT_EQ(second.defaultId, kStatsWriteToFile) << "with a file open";
  EXPECT_TRUE(second.final.at(kStatsWriteToFile).enabled);
  std::vector<std::string> rows = CrLfLines(ReadFile("stats.csv"));
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].substr(0, 21), "\"CH\",\"# POINTS\",\"MEAN");
  EXPECT_EQ(rows[1].substr(0, 6), "2,201,");
  EXPECT_TRUE(rows[1].ends_with(",\"RAMP.KVR\",\"first\"")) << rows[1];
  EXPECT_EQ(rows[2].substr(0, 6), "1,201,");
  EXPECT_TRUE(rows[2].ends_with(",\"RAMP.KVR\",\"second\"")) << rows[2];

  // Without a selected channel every channel's row goes to the open file, no dialog shown.
  p().selectedSlot = -1;
  const std::size_t dialogs = host.dialogs().size();
  host.scriptDialog(Script("COMMENTBOX", {Type(kCommentEdit, "all"), "OK"}));
  DoMenuCommand(p(), window, kCmdStatistics);
  ASSERT_EQ(host.dialogs().size(), dialogs + 1);
  EXPECT_EQ(host.dialogs().back().name, "COMMENTBOX");
  rows = CrLfLines(ReadFile("stats.csv"));
  ASSERT_EQ(rows.size(), 5u);
  EXPECT_EQ(rows[3].substr(0, 2), "1,");
  EXPECT_EQ(rows[4].substr(0, 2), "2,");

  // A fixed-width text file chosen with "&Text" (a new file: its heading first).
  p().selectedSlot = 1;
  host.answerFileDialogWith([](const ui::FileDialogRequest& r) {
    ui::UserClick(ui::GetDlgItem(r.hookDialog, kTextLayoutButton));
    return ui::FileDialogResult{true, "stats.txt", 2};
  });
  host.scriptDialog(Script("STATSBOX", {Click(kStatsOpenNewFile)}));
  host.scriptDialog(Script("COMMENTBOX", {Type(kCommentEdit, "text"), "OK"}));
  DoMenuCommand(p(), window, kCmdStatistics);
  rows = CrLfLines(ReadFile("stats.txt"));
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].substr(0, 18), "\"CH\", \"# POINTS\", ");
  EXPECT_EQ(rows[1].substr(0, 15), "  2,       201,");
}

// Under every display time setting the first and last point's times (dialog and file row) are
// the times of scans 100 and 300, in the unit the status line states for the time from the
// beginning: milliseconds only while it shows them, seconds beside minutes and seconds.
TEST_F(Statistics, TheFirstAndLastPointTimesAreInTheUnitTheStatusLineStates) {
  for (const std::uint8_t options : {0x00, 0x04, 0x10, 0x14}) {
    SCOPED_TRACE(int(options));
    start(options);
    const std::string label = StatusLineFor(p()).substr(16, 8);
    ASSERT_TRUE(label == "SEC(TBF)" || label == "MS(TBF) ") << label;
    const double unit = label == "MS(TBF) " ? 1000 : 1;
    const std::string file = "times" + std::to_string(options) + ".csv";
    host.answerFileDialog(file);
    host.scriptDialog(Script("STATSBOX", {Click(kStatsToClipboard), Click(kStatsOpenNewFile)}));
    host.scriptDialog(Script("COMMENTBOX", {Type(kCommentEdit, "t"), "OK"}));
    DoMenuCommand(p(), window, kCmdStatistics);
    const std::vector<std::string> lines = CrLfLines(clipboard() + "\r\n");
    ASSERT_GE(lines.size(), 17u);
    ASSERT_EQ(lines[15].rfind("START POINT TBF\t", 0), 0u) << lines[15];
    ASSERT_EQ(lines[16].rfind("END POINT TBF\t", 0), 0u) << lines[16];
    EXPECT_NEAR(std::stod(lines[15].substr(16)) / unit, 10.0, 1e-9) << lines[15];
    EXPECT_NEAR(std::stod(lines[16].substr(14)) / unit, 30.0, 1e-9) << lines[16];
    const std::vector<std::string> rows = CrLfLines(ReadFile(file));
    ASSERT_EQ(rows.size(), 2u);
    const auto fields = [&] {
      std::vector<std::string> out;
      std::size_t at = 0;
      for (std::size_t end; (end = rows[1].find(',', at)) != std::string::npos; at = end + 1) out.push_back(rows[1].substr(at, end - at));
      return out;
    }();
    ASSERT_GE(fields.size(), 17u) << rows[1];
    EXPECT_NEAR(std::stod(fields[15]) / unit, 10.0, 1e-9) << rows[1];
    EXPECT_NEAR(std::stod(fields[16]) / unit, 30.0, 1e-9) << rows[1];
  }
}

// The statistics file's dialog: its hint about all channels is shown only while no channel is
// selected, and its Help button asks for topic 1201 + 3.
TEST_F(Statistics, TheFileDialogsHintFollowsTheSelectionAndHelpShowsItsTopic) {
  start();
  const struct {
    int slot;
    const char* hint;
  } cases[] = {
      {-1, "With no channel selected, write statistics for all channels to a file."},
      {1, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.slot);
    p().selectedSlot = c.slot;
    std::string hint;
    host.answerFileDialogWith([&](const ui::FileDialogRequest& r) {
      hint = ui::GetWindowText(ui::GetDlgItem(r.hookDialog, kStatisticsHint));
      ui::FileDialogHelpPressed(r.fileDialog);
      return ui::FileDialogResult{false, "", 1};
    });
    ui::ClearRecordedHelpRequests();
    EXPECT_EQ(OpenStatisticsFile(p(), window), 1) << "cancelled";
    EXPECT_EQ(hint, c.hint);
    bool topic = false;
    for (const ui::HelpRecord& r : ui::RecordedHelpRequests()) topic = topic || r.data == 1204;
    EXPECT_TRUE(topic);
  }
}

TEST_F(Statistics, NothingIsComputedWithoutTheTimeMarkerOrAStatisticsFile) {
  start();
  DoMenuCommand(p(), window, kCmdTimeMarker);  // the marker off
  ASSERT_FALSE(p().timeMarkerOn);
  DoMenuCommand(p(), window, kCmdStatistics);
  EXPECT_TRUE(host.dialogs().empty());
  // Without a selected channel the file is asked for first; Cancel ends the run.
  DoMenuCommand(p(), window, kCmdTimeMarker);
  p().selectedSlot = -1;
  host.answerFileDialog("");
  DoMenuCommand(p(), window, kCmdStatistics);
  EXPECT_EQ(host.fileDialogs().size(), 1u);
  EXPECT_TRUE(host.dialogs().empty()) << "no comment asked";
}

}  // namespace
}  // namespace kx::pb::test
