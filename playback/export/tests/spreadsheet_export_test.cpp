// The spreadsheet export against lines written out by hand (times in UTC).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "playback/export/export_writers.h"
#include "playback/export/tests/support/export_test_support.h"
#include "playback/file/data_file_open.h"

namespace kx::pb::test {
namespace {

class SpreadsheetTest : public ExportTest {
 protected:
  void SetUp() override {
    ExportTest::SetUp();
    const char* tz = std::getenv("TZ");
    savedTz_ = tz ? tz : "";
    hadTz_ = tz != nullptr;
    ::setenv("TZ", "UTC0", 1);
    ::tzset();
  }
  void TearDown() override {
    if (hadTz_) ::setenv("TZ", savedTz_.c_str(), 1);
    else ::unsetenv("TZ");
    ::tzset();
    ExportTest::TearDown();
  }

  // Two channels with slope 1; channel 0 of scan s holds s, channel 1 holds -s; `flags` on
  // channel 1 of the scans given.
  void WriteTwoChannels(unsigned scans, const std::vector<std::pair<unsigned, int>>& flags = {}, Fixture f = {}) {
    f.channels = 2;
    for (unsigned s = 0; s < scans; ++s) {
      f.samples.push_back(static_cast<std::int16_t>(4 * s));
      f.samples.push_back(static_cast<std::int16_t>(-4 * static_cast<int>(s)));
    }
    for (const auto& [scan, bits] : flags) f.samples[2 * scan + 1] = static_cast<std::int16_t>(f.samples[2 * scan + 1] | bits);
    std::vector<RecordPatch> records(2);
    for (RecordPatch& r : records) r.slope = 1.0;
    records[1].tag = "degC  ";
    WritePatchedFixture("run.KVR", f, records);
  }
  // The lines of scans 0-4 with channel 1's marks and the event columns.
  std::vector<std::string> SheetOfMarkedScans(OpenFileState& file) {
    ExportJob job = JobFor(kFormatSpreadsheet, 2, 0, 4, "out.CSV");
    job.markChannel = 1;
    job.eventMarksShown = true;
    EXPECT_EQ(WriteConvertedData(file, job), 0) << LastBox();
    return CrLfLines(ReadAll("out.CSV"));
  }

 private:
  std::string savedTz_;
  bool hadTz_ = false;
};

TEST_F(SpreadsheetTest, WithEveryOptionClearTheFileHoldsOnlyValueLines) {
  WriteTwoChannels(3);
  OpenFileState file;
  OpenForExport(file, "run.KVR");
  ASSERT_EQ(WriteConvertedData(file, JobFor(kFormatSpreadsheet, 2, 0, 2, "out.CSV")), 0);
  EXPECT_EQ(ReadAll("out.CSV"),
            " 0.0000E+00, 0.0000E+00\r\n 1.0000E+00,-1.0000E+00\r\n 2.0000E+00,-2.0000E+00\r\n");
}

TEST_F(SpreadsheetTest, HeaderLinesAndDataLinesHaveTheSameCells) {
  Fixture f;
  f.annotations = {"left", "right"};
  WriteTwoChannels(2, {}, f);
  OpenFileState file;
  OpenForExport(file, "run.KVR");
  ExportJob job = JobFor(kFormatSpreadsheet, 2, 0, 1, "out.CSV");
  job.sheetOptions = kSheetSampleRate | kSheetComments | kSheetAnnotation | kSheetUnits | kSheetRelativeTime;
  BuildSpreadsheetTexts(job, "Samples per sec. = 20/1", "first", "second");
  ASSERT_EQ(WriteConvertedData(file, job), 0);
  const std::vector<std::string> lines = CrLfLines(ReadAll("out.CSV"));
  ASSERT_EQ(lines, (std::vector<std::string>{"\"Samples per sec. = 20/1\"", "\"first\"", "\"second\"",
                                             "\"Time\",\"left\",\"right\"", "\"sec\",\"Volt\",\"degC\"",
                                             "0.000, 0.0000E+00, 0.0000E+00", "0.100, 1.0000E+00,-1.0000E+00"}));
  for (std::size_t i = 4; i < lines.size(); ++i) EXPECT_EQ(Cells(lines[i], ',').size(), 3u) << lines[i];
}

TEST_F(SpreadsheetTest, ABlankDelimiterSeparatesTheDateAndTimeToo) {
  WriteTwoChannels(2);
  OpenFileState file;
  OpenForExport(file, "run.KVR");
  ExportJob job = JobFor(kFormatSpreadsheet, 2, 1, 1, "out.CSV");
  job.delimiterByte = 1;
  job.sheetOptions = kSheetDateTime | kSheetUnits;
  ASSERT_EQ(WriteConvertedData(file, job), 0);
  EXPECT_EQ(ReadAll("out.CSV"), "\"Volt\" \"degC\" \"Date\" \"Time\"\r\n 1.0000E+00 -1.0000E+00 09-13-20 12:26:40\r\n");
}

TEST_F(SpreadsheetTest, AFlaggedMarkChannelWordCarriesTheRowsTimeWithMicroseconds) {
  WriteTwoChannels(2, {{1, 3}});
  OpenFileState file;
  OpenForExport(file, "run.KVR");
  ExportJob job = JobFor(kFormatSpreadsheet, 2, 0, 1, "out.CSV");
  job.markChannel = 2;
  job.eventMarksShown = true;
  job.displayOptions = 0x80;
  ASSERT_EQ(WriteConvertedData(file, job), 0);
  EXPECT_EQ(CrLfLines(ReadAll("out.CSV")),
            (std::vector<std::string>{" 0.0000E+00, 0.0000E+00,0", " 1.0000E+00,-1.0000E+00,3,0,0,09-13-20,12:26:40.100000"}));
}

// With fractions of a second asked for, each line's clock time is its scan's time to the nearest
// microsecond, also where that time lies less than half a microsecond before a whole second.
TEST_F(SpreadsheetTest, EachLinesClockTimeIsItsScansTimeToTheNearestMicrosecond) {
  constexpr unsigned kRows = 6;
  for (const double interval : {0.1, 1.0 / 3, 2.5, 0.9999996, 2.9999998}) {
    SCOPED_TRACE(testing::Message() << "interval " << interval);
    Fixture f;
    f.sampleInterval = interval;
    WriteTwoChannels(kRows, {}, f);
    OpenFileState file;
    OpenForExport(file, "run.KVR");
    ExportJob job = JobFor(kFormatSpreadsheet, 2, 0, kRows - 1, "out.CSV");
    job.sheetOptions = kSheetDateTime;
    job.displayOptions = 0x80;
    ASSERT_EQ(WriteConvertedData(file, job), 0) << LastBox();
    CloseFileLayer(file);
    const std::vector<std::string> lines = CrLfLines(ReadAll("out.CSV"));
    ASSERT_EQ(lines.size(), kRows);
    for (unsigned k = 0; k < kRows; ++k) {
      const long long us = std::llround(k * interval * 1e6);
      const std::time_t seconds = static_cast<std::time_t>(f.startTime + us / 1000000);
      std::tm tm{};
      gmtime_r(&seconds, &tm);
      char date[16], time[32];
      std::snprintf(date, sizeof date, "%02d-%02d-%02d", tm.tm_mon + 1, tm.tm_mday, tm.tm_year % 100);
      std::snprintf(time, sizeof time, "%02d:%02d:%02d.%06lld", tm.tm_hour, tm.tm_min, tm.tm_sec, us % 1000000);
      const std::vector<std::string> cells = Cells(lines[k], ',');
      ASSERT_EQ(cells.size(), 4u) << lines[k];
      EXPECT_EQ(cells[2] + " " + cells[3], std::string(date) + " " + time) << "scan " << k;
    }
  }
}

TEST_F(SpreadsheetTest, TwoMarksInOneRowAreBothCountedAndTheStampedOneIsShown) {
  Fixture f;
  f.entries = {-12, 15, 3, static_cast<std::int32_t>(0x80000000u), -40};
  f.pool = std::string("one\0", 4);
  WriteTwoChannels(50, {}, f);
  OpenFileState file;
  OpenForExport(file, "run.KVR");
  ExportJob job = JobFor(kFormatSpreadsheet, 2, 0, 49, "out.CSV");
  job.compression = 10;
  job.markChannel = 1;
  job.eventMarksShown = true;
  job.sheetOptions = kSheetUnits;
  ASSERT_EQ(WriteConvertedData(file, job), 0);
  const std::vector<std::string> lines = CrLfLines(ReadAll("out.CSV"));
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[0], "\"Volt\",\"degC\",\"Ch 1 Marks\",\"Event\",\"Start\",\"Date\",\"Time\",\"Comment\"");
  const auto tail = [&](std::size_t line) {
    const std::vector<std::string> cells = Cells(lines[line], ',');
    return std::vector<std::string>(cells.begin() + 3, cells.end());
  };
  EXPECT_EQ(tail(1), std::vector<std::string>{});
  EXPECT_EQ(tail(2), (std::vector<std::string>{"2", "1", "09-13-20", "12:26:43", "\"one\""}));
  EXPECT_EQ(tail(3), std::vector<std::string>{});
  EXPECT_EQ(tail(5), (std::vector<std::string>{"3", "0", "09-13-20", "12:26:45"}))
      << "the next number skips one; scan 40 is 2.5 s after the stamped mark";

  ExportJob later = job;  // a range after the first marks keeps their numbers
  later.cursorSample = 2 * 30;
  ASSERT_EQ(WriteConvertedData(file, later), 0);
  const std::vector<std::string> again = CrLfLines(ReadAll("out.CSV"));
  ASSERT_EQ(again.size(), 3u);
  EXPECT_EQ(Cells(again[2], ',')[3], "3");
}

// A row holding two marks reports one of them (the last stamped one, else the last one) with
// that mark's own comment, never the other mark's; in a finished file and in a recording still
// being written (.KVE and .KVN).
TEST_F(SpreadsheetTest, ARowWithTwoMarksShowsTheReportedMarksOwnComment) {
  const auto ref = [](std::uint32_t k) { return static_cast<std::int32_t>(0x80000000u + k); };
  // Pool texts at 0 "a", 2 "d", 4 "e", 6 "h", 8 "i", 10 "j"; marks 1-10 two to a row of ten scans.
  const std::string pool("a\0d\0e\0h\0i\0j\0", 12);
  const auto entries = [&](std::uint32_t base) {
    return std::vector<std::int32_t>{-12, ref(base + 0), -15,          // A "a", B
                                     22,  1,             -25, ref(base + 2),  // C stamped, D "d"
                                     32,  2,             ref(base + 4), 35, 3,  // E stamped "e", F stamped
                                     -42, -45,           ref(base + 6),       // G, H "h"
                                     51,  4,             ref(base + 8), -55, ref(base + 10)};  // I stamped "i", J "j"
  };
  struct Expected {
    const char* number;
    const char* stamped;
    const char* comment;  // "" for none
  };
  const std::vector<Expected> rows = {{"2", "0", ""}, {"3", "1", ""}, {"6", "1", ""}, {"8", "0", "\"h\""},
                                      {"9", "1", "\"i\""}};
  for (const bool recording : {false, true}) {
    SCOPED_TRACE(recording ? "recording still being written" : "finished file");
    Fixture f;
    if (recording) {
      f.unfinished = true;
      f.sideFiles = true;
      f.kve = entries(3);
      f.kvn = pool;
    } else {
      f.entries = entries(0);
      f.pool = pool;
    }
    WriteTwoChannels(60, {}, f);
    OpenFileState file;
    OpenForExport(file, "run.KVR");
    ExportJob job = JobFor(kFormatSpreadsheet, 2, 0, 59, "out.CSV");
    job.compression = 10;
    job.markChannel = 1;
    job.eventMarksShown = true;
    ASSERT_EQ(WriteConvertedData(file, job), 0) << LastBox();
    const std::vector<std::string> lines = CrLfLines(ReadAll("out.CSV"));
    ASSERT_EQ(lines.size(), 6u);
    for (std::size_t r = 0; r < rows.size(); ++r) {
      const std::vector<std::string> cells = Cells(lines[r + 1], ',');
      ASSERT_GE(cells.size(), 7u) << lines[r + 1];
      EXPECT_EQ(cells[3], rows[r].number) << lines[r + 1];
      EXPECT_EQ(cells[4], rows[r].stamped) << lines[r + 1];
      EXPECT_EQ(cells.size() == 8 ? cells[7] : std::string(), rows[r].comment) << lines[r + 1];
    }
  }
}

// Texts kept in the OEM set (0xF8 degree, 0x8E A-umlaut, 0x81 u-umlaut) reach the spreadsheet in
// the Windows set (0xB0, 0xC4, 0xFC); annotations a file keeps in the Windows set stay as they are.
TEST_F(SpreadsheetTest, StoredTextsReachTheSheetInTheWindowsCharacterSet) {
  struct Case {
    std::uint8_t textKind;
    std::string annotationCell;
  };
  for (const Case& c : {Case{0, "\"\xC4rm\""}, Case{3, "\"\x8Erm\""}}) {
    Fixture f;
    f.annotations = {"\x8Erm", "leg"};
    f.pool = std::string("\x81" "ber\0", 5);
    f.entries = {1, 0, static_cast<std::int32_t>(0x80000000u + 8)};
    std::vector<RecordPatch> records(2);
    for (RecordPatch& r : records) r.slope = 1.0;
    records[1].tag = "\xF8" "C";
    f.channels = 2;
    f.samples.assign(6, 0);
    WritePatchedFixture("run.KVR", f, records);
    OpenFileState file;
    OpenForExport(file, "run.KVR");
    file.image[27] = c.textKind;
    ExportJob job = JobFor(kFormatSpreadsheet, 2, 0, 2, "out.CSV");
    job.markChannel = 1;
    job.eventMarksShown = true;
    job.sheetOptions = kSheetAnnotation | kSheetUnits;
    ASSERT_EQ(WriteConvertedData(file, job), 0);
    const std::vector<std::string> lines = CrLfLines(ReadAll("out.CSV"));
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(Cells(lines[0], ',')[0], c.annotationCell);
    EXPECT_EQ(Cells(lines[1], ',')[1], "\"\xB0" "C\"");
    EXPECT_EQ(Cells(lines[3], ',').back(), "\"\xFC" "ber\"") << lines[3];
  }
}

TEST_F(SpreadsheetTest, AnUnfinishedRecordingsPredefinedCommentIsWrittenOut) {
  Fixture f;
  f.unfinished = true;
  f.sideFiles = true;
  f.kve = {-2, static_cast<std::int32_t>(0x80000001u)};
  WriteTwoChannels(5, {}, f);
  OpenFileState file;
  OpenForExport(file, "run.KVR");
  ExportJob job = JobFor(kFormatSpreadsheet, 2, 0, 4, "out.CSV");
  job.markChannel = 1;
  job.eventMarksShown = true;
  ASSERT_EQ(WriteConvertedData(file, job), 0);
  const std::vector<std::string> lines = CrLfLines(ReadAll("out.CSV"));
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[2], " 2.0000E+00,-2.0000E+00,0,1,0,09-13-20,12:26:40,\"check begin\"");
  EXPECT_EQ(lines[3], " 3.0000E+00,-3.0000E+00,0");
}

// A comment whose text cannot be read (its reference points past the data file's comment pool,
// or a recording's .KVN side file is gone) is reported, and its cell is left out; the other
// marks keep their comments.
TEST_F(SpreadsheetTest, AnUnreadableCommentIsReportedAndItsCellLeftOut) {
  const struct {
    const char* what;
    bool unfinished;
    const char* comment;  // the readable comment of the mark at scan 1
    const char* message;  // the start of the box shown for the mark at scan 3
  } cases[] = {
      {"finished: past the trailer's comment pool", false, "ok", "DATA FILE BLOCK"},
      {"unfinished: the .KVN side file is gone", true, "check begin", "Cannot read"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Fixture f;
    if (c.unfinished) {
      f.unfinished = true;
      f.sideFiles = true;
      // A predefined text, then the first text of .KVN.
      f.kve = {-1, static_cast<std::int32_t>(0x80000001u), -3, static_cast<std::int32_t>(0x80000003u)};
      f.kvn = std::string("ok\0", 3);
    } else {
      f.entries = {-1, static_cast<std::int32_t>(0x80000000u), -3, static_cast<std::int32_t>(0x80000000u + 50)};
      f.pool = std::string("ok\0", 3);
    }
    WriteTwoChannels(5, {}, f);
    if (c.unfinished) std::remove("run.KVN");
    OpenFileState file;
    OpenForExport(file, "run.KVR");
    const std::size_t boxes = BoxTexts().size();
    const std::vector<std::string> lines = SheetOfMarkedScans(file);
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[1], std::string(" 1.0000E+00,-1.0000E+00,0,1,0,09-13-20,12:26:40,\"") + c.comment + "\"");
    EXPECT_EQ(lines[3], " 3.0000E+00,-3.0000E+00,0,2,0,09-13-20,12:26:40");
    ASSERT_EQ(BoxTexts().size(), boxes + 1) << testing::PrintToString(BoxTexts());
    EXPECT_EQ(LastBox().rfind(c.message, 0), 0u) << LastBox();
    if (c.unfinished) { EXPECT_NE(LastBox().find("run.KVN"), std::string::npos) << LastBox(); }
    CloseFileLayer(file);
  }
}

// A recording whose last commented mark waits for its text (the acquisition program asks for the
// mark before its comment dialog and was ended while the dialog was open): that mark's line has
// no comment cell, and nothing is reported, since nothing failed to read. The mark before it
// keeps its comment.
TEST_F(SpreadsheetTest, ACommentWhoseTextIsStillToComeLeavesItsCellOutWithoutAMessage) {
  Fixture f;
  f.unfinished = true;
  f.sideFiles = true;
  f.kve = {-1, static_cast<std::int32_t>(0x80000003u), -3, static_cast<std::int32_t>(0x80000003u + 3u)};
  f.kvn = std::string("ok\0", 3);
  WriteTwoChannels(5, {}, f);
  OpenFileState file;
  OpenForExport(file, "run.KVR");
  const std::size_t boxes = BoxTexts().size();
  const std::vector<std::string> lines = SheetOfMarkedScans(file);
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[1], " 1.0000E+00,-1.0000E+00,0,1,0,09-13-20,12:26:40,\"ok\"");
  EXPECT_EQ(lines[3], " 3.0000E+00,-3.0000E+00,0,2,0,09-13-20,12:26:40");
  EXPECT_EQ(BoxTexts().size(), boxes) << testing::PrintToString(BoxTexts());
  CloseFileLayer(file);
}

}  // namespace
}  // namespace kx::pb::test
