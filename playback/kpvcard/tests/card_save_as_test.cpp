// Save As in the memory-card edition's window: the range of a card recording is copied as an
// ordinary data file of the playback program (the event-marker word left out), which the
// standard edition opens.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <cstring>
#include <ctime>
#include <sstream>

#include "platform/file.h"
#include "playback/file/data_file_open.h"
#include "playback/file/sample_reader.h"
#include "playback/file/time_positions.h"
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

// Save As takes a card recording as the instrument has written it by the moment the export
// reads it: a ring written on round since it was read, one completed as a ring meanwhile, or a
// growing recording that began to wrap. Every row of every format carries the stored scan it
// names, in the order the scans were recorded, with the time the header then gives it, and the
// values its block holds by then; a hard copy carries the header as it stands.
TEST_F(CardSaveAs, AnExportTakesTheRecordingAsTheInstrumentHasWrittenItSince) {
  constexpr unsigned S = 400;
  constexpr std::uint32_t T = 1600000000;  // the fixture's start time
  struct Case {
    const char* what;
    CardRecording opened;
    std::uint8_t state;  // as the instrument has written it since
    std::uint32_t writePosition, start, stop;
    unsigned rewrittenFrom, rewritten;  // physical scans written anew, round the ring
    unsigned marker, cursor;            // the physical scans chosen in the view
    unsigned first, rows;               // the export: rows from physical scan `first` on, round the ring
    unsigned oldest;                    // the oldest stored scan by then, made at time T + oldestAt
    std::uint32_t oldestAt;
  };
  const std::vector<Case> cases = {
      {"written on round", {.state = 0x80, .writePosition = 100}, 0x80, 250, T + 150, 0, 100, 150, 300, 200, 300, 301,
       250, 0},
      {"completed as a ring", {.state = 0x80, .writePosition = 100}, 0xC0, 250, T, T + S, 100, 150, 300, 200, 300, 301,
       250, 0},
      {"began to wrap", {.state = 0x40, .dataBytes = 0u, .writePosition = 300}, 0x80, 50, T + S, 0, 300, 150, 280, 20,
       280, 141, 50, 50},
      // The whole ring from its oldest to its newest scan: one block read from the header on, the
      // ring's stored end inside it.
      {"completed as a ring, oldest to newest scan", {.state = 0x80, .writePosition = 100}, 0xC0, 250, T, T + S, 100,
       150, 250, 249, 250, 400, 250, 0},
  };
  const auto rewrittenWord = [](unsigned p, unsigned c) { return static_cast<std::int16_t>(4 * (p + 7 * c) - 8000); };
  const auto readAll = [](const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  const auto cell = [](double value) {
    char text[32];
    std::snprintf(text, sizeof text, "% 11.4E", value);
    return std::string(text);
  };
  const double slope = 20.0 / 32768.0;
  for (const Case& c : cases) {
    CardFixture later;
    later.channelNumbers = {1, 2, 3, 0x49};
    later.recordingState = c.state;
    later.dataBytes = S * kScanBytes;
    later.samples = CardSamples(kN, S);
    for (unsigned k = 0; k < c.rewritten; ++k)
      for (unsigned ch = 0; ch < kN; ++ch) {
        const unsigned p = (c.rewrittenFrom + k) % S;
        later.samples[kN * p + ch] = rewrittenWord(p, ch);
      }
    later.writePosition = c.writePosition;
    later.startTime = c.start;
    later.stopTime = c.stop;
    const auto physical = [&](unsigned row) { return (c.first + row) % S; };
    const auto timeOf = [&](unsigned p) { return T + c.oldestAt + (p + S - c.oldest) % S; };
    const auto word = [&](unsigned p, unsigned ch) { return later.samples[kN * p + ch]; };

    for (const char format : {'2', '5', ':', '6'}) {
      SCOPED_TRACE(std::string(c.what) + ", format " + format);
      Write(c.opened);
      WriteParameterFile();
      {
        std::fstream parameters("DIZERARO.BIN", std::ios::binary | std::ios::in | std::ios::out);
        parameters.seekp(935);
        parameters.put(static_cast<char>(format - '0'));
        parameters.seekp(950);
        parameters.put(static_cast<char>(0x20 ^ 3));  // the spreadsheet's Date and Time alone
      }
      Open();
      SetMarkerThenCursor(c.marker, c.cursor);
      ASSERT_EQ(CursorScan(p()), c.cursor);
      WriteCardFixture("CARD0001.KVD", later);  // what the instrument wrote meanwhile
      for (const char* name : {"RANGE.OUT", "RANGEx01.OUT", "RANGEx02.OUT", "RANGEx03.OUT"}) fs::remove(name);
      host.answerFileDialog(fs::absolute("RANGE.OUT").string());
      if (format == '5') host.scriptDialog(ui::test::Script("LOTUSBOX", {"OK"}));
      if (format == '6') host.scriptDialog(ui::test::Script("COMMENTBOX", {"OK"}));
      const std::size_t boxes = host.boxes().size();
      EXPECT_EQ(DoMenuCommand(p(), window, kCmdSaveAs), 0);
      EXPECT_EQ(host.boxes().size(), boxes) << LastBox();
      std::size_t wrong = 0;
      const auto check = [&](bool ok, unsigned row, const std::string& what) {
        if (!ok && ++wrong < 5) ADD_FAILURE() << "row " << row << " (stored scan " << physical(row) << "): " << what;
      };
      [&] {  // the output's checks (a failed assertion ends them, and the program is closed)
      if (format == '2') {
        OpenFileState copy;  // the playback program's own reading of the copy
        ASSERT_EQ(OpenFileLayer(copy, "RANGE.OUT"), 0) << LastBox();
        ASSERT_EQ(copy.totalScans(), c.rows);
        TimePositions positions(copy);
        SampleBlockBuffer buffer;
        for (unsigned row = 0; row < c.rows; ++row) {
          const unsigned at = physical(row);
          const auto time = static_cast<std::uint32_t>(positions.SampleToTime(3 * row) >> 32);
          check(time == timeOf(at), row, "time " + std::to_string(time) + ", made at " + std::to_string(timeOf(at)));
          for (unsigned ch = 0; ch < 3; ++ch)
            check(SampleWordAt(copy, buffer, 3 * row + ch) == word(at, ch), row, "channel " + std::to_string(ch));
        }
        CloseFileLayer(copy);
      } else if (format == '5') {
        std::vector<std::string> lines;
        std::stringstream text(readAll("RANGE.OUT"));
        for (std::string line; std::getline(text, line);) lines.push_back(line);
        ASSERT_EQ(lines.size(), c.rows);
        for (unsigned row = 0; row < c.rows; ++row) {
          const unsigned at = physical(row);
          std::string expected;
          for (unsigned ch = 0; ch < 3; ++ch) expected += cell(slope * (word(at, ch) >> 2)) + ",";
          const std::time_t made = timeOf(at);
          std::tm tm{};
          localtime_r(&made, &tm);
          char clock[32];
          std::strftime(clock, sizeof clock, "%m-%d-%y,%H:%M:%S\r", &tm);
          const std::string& line = lines[row];
          check(line.starts_with(expected), row, line + " does not start with " + expected);
          check(line.ends_with(clock), row, line + " does not end with the time made " + clock);
        }
      } else if (format == ':') {
        const std::string b = readAll("RANGEx01.OUT");
        ASSERT_GE(b.size(), 512u + 4 * c.rows);
        float points = 0, start = 0;
        std::memcpy(&points, b.data(), 4);
        std::memcpy(&start, b.data() + 8, 4);
        EXPECT_EQ(points, static_cast<float>(c.rows));
        // The first point's time after the start time the header gives by then.
        EXPECT_EQ(start, static_cast<float>(static_cast<std::int64_t>(timeOf(physical(0))) - c.start));
        for (unsigned row = 0; row < c.rows; ++row) {
          float value = 0;
          std::memcpy(&value, b.data() + 512 + 4 * row, 4);
          check(value == static_cast<float>(slope * (word(physical(row), 0) >> 2)), row, "value");
        }
      } else {
        const std::string b = readAll("RANGE.OUT");
        ASSERT_GE(b.size(), 160u + 110);
        const auto u32 = [&](std::size_t at) {
          std::uint32_t v = 0;
          std::memcpy(&v, b.data() + 160 + at, 4);
          return v;
        };
        EXPECT_EQ(u32(36), c.start);
        EXPECT_EQ(u32(56), c.writePosition);
        EXPECT_EQ(static_cast<std::uint8_t>(b[160 + 65]) & 0xC0, c.state);
      }
      }();
      EXPECT_EQ(wrong, 0u);
      Close();
    }
  }
}

// A ring whose header holds no length (a data-byte count of 0) reads to the end of the file:
// Save As exports every scan it shows, in recording order, and leaves the view as it was.
TEST_F(CardSaveAs, ARingWithoutALengthInItsHeaderIsExportedWhole) {
  for (const std::uint8_t ring : {std::uint8_t{0x80}, std::uint8_t{0xC0}}) {
    SCOPED_TRACE(ring == 0x80 ? "still wrapping" : "complete as a ring");
    Write({.state = ring, .dataBytes = 0u, .writePosition = 100});
    WriteParameterFile();
    {
      std::fstream parameters("DIZERARO.BIN", std::ios::binary | std::ios::in | std::ios::out);
      parameters.seekp(935);
      parameters.put('\x01');  // the sequential text: three values and a comma each per scan
    }
    Open();
    ASSERT_EQ(p().file.totalScans(), 400u);
    SetMarkerThenCursor(300, 50);
    fs::remove("WHOLE.TXT");
    host.answerFileDialog(fs::absolute("WHOLE.TXT").string());
    const std::size_t boxes = host.boxes().size();
    EXPECT_EQ(DoMenuCommand(p(), window, kCmdSaveAs), 0);
    EXPECT_EQ(host.boxes().size(), boxes) << LastBox();
    EXPECT_EQ(p().file.totalScans(), 400u);
    // 300..399 then 0..50 while it wraps; stored in file order the complete ring reads 50..300.
    const std::uintmax_t rows = ring == 0x80 ? 151 : 251;
    EXPECT_EQ(fs::exists("WHOLE.TXT") ? fs::file_size("WHOLE.TXT") : 0, rows * 3 * 12);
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
