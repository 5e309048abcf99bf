// Save As in the memory-card edition's window: the range of a card recording is copied as an
// ordinary data file of the playback program (the event-marker word left out), which the
// standard edition opens.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/file.h"
#include "playback/file/data_file_open.h"
#include "playback/kpvcard/tests/support/card_window_rig.h"
#include "playback/marks/readout_text.h"
#include "playback/window/file/save_prompts.h"
#include "playback/window/program/command_ids.h"
#include "playback/window/program/commands.h"
#include "playback/window/program/view_calls.h"
#include "ui/tests/support/dialog_script.h"

namespace kx::pb::card::test {
namespace {

namespace fs = std::filesystem;

class CardSaveAs : public CardWindowRig {};

TEST_F(CardSaveAs, ARangeOfACardRecordingBecomesAnOrdinaryDataFile) {
  CardRecording complete;
  complete.writePosition = 400;
  Write(complete);
  {
    std::fstream parameters("DIZERARO.BIN", std::ios::binary | std::ios::in | std::ios::out);
    parameters.seekp(935);
    parameters.put('\x02');  // "2": a data file of the range
  }
  Open();
  ASSERT_TRUE(p().fileOpen);
  p().file.view.markerSample = 0;
  GoToSyncPosition(p(), window, 10);
  ASSERT_EQ(CursorScan(p()), 10);
  host.answerFileDialog(fs::absolute("COPY.KVR").string());
  EXPECT_EQ(DoMenuCommand(p(), window, kCmdSaveAs), 0);
  EXPECT_TRUE(host.boxes().empty()) << LastBox();
  ASSERT_EQ(host.fileDialogs().size(), 1u);
  EXPECT_EQ(host.fileDialogs()[0].request.title, "Save As");

  OpenFileState copy;
  ASSERT_EQ(OpenFileLayer(copy, "COPY.KVR"), 0) << LastBox();
  EXPECT_TRUE(copy.newHeader);
  EXPECT_EQ(copy.N, kN - 1) << "the event-marker word is left out";
  EXPECT_EQ(copy.totalScans(), 11u) << "scans 0 to 10";
  CloseFileLayer(copy);
  EXPECT_EQ(p().file.accessMode, kModeSharedRead);
}

// Save As of a data-file copy ('2') reads a finished recording with writers kept out, so it is refused while another open still writes the file; a recording that is still
// being written (growing, or wrapping round its ring) is copied while its recorder writes on.
TEST_F(CardSaveAs, OnlyAFinishedRecordingKeepsItsWriterOut) {
  struct Case {
    const char* what;
    CardRecording recording;
    char format;
    bool written;
  };
  const std::vector<Case> cases = {
      {"complete, range copy", {.state = 0x00}, '2', false},
      {"wrapping round its ring, range copy", {.state = 0x80, .writePosition = 150}, '2', true},
      {"growing, range copy", {.state = 0x40, .dataBytes = 0, .writePosition = 300}, '2', true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Write(c.recording);
    {
      std::fstream parameters("DIZERARO.BIN", std::ios::binary | std::ios::in | std::ios::out);
      parameters.seekp(935);
      parameters.put(c.format);
    }
    Open();
    ASSERT_TRUE(p().fileOpen);
    // The recorder's handle: writing, others may read and write.
    plat::File writer = plat::File::Open(p().file.openRecord.fullPath, plat::FileAccess::ReadWrite,
                                         plat::FileShare::ReadWrite, plat::FileDisposition::OpenExisting);
    ASSERT_TRUE(writer);
    p().file.view.markerSample = 0;
    GoToSyncPosition(p(), window, 10);
    fs::remove("COPY.OUT");
    host.answerFileDialog(fs::absolute("COPY.OUT").string());
    const std::size_t boxes = host.boxes().size();
    DoMenuCommand(p(), window, kCmdSaveAs);
    EXPECT_EQ(fs::exists("COPY.OUT"), c.written);
    if (c.written) {
      EXPECT_EQ(host.boxes().size(), boxes) << LastBox();
    } else {
      EXPECT_EQ(LastBox(), "Another process has file " + p().file.openRecord.fullPath + " open for write.");
    }
    EXPECT_EQ(p().file.accessMode, kModeSharedRead);
    writer.close();
    Close();
  }
}

// A note of a card recording holds the cursor's time and the value of every channel shown: the
// event-marker word is no channel of the recording, and the comment line is as wide as the
// value line.
TEST_F(CardSaveAs, ANoteHoldsTheShownChannelsOfACardRecording) {
  CardRecording complete;
  complete.writePosition = 400;
  Write(complete);
  for (const bool ms : {false, true}) {
    SCOPED_TRACE(ms ? "milliseconds" : "seconds");
    WriteParameterFile(0x80, ms ? 0x04 : 0x00);
    Open();
    // The values at the cursor: with the data cursor off a note holds the strips' centre lines.
    if (!p().dataCursor) DoMenuCommand(p(), window, kCmdDataCursor);
    GoToSyncPosition(p(), window, 250);
    ASSERT_EQ(CursorScan(p()), 250);
    fs::remove("NOTES.TXT");
    host.answerFileDialog(fs::absolute("NOTES.TXT").string());
    host.scriptDialog(ui::test::Script("COMMENTBOX", {ui::test::Type(kCommentEdit, "valve"), "OK"}));
    DoMenuCommand(p(), window, kCmdCommentedNote);
    EXPECT_TRUE(host.boxes().empty()) << LastBox();
    std::ifstream in("NOTES.TXT", std::ios::binary);
    std::string comment, values;
    std::getline(in, comment);
    std::getline(in, values);
    std::vector<double> fields;
    std::stringstream line(values);
    for (std::string cell; std::getline(line, cell, ',');) fields.push_back(std::stod(cell));
    ASSERT_EQ(fields.size(), 2u + (kN - 1)) << values;
    EXPECT_DOUBLE_EQ(fields[0], 250.0 * (ms ? 1000 : 1)) << "scan 250 at one scan a second";
    for (unsigned c = 0; c + 1 < kN; ++c)
      EXPECT_NEAR(fields[2 + c], RawToEngineeringUnits(CardSample(kN, 250, c) >> 2, p().file.record(c)), 1e-3) << c;
    EXPECT_EQ(comment.size(), values.size() + 1) << "the closing quote one column after the line's end";
    Close();
  }
}

// Statistics of every channel (no strip selected) of a card recording: one row per channel the
// recording shows, none for the event-marker word.
TEST_F(CardSaveAs, StatisticsOfEveryChannelLeaveOutTheEventMarkerWord) {
  CardRecording complete;
  complete.writePosition = 400;
  Write(complete);
  Open();
  GoToSyncPosition(p(), window, 300);
  DoMenuCommand(p(), window, kCmdTimeMarker);
  ASSERT_TRUE(p().timeMarkerOn);
  GoToSyncPosition(p(), window, 100);
  p().selectedSlot = -1;
  host.answerFileDialog(fs::absolute("STATS.CSV").string());
  host.scriptDialog(ui::test::Script("COMMENTBOX", {ui::test::Type(kCommentEdit, "all"), "OK"}));
  DoMenuCommand(p(), window, kCmdStatistics);
  EXPECT_TRUE(host.boxes().empty()) << LastBox();
  std::ifstream in("STATS.CSV", std::ios::binary);
  std::vector<std::string> rows;
  for (std::string row; std::getline(in, row);) rows.push_back(row);
  ASSERT_FALSE(rows.empty());
  std::vector<std::string> channels;
  for (const std::string& row : rows)
    if (row.ends_with(",\"all\"\r")) channels.push_back(row.substr(0, row.find(',')));
  EXPECT_EQ(channels, (std::vector<std::string>{"1", "2", "3"})) << ::testing::PrintToString(rows);
}

}  // namespace
}  // namespace kx::pb::card::test
