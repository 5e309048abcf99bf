// The time axis of every Save As road that writes one, against the source's own: a range at the
// file's start, middle and end, compressed with and without all values, visible channels only, a
// source whose stamped marks move its clock (a pause in the recording). Each copy is read by an
// independent reader and by the playback program's file layer; the time of a copied scan must be
// the source's time of the scan it was taken from (to the whole second the header keeps), and
// the samples must be the source's.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <filesystem>

#include "acquisition/tests/support/data_file_reader.h"
#include "playback/export/convert_driver.h"
#include "playback/export/export_writers.h"
#include "playback/export/tests/support/export_test_support.h"
#include "playback/file/data_file_open.h"
#include "playback/file/older_header_import.h"
#include "playback/file/time_positions.h"

namespace kx::pb::test {
namespace {

constexpr std::uint32_t kStart = 1600000000;
constexpr double kInterval = 0.004;  // 250 scans a second
constexpr unsigned kChannels = 3, kScans = 400;

// Marks: scan 100 stamped 7 s (the recording paused for 6.6 s before it), scan 250 without a
// stamp, scan 300 stamped 9 s with the comment "late".
Fixture PausedSource() {
  Fixture f;
  f.channels = kChannels;
  f.sampleInterval = kInterval;
  f.startTime = kStart;
  f.samples = RampSamples(kChannels, kScans);
  f.annotations = {"a", "b", "c"};  // block of 6 bytes
  f.entries = {100, 7, -250, 300, 9, static_cast<std::int32_t>(0x80000000u + 6)};
  f.pool = std::string("late\0", 5);
  return f;
}

// The source's calendar time of a scan, in seconds, from its stamped marks (written out here).
double SourceTime(double scan) {
  if (scan >= 300) return kStart + 9 + (scan - 300) * kInterval;
  if (scan >= 100) return kStart + 7 + (scan - 100) * kInterval;
  return kStart + scan * kInterval;
}

struct RangeCase {
  const char* what;
  char format;
  unsigned first, last;
  std::int32_t compression;
  bool allValues;
  std::vector<unsigned> slots;  // visible channels only when not empty (9: an empty strip)
};

const RangeCase kRanges[] = {
    {"whole file", kFormatBinaryWithHeader, 0, kScans - 1, 1, false, {}},
    {"start", kFormatBinaryWithHeader, 0, 60, 1, false, {}},
    {"middle across the pause", kFormatBinaryWithHeader, 50, 149, 1, false, {}},
    {"end", kFormatBinaryWithHeader, 150, kScans - 1, 1, false, {}},
    {"compressed", kFormatBinaryWithHeader, 90, 320, 3, false, {}},
    {"compressed, all values", kFormatBinaryWithHeader, 90, 320, 3, true, {}},
    {"compressed to the end", kFormatBinaryWithHeader, 230, kScans - 1, 7, false, {}},
    {"visible channels", kFormatBinaryWithHeader, 90, 320, 1, false, {2, 9, 0}},
    {"visible channels compressed", kFormatBinaryWithHeader, 40, 380, 4, false, {1}},
    {"visible channels, one shown twice", kFormatBinaryWithHeader, 0, 120, 2, false, {2, 2, 0}},
    {"CALC", kFormatCalc, 230, kScans - 1, 4, false, {}},
    {"CALC visible channels", kFormatCalc, 0, 199, 1, false, {0, 2}},
};

// The channels a case writes: all, or the strips' (an empty strip skipped).
std::vector<unsigned> OutputChannels(const RangeCase& c) {
  std::vector<unsigned> channels;
  for (unsigned ch : c.slots.empty() ? std::vector<unsigned>{0, 1, 2} : c.slots)
    if (ch < kChannels) channels.push_back(ch);
  return channels;
}

// A sheet's date and time cells (local time) as calendar seconds.
std::int64_t SheetSeconds(const std::string& date, const std::string& time) {
  std::tm tm{};
  strptime((date + " " + time).c_str(), "%m-%d-%y %H:%M:%S", &tm);
  tm.tm_isdst = -1;
  return static_cast<std::int64_t>(std::mktime(&tm));
}

ExportJob RangeJob(const RangeCase& c, const std::string& out) {
  ExportJob job = JobFor(c.format, kChannels, c.last, c.first, out);  // the marker before the cursor
  job.compression = c.compression;
  job.outputAllValues = c.allValues;
  job.visibleChannelsOnly = !c.slots.empty();
  job.slotChannels = c.slots;
  return job;
}

TEST_F(ExportTest, ARangeCopyTellsTheTimeOfEveryScanAsTheSourceDoes) {
  WriteFixture("run.KVR", PausedSource());
  const std::vector<std::int16_t> source = RampSamples(kChannels, kScans);
  for (const RangeCase& c : kRanges) {
    SCOPED_TRACE(c.what);
    const unsigned first = static_cast<unsigned>(ColumnStart(c.first, c.compression));
    OpenFileState file;
    OpenForExport(file, "run.KVR");
    ASSERT_EQ(ConvertDataFile(file, RangeJob(c, "copy.KVR")), 0) << LastBox();
    CloseFileLayer(file);
    const std::int32_t K = c.allValues ? 1 : c.compression;
    const unsigned columns = (c.last - first) / K + 1;
    const std::vector<ExpectedMark> marks = {{100, 7, nullptr}, {250, -1, nullptr}, {300, 9, "late"}};
    const std::vector<unsigned> starts = CopyRowStarts(first, columns, static_cast<unsigned>(K), marks);
    const unsigned rows = static_cast<unsigned>(starts.size());
    const unsigned end = first + columns * K;
    const std::vector<unsigned> channels = OutputChannels(c);

    const acq::test::ReadDataFile copy = acq::test::ReadDataFileAt("copy.KVR");
    ASSERT_TRUE(copy.sound()) << ::testing::PrintToString(copy.problems);
    ASSERT_EQ(copy.channels, channels.size());
    ASSERT_EQ(copy.scans.size(), rows);
    EXPECT_DOUBLE_EQ(copy.sampleInterval, kInterval * K);
    EXPECT_EQ(copy.startTime, static_cast<std::uint32_t>(std::floor(SourceTime(first))));
    EXPECT_EQ(copy.stopTime, static_cast<std::uint32_t>(std::floor(SourceTime(end))));
    // Every row's time is its first scan's (to the whole second the header keeps; a row after a
    // stamp is exact).
    for (unsigned j = 0; j < rows; ++j) {
      const double t = CopyTime(copy, j);
      ASSERT_GT(t, SourceTime(starts[j]) - 1.0) << "scan " << j;
      ASSERT_LE(t, SourceTime(starts[j]) + 1e-6) << "scan " << j;
      if (K != 1) continue;
      for (unsigned k = 0; k < channels.size(); ++k)
        ASSERT_EQ(copy.scans[j][k] & ~3, source[(first + j) * kChannels + channels[k]] & ~3) << j;
    }
    // Every source mark inside the range, at its column, stamped ones keeping their second.
    ExpectRangeMarks(copy, marks, first, columns, static_cast<unsigned>(K), kStart);

    // The playback program's reader gives the same axis.
    OpenFileState reopened;
    ASSERT_EQ(OpenFileLayer(reopened, "copy.KVR"), 0) << LastBox();
    EXPECT_EQ(reopened.totalScans(), rows);
    EXPECT_DOUBLE_EQ(reopened.sampleInterval(), kInterval * K);
    TimePositions positions(reopened);
    for (unsigned j : {0u, rows / 2, rows - 1}) {
      const double seconds = static_cast<double>(EditionSampleTime(reopened, positions, std::int64_t{j} * reopened.N)) /
                             4294967296.0;
      EXPECT_GT(seconds, SourceTime(starts[j]) - 1.0) << "scan " << j;
      EXPECT_LE(seconds, SourceTime(starts[j]) + 1e-6) << "scan " << j;
    }
    CloseFileLayer(reopened);
  }
}

// A compressed copy of a slow recording with stamped marks inside display columns (K = 50 at 10
// scans a second; a mark 37 scans into its column, after a pause, and one 1 scan before the end
// of its column): read by the playback program's reader, every row's time is its first scan's
// time in the source, each mark keeps its second and lies on the row its scan starts, and the
// rows hold the scans in order (each row's mark flags where the source's are); the progress
// display counts the rows written, the split ones included.
TEST_F(ExportTest, ACompressedCopyTimesEveryRowByItsFirstScanAcrossStampedMarks) {
  constexpr double kSlow = 0.1;
  constexpr unsigned kSlowScans = 1000, K = 50;
  // Scan 437 stamped 120 s (a pause of 76.3 s before it), 649 without a stamp, 899 stamped 168 s.
  const auto sourceTime = [](double scan) {
    if (scan >= 899) return kStart + 168 + (scan - 899) * kSlow;
    if (scan >= 437) return kStart + 120 + (scan - 437) * kSlow;
    return kStart + scan * kSlow;
  };
  Fixture f;
  f.channels = 2;
  f.sampleInterval = kSlow;
  f.startTime = kStart;
  f.samples = RampSamples(2, kSlowScans);
  f.annotations = {"a", "b"};
  for (unsigned scan : {437u, 649u, 899u}) f.samples[scan * 2] = static_cast<std::int16_t>((f.samples[scan * 2] & ~3) | 2);
  f.entries = {437, 120, -649, 899, 168};
  WriteFixture("run.KVR", f);
  const std::vector<ExpectedMark> marks = {{437, 120, nullptr}, {649, -1, nullptr}, {899, 168, nullptr}};
  // Ranges to the end of the data and one that ends a column after the stamp at 899.
  const std::pair<unsigned, unsigned> ranges[] = {{0, kSlowScans - 1}, {400, kSlowScans - 1}, {430, kSlowScans - 1}, {0, 949}};
  for (const auto& [firstScan, lastScan] : ranges) {
    SCOPED_TRACE(::testing::Message() << firstScan << "-" << lastScan);
    OpenFileState file;
    OpenForExport(file, "run.KVR");
    ExportJob job = JobFor(kFormatBinaryWithHeader, 2, firstScan, lastScan, "copy.KVR");
    job.compression = K;
    std::vector<std::uint64_t> announced;  // the row counts the progress display was given
    job.progress = [&announced](std::uint64_t, std::uint64_t rows) { announced.push_back(rows); };
    ASSERT_EQ(ConvertDataFile(file, job), 0) << LastBox();
    CloseFileLayer(file);
    const unsigned first = static_cast<unsigned>(ColumnStart(firstScan, K));
    const unsigned columns = (lastScan - first) / K + 1;
    const std::vector<unsigned> starts = CopyRowStarts(first, columns, K, marks);
    ASSERT_FALSE(announced.empty());
    EXPECT_EQ(announced.back(), starts.size()) << "the progress display counts the rows the copy holds";

    // The times first: the reader's time of each row against its first scan's in the source.
    OpenFileState reopened;
    ASSERT_EQ(OpenFileLayer(reopened, "copy.KVR"), 0) << LastBox();
    TimePositions positions(reopened);
    for (std::size_t j = 0; j < std::min<std::size_t>(starts.size(), reopened.totalScans()); ++j) {
      // Seconds after the source's start time.
      const double got =
          static_cast<double>(EditionSampleTime(reopened, positions, static_cast<std::int64_t>(j) * 2)) / 4294967296.0 - kStart;
      const double want = sourceTime(starts[j]) - kStart;
      EXPECT_GT(got, want - 1.0) << "row " << j << " from scan " << starts[j];
      EXPECT_LE(got, want + 1e-6) << "row " << j << " from scan " << starts[j];
    }
    EXPECT_EQ(reopened.totalScans(), starts.size());
    CloseFileLayer(reopened);

    const acq::test::ReadDataFile copy = acq::test::ReadDataFileAt("copy.KVR");
    ASSERT_TRUE(copy.sound()) << ::testing::PrintToString(copy.problems);
    ASSERT_EQ(copy.scans.size(), starts.size());
    // The copy ends where the range's last column ends (the data's end at most), however its
    // rows were cut.
    EXPECT_EQ(copy.stopTime, static_cast<std::uint32_t>(std::floor(sourceTime(first + columns * K))));
    ExpectRangeMarks(copy, marks, first, columns, K, kStart);
    for (std::size_t j = 0; j < starts.size(); ++j) {
      const bool flagged = starts[j] == 437 || starts[j] == 899 || (starts[j] <= 649 && 649 < starts[j] + K);
      EXPECT_EQ((copy.scans[j][0] & 2) != 0, flagged) << "row " << j << " from scan " << starts[j];
    }
  }
}

// A Record that stored nothing before its Stop leaves two start entries on one scan; the samples
// from there on were stored after the later one. A copy and a sheet beginning on that scan, or
// next to it, tell the times of the source's scans. (The next Record's entry, at scan 300, is
// read into the mark window too, as on any longer recording.)
TEST_F(ExportTest, ACopyAndASheetFromTheScanOfTwoStartEntriesTakeTheLaterOnesTime) {
  Fixture source = PausedSource();
  source.entries = {0, 0, 200, 10, 200, 14, 300, 20};
  source.pool.clear();
  WriteFixture("run.KVR", source);
  const auto sourceTime = [](unsigned scan) {
    if (scan >= 300) return kStart + 20 + (scan - 300) * kInterval;
    return scan >= 200 ? kStart + 14 + (scan - 200) * kInterval : kStart + scan * kInterval;
  };
  for (const unsigned first : {199u, 200u, 201u}) {
    SCOPED_TRACE(first);
    OpenFileState file;
    OpenForExport(file, "run.KVR");
    ExportJob copyJob = JobFor(kFormatBinaryWithHeader, kChannels, kScans - 1, first, "copy.KVR");
    ASSERT_EQ(ConvertDataFile(file, copyJob), 0) << LastBox();
    ExportJob sheet = JobFor(kFormatSpreadsheet, kChannels, first, first + 2, "out.CSV");
    sheet.sheetOptions = kSheetDateTime;
    ASSERT_EQ(WriteConvertedData(file, sheet), 0) << LastBox();
    CloseFileLayer(file);

    const acq::test::ReadDataFile copy = acq::test::ReadDataFileAt("copy.KVR");
    ASSERT_TRUE(copy.sound()) << ::testing::PrintToString(copy.problems);
    EXPECT_EQ(copy.startTime, static_cast<std::uint32_t>(std::floor(sourceTime(first))));
    for (unsigned j : {0u, 1u, 2u, 100u}) {
      EXPECT_GE(CopyTime(copy, j), std::floor(sourceTime(first + j))) << j;
      EXPECT_LE(CopyTime(copy, j), sourceTime(first + j)) << j;
    }
    const std::vector<std::string> lines = CrLfLines(ReadAll("out.CSV"));
    ASSERT_EQ(lines.size(), 3u);
    for (unsigned j = 0; j < 3; ++j) {
      const std::vector<std::string> cells = Cells(lines[j], ',');
      ASSERT_EQ(cells.size(), kChannels + 2) << lines[j];
      EXPECT_EQ(SheetSeconds(cells[kChannels], cells[kChannels + 1]), static_cast<std::int64_t>(std::floor(sourceTime(first + j))))
          << lines[j];
    }
  }
}

// The spreadsheet's lines against the source: each line's date and time is the real time of its
// first scan, each event mark lands on the line whose scans hold it with its number, stamp flag,
// time and comment, and the values are the stored samples through the calibration, for the
// ranges above and a range of one scan and of the last scan.
TEST_F(ExportTest, EverySpreadsheetLineTellsItsScansTimeMarkAndValues) {
  const Fixture source = PausedSource();
  WriteFixture("run.KVR", source);
  std::vector<RangeCase> ranges(std::begin(kRanges), std::end(kRanges));
  ranges.push_back({"one scan on a mark", kFormatSpreadsheet, 250, 250, 1, false, {}});
  ranges.push_back({"last scan", kFormatSpreadsheet, kScans - 1, kScans - 1, 1, false, {}});
  const struct {
    unsigned scan;
    bool stamped;
    double time;
    const char* comment;
  } marks[] = {{100, true, kStart + 7.0, nullptr}, {250, false, SourceTime(250), nullptr}, {300, true, kStart + 9.0, "late"}};
  const double slope = FixtureChannel{}.slope;
  for (const RangeCase& c : ranges) {
    SCOPED_TRACE(c.what);
    const unsigned first = static_cast<unsigned>(ColumnStart(c.first, c.compression));
    OpenFileState file;
    OpenForExport(file, "run.KVR");
    ExportJob job = RangeJob(c, "out.CSV");
    job.format = kFormatSpreadsheet;
    job.sheetOptions = kSheetDateTime;
    job.markChannel = 1;
    job.eventMarksShown = true;
    ASSERT_EQ(WriteConvertedData(file, job), 0) << LastBox();
    CloseFileLayer(file);
    const std::int32_t K = c.allValues ? 1 : c.compression;
    const unsigned rows = (c.last - first) / K + 1;
    const std::vector<unsigned> channels = OutputChannels(c);
    const std::size_t n = channels.size();
    const std::vector<std::string> lines = CrLfLines(ReadAll("out.CSV"));
    ASSERT_EQ(lines.size(), rows);
    for (unsigned j = 0; j < rows; ++j) {
      const unsigned scan = first + j * K;
      const std::vector<std::string> cells = Cells(lines[j], ',');
      ASSERT_GE(cells.size(), n + 5) << lines[j];
      for (std::size_t k = 0; k < n && K == 1; ++k) {
        const double stored = slope * (source.samples[scan * kChannels + channels[k]] >> 2);
        EXPECT_NEAR(std::atof(cells[k].c_str()), stored, 1e-4 * std::fabs(stored)) << lines[j];
      }
      const auto mark = std::find_if(std::begin(marks), std::end(marks),
                                     [&](const auto& m) { return m.scan >= scan && m.scan < scan + K; });
      if (mark == std::end(marks)) {
        EXPECT_EQ(cells[n + 1] + cells[n + 2], "00") << lines[j];
        EXPECT_EQ(SheetSeconds(cells[n + 3], cells[n + 4]), static_cast<std::int64_t>(std::floor(SourceTime(scan))))
            << lines[j];
        EXPECT_EQ(cells.size(), n + 5) << lines[j];
        continue;
      }
      EXPECT_EQ(cells[n + 1], std::to_string(mark - std::begin(marks) + 1)) << lines[j];
      EXPECT_EQ(cells[n + 2], mark->stamped ? "1" : "0") << lines[j];
      EXPECT_EQ(SheetSeconds(cells[n + 3], cells[n + 4]), static_cast<std::int64_t>(std::floor(mark->time))) << lines[j];
      const std::string comment = mark->comment ? std::string("\"") + mark->comment + "\"" : "";
      EXPECT_EQ(cells.size() > n + 5 ? cells[n + 5] : "", comment) << lines[j];
    }
  }
}

// A recording's sheet is the same while it is still being recorded (its marks and comments in the
// side files) as once it is finished (its trailer): each mark on its own line with its number,
// stamp, time and comment, every line's time that of its scans, over every range above.
TEST_F(ExportTest, AnUnfinishedRecordingsSheetTellsWhatTheFinishedFilesTells) {
  Fixture finished = PausedSource();
  Fixture unfinished = PausedSource();
  unfinished.unfinished = true;
  unfinished.sideFiles = true;
  unfinished.entries.clear();
  unfinished.pool.clear();
  unfinished.annotations.clear();
  unfinished.kve = {100, 7, -250, 300, 9, static_cast<std::int32_t>(0x80000000u + 3)};  // .KVN text 0
  unfinished.kvn = std::string("late\0", 5);
  unfinished.kvu = std::string("a\0b\0c\0", 6);
  WriteFixture("done.KVR", finished);
  WriteFixture("open.KVR", unfinished);
  for (const RangeCase& c : kRanges) {
    SCOPED_TRACE(c.what);
    const unsigned first = static_cast<unsigned>(ColumnStart(c.first, c.compression));
    std::string sheets[2];
    for (int i = 0; i < 2; ++i) {
      OpenFileState file;
      OpenForExport(file, i == 0 ? "done.KVR" : "open.KVR");
      ExportJob job = RangeJob(c, "out.CSV");
      job.format = kFormatSpreadsheet;
      job.sheetOptions = kSheetDateTime | kSheetRelativeTime | kSheetUnits;
      job.markChannel = 1;
      job.eventMarksShown = true;
      ASSERT_EQ(WriteConvertedData(file, job), 0) << LastBox();
      CloseFileLayer(file);
      sheets[i] = ReadAll("out.CSV");
    }
    const std::int32_t K = c.allValues ? 1 : c.compression;
    const unsigned end = first + ((c.last - first) / K + 1) * K;  // past the last row's scans
    EXPECT_EQ(sheets[0].find(",\"late\"") != std::string::npos, first <= 300 && 300 < end);
    EXPECT_EQ(sheets[1], sheets[0]);
  }
}

// The axis of the other exports: the one-file-per-channel header (points, rate, start time and
// time per point), the DADiSP interval, the spreadsheet's relative time column and the EASYEST
// time block, for the ranges above, at an ordinary rate and at fast rates whose scan time has many
// decimals, under every display time setting: in milliseconds only while the display shows them,
// in seconds beside minutes and seconds.
TEST_F(ExportTest, EveryExportsTimeAxisIsTheRangesOwn) {
  for (const double interval : {kInterval, 1 / 750000.0, 1 / 3000.0}) {
    Fixture source = PausedSource();
    source.sampleInterval = interval;
    WriteFixture("run.KVR", source);
    // The window's time decimals: 3 less the decimal exponent of the scan time.
    const int decimals = std::max(0, 3 - static_cast<int>(std::floor(std::log10(interval))));
    for (const RangeCase& c : kRanges) {
      for (const std::uint8_t options : {0x00, 0x04, 0x10, 0x14}) {
        const bool ms = options == 0x04;
        SCOPED_TRACE(testing::Message() << interval << " s, " << c.what << ", options " << int(options));
        const unsigned first = static_cast<unsigned>(ColumnStart(c.first, c.compression));
        const std::int32_t K = c.allValues ? 1 : c.compression;
        const unsigned rows = (c.last - first) / K + 1;
        const double unit = ms ? 1000.0 : 1.0;
        OpenFileState file;
        OpenForExport(file, "run.KVR");
        ExportJob job = RangeJob(c, "out.NCD");
        job.format = kFormatPerChannel;
        job.displayOptions = options;
        ASSERT_EQ(ConvertDataFile(file, job), 0) << LastBox();
        const unsigned firstChannel = c.slots.empty() ? 0 : c.slots[0];
        const std::string b = ReadAll(ChannelOutputName("out.NCD", firstChannel));
        ASSERT_GE(b.size(), 512u);
        EXPECT_EQ(At<float>(b, 0), static_cast<float>(rows));
        EXPECT_FLOAT_EQ(At<float>(b, 4), static_cast<float>(1 / (K * interval * unit)));
        EXPECT_FLOAT_EQ(At<float>(b, 8), static_cast<float>(first * interval * unit));
        EXPECT_FLOAT_EQ(At<float>(b, 12), static_cast<float>(K * interval * unit));
        EXPECT_EQ(std::string(b.data() + 448), ms ? "ms" : "Secs");
        EXPECT_EQ(b.size(), 512 + (4 * rows + 511) / 512 * 512);

        job = RangeJob(c, "out.DAT");
        job.format = kFormatDadisp;
        job.displayOptions = options;
        ASSERT_EQ(WriteConvertedData(file, job), 0) << LastBox();
        const std::string d = ReadAll("out.DAT");
        const std::size_t at = d.find("\r\nINTERVAL ");
        ASSERT_NE(at, std::string::npos) << d.substr(0, 60);
        const std::string text = d.substr(at + 11, d.find('\r', at + 2) - at - 11);
        EXPECT_NEAR(std::atof(text.c_str()) / (K * interval), 1.0, 1e-6) << "INTERVAL " << text;
        EXPECT_EQ(text.find_first_not_of("0123456789."), std::string::npos) << text;

        job = RangeJob(c, "out.CSV");
        job.format = kFormatSpreadsheet;
        job.displayOptions = options;
        job.sheetOptions = kSheetRelativeTime;
        job.timeDecimals = decimals;
        ASSERT_EQ(WriteConvertedData(file, job), 0) << LastBox();
        std::vector<std::string> lines = CrLfLines(ReadAll("out.CSV"));
        ASSERT_GE(lines.size(), rows);
        lines.erase(lines.begin(), lines.end() - rows);
        for (unsigned j : {0u, rows / 2, rows - 1})
          EXPECT_NEAR(std::atof(Cells(lines[j], ',')[0].c_str()), j * K * interval * unit,
                      0.51 * std::pow(10.0, -decimals) * unit) << j;

        job = RangeJob(c, "out.EAS");
        job.format = kFormatEasyest;
        job.dataType = kAsystReal;
        job.displayOptions = options;
        ASSERT_EQ(WriteConvertedData(file, job), 0) << LastBox();
        const std::string e = ReadAll("out.EAS");
        const std::size_t block = (4 * rows + 511) / 512 * 512;  // the first channel's data, then its times
        ASSERT_GE(e.size(), 1536 + 2 * block);
        for (unsigned j : {1u, rows / 2, rows - 1})
          EXPECT_FLOAT_EQ(At<float>(e, 1536 + block + 4 * j), static_cast<float>(j * K * interval * unit)) << j;
        CloseFileLayer(file);
      }
    }
  }
}

}  // namespace
}  // namespace kx::pb::test

namespace kx::pb::test {
namespace {

// The seconds of one scan of an older-layout file, from its first four bytes (written out here
// from the layout: channels in bits 0-4, the rate factor above them, bit 15 the divisor's bit 16;
// without a factor the rate word is a decade code of the samples per second).
double OlderScanSeconds(const std::string& b) {
  const unsigned w0 = At<std::uint16_t>(b, 0), w1 = At<std::uint16_t>(b, 2);
  const unsigned channels = w0 & 0x1F, factor = (w0 & 0x7FE0) >> 5;
  if (factor == 0) {
    double perSecond = w1 % 9 + 1;
    for (unsigned k = 0; k < std::min(w1, 34u) / 9; ++k) perSecond *= 10;
    return channels / perSecond;
  }
  return channels * double(factor) / (w1 + ((w0 & 0x8000) ? 65536.0 : 0.0));
}

// Copies of an older-layout file at odd rates, whose fraction must be reduced to fit the fields:
// a copy scan lasts the source's K scans, whatever channels it keeps. Neither file holds times:
// each is counted from the file's modification time; the source was written 30 days ago, and the
// copy's first and last scans lie where they lay in the source (to the second).
TEST_F(ExportTest, ACopyOfAnOlderFileLastsAsLongAsTheScansItWasTakenFrom) {
  const auto recorded = std::chrono::floor<std::chrono::seconds>(std::filesystem::file_time_type::clock::now()) -
                        std::chrono::hours(30 * 24);
  const std::vector<std::int16_t> samples = RampSamples(3, 300);
  const struct {
    std::uint16_t word0, word1;
  } sources[] = {
      {3, 34},               // decade code: 8000 samples a second
      {3, 13},               // decade code: 50 samples a second
      {3 | (7 << 5), 1000},  // a scan of 3 x 7 / 1000 s
      {3 | (100 << 5), 999},
      {3 | (1 << 5) | 0x8000, 34463},  // divisor 100000 (17 bits)
  };
  for (const auto& s : sources) {
    std::string bytes = OlderHeaderBytes(3, {}, samples);
    PutLe<std::uint16_t>(bytes, 0, s.word0);
    PutLe<std::uint16_t>(bytes, 2, s.word1);
    WriteBytes("OLD.DAT", bytes);
    std::filesystem::last_write_time("OLD.DAT", recorded);
    const double sourceScan = OlderScanSeconds(bytes);
    for (const RangeCase& c : kRanges) {
      if (c.format != kFormatBinaryWithHeader) continue;
      SCOPED_TRACE(testing::Message() << s.word0 << "/" << s.word1 << ": " << c.what);
      const unsigned last = std::min(c.last, 299u), first = static_cast<unsigned>(ColumnStart(std::min(c.first, last), c.compression));
      OpenFileState file;
      OpenForExport(file, "OLD.DAT");
      OlderRate rate;
      ASSERT_EQ(ImportOlderHeader(file, OlderHeaderDefaults{}, rate), 0);
      const std::size_t boxes = host.boxes().size();
      ExportJob job = JobFor(kFormatBinaryWithHeader, 3, last, first, "COPY.DAT");
      job.compression = c.compression;
      job.outputAllValues = c.allValues;
      job.visibleChannelsOnly = !c.slots.empty();
      job.slotChannels = c.slots;
      ASSERT_EQ(ConvertDataFile(file, job), 0) << LastBox();
      const bool approximated = host.boxes().size() != boxes;
      const double sourceInterval = file.sampleInterval();
      const double sourceStart = file.startTime();
      CloseFileLayer(file);
      const std::int32_t K = c.allValues ? 1 : c.compression;
      const unsigned rows = (last - first) / K + 1;
      std::vector<unsigned> channels;
      for (unsigned ch : c.slots.empty() ? std::vector<unsigned>{0, 1, 2} : c.slots)
        if (ch < 3) channels.push_back(ch);

      const std::string b = ReadAll("COPY.DAT");
      ASSERT_EQ(b.size(), 1156 + rows * channels.size() * 2);
      EXPECT_EQ(At<std::uint16_t>(b, 0) & 0x1F, channels.size());
      const double copyScan = OlderScanSeconds(b);
      if (approximated) {
        EXPECT_NEAR(copyScan / (K * sourceScan), 1.0, 0.01) << LastBox();
      } else {
        EXPECT_NEAR(copyScan, K * sourceScan, 1e-12 * copyScan) << At<std::uint16_t>(b, 0) << " " << At<std::uint16_t>(b, 2);
      }
      for (unsigned j : {0u, rows - 1}) {
        for (unsigned k = 0; k < channels.size() && K == 1; ++k)
          EXPECT_EQ(At<std::int16_t>(b, 1156 + 2 * (j * channels.size() + k)) & ~3,
                    samples[(first + j) * 3 + channels[k]] & ~3);
      }

      OpenFileState copy;
      ASSERT_EQ(OpenFileLayer(copy, "COPY.DAT"), 0) << LastBox();
      ASSERT_EQ(ImportOlderHeader(copy, OlderHeaderDefaults{}, rate), 0);
      EXPECT_FALSE(copy.newHeader);
      EXPECT_EQ(copy.N, channels.size());
      EXPECT_EQ(copy.totalScans(), rows);
      EXPECT_NEAR(copy.sampleInterval() / (K * sourceInterval), 1.0, approximated ? 0.01 : 1e-12);
      EXPECT_NEAR(copy.startTime(), sourceStart + first * sourceInterval, 1.0);
      EXPECT_NEAR(copy.field<std::uint32_t>(40), sourceStart + (first + rows * K) * sourceInterval, 1.0);
      CloseFileLayer(copy);
    }
  }
}

}  // namespace
}  // namespace kx::pb::test
