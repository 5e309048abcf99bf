// The statistics texts written out by hand: number forms, the list and clipboard lines, the
// statistics file's heading and rows in both layouts, and rows appended to the file.
#include "playback/measure/statistics_file.h"
#include "playback/measure/statistics_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <sys/resource.h>

#include "platform/file.h"
#include "playback/file/tests/support/failing_writes.h"
#include "playback/file/tests/support/playback_test_env.h"

namespace kx::pb::test {
namespace {

// Values 3 5 7 9 at 0.1 s of channel index 1.
StatisticsResult FourPoints() {
  StatisticsResult r;
  r.points = 4;
  r.mean = 6, r.minimum = 3, r.maximum = 9, r.rms = std::sqrt(41.0), r.sum = 24, r.sumOfSquares = 164, r.area = 2.4;
  r.variance = 20.0 / 3, r.deviation = std::sqrt(20.0 / 3), r.median = 6, r.skewness = 0, r.slope = 20;
  r.startTime = 0, r.endTime = 0.3;
  return r;
}

// One point of value -7 at scan 5 of 0.1 s: the empty fields.
StatisticsResult OnePoint() {
  StatisticsResult r;
  r.points = 1;
  r.mean = r.minimum = r.maximum = -7, r.median = -7;
  r.rms = 7, r.sum = -7, r.sumOfSquares = 49, r.area = -0.7;
  r.startTime = r.endTime = 0.5;
  return r;
}

StatisticsLabels Labels(unsigned channel, std::string unit) {
  StatisticsLabels l;
  l.channel = channel;
  l.unitTag = std::move(unit);
  l.fileName = "RUN.KVR";
  return l;
}

TEST(StatisticsText, StatValuesUseTwoExponentDigitsAndShowTinyValuesAsZero) {
  const struct {
    double value;
    bool lowerCase;
    const char* text;
  } cases[] = {{6, false, " 6.0000E+00"},         {-2.0 / 3, false, "-6.6667E-01"}, {1e-120, false, " 0.0000E+00"},
               {1.5e200, false, " 1.5000E+200"},  {164, true, " 1.6400e+02"},   {1e-99, false, " 1.0000E-99"}};
  for (const auto& c : cases) EXPECT_EQ(FormatStatValue(c.value, c.lowerCase), c.text) << c.value;
}

TEST(StatisticsText, ListShowsPositiveExponentsWithABlankAndTheClipboardWithSigns) {
  StatisticsLabels labels = Labels(1, "VOLTS   ");
  labels.outputFile = "C:\\DATA\\STATS.CSV";
  const std::vector<std::string> list = StatisticsListLines(FourPoints(), labels);
  const std::vector<std::string> expected{
      "UNITS\t\"VOLTS\"",         "CHANNEL #\t2",          "# OF POINTS\t4",          "MEAN\t 6.0000E 00",
      "STD DEVIATION\t 2.5820E 00", "MINIMUM\t 3.0000E 00",  "MEDIAN\t 6.0000E 00",     "MAXIMUM\t 9.0000E 00",
      "RMS\t 6.4031E 00",         "SUM\t 2.4000E 01",      "SUM OF SQUARES\t 1.6400E 02", "VARIANCE\t 6.6667E 00",
      "SKEWNESS\t 0.0000E 00",    "SLOPE\t 2.0000E 01",    "AREA\t 2.4000E 00",       "START POINT TBF\t0.000",
      "END POINT TBF\t0.300",     "FILE\tRUN.KVR",         "OUTPUT FILE\tSTATS.CSV"};
  EXPECT_EQ(list, expected);
  const std::string clip = StatisticsClipboardText(OnePoint(), Labels(0, "mV"));
  EXPECT_EQ(clip,
            "UNITS\t\"mV\"\r\nCHANNEL #\t1\r\n# OF POINTS\t1\r\nMEAN\t-7.0000E+00\r\nSTD DEVIATION\t           \r\n"
            "MINIMUM\t-7.0000E+00\r\nMEDIAN\t-7.0000E+00\r\nMAXIMUM\t-7.0000E+00\r\nRMS\t+7.0000E+00\r\n"
            "SUM\t-7.0000E+00\r\nSUM OF SQUARES\t+4.9000E+01\r\nVARIANCE\t           \r\nSKEWNESS\t           \r\n"
            "SLOPE\t           \r\nAREA\t-7.0000E-01\r\nSTART POINT TBF\t0.500\r\nEND POINT TBF\t0.500\r\nFILE\tRUN.KVR");
}

TEST(StatisticsText, RowsOfBothLayoutsForATwoChannelFile) {
  EXPECT_EQ(StatisticsRow(FourPoints(), Labels(1, "VOLTS "), "first", true, ','),
            "2,4,6.0000E+00,\"VOLTS\",2.5820E+00,3.0000E+00,6.0000E+00,9.0000E+00,6.4031E+00,2.4000E+01,"
            "1.6400E+02,6.6667E+00,0.0000E+00,2.0000E+01,2.4000E+00,0.000,0.300,\"RUN.KVR\",\"first\"\r\n");
  EXPECT_EQ(StatisticsRow(OnePoint(), Labels(0, "mV"), "", true, ','),
            "1,1,-7.0000E+00,\"mV\",,-7.0000E+00,-7.0000E+00,-7.0000E+00,7.0000E+00,-7.0000E+00,4.9000E+01,"
            ",,,-7.0000E-01,0.500,0.500,\"RUN.KVR\",\"\"\r\n");
  EXPECT_EQ(StatisticsRow(FourPoints(), Labels(1, "MILLIVOLT"), "c", false, ' '),
            "  2          4  6.0000E+00 \"MILLIV\"  2.5820E+00  3.0000E+00  6.0000E+00  9.0000E+00  6.4031E+00 "
            " 2.4000E+01  1.6400E+02  6.6667E+00  0.0000E+00  2.0000E+01  2.4000E+00 0.000 0.300 \"RUN.KVR\" \"c\"\r\n");
  EXPECT_EQ(StatisticsRow(OnePoint(), Labels(0, "mV"), "", false, '\t'),
            "  1\t         1\t-7.0000E+00\t\"mV\"\t           \t-7.0000E+00\t-7.0000E+00\t-7.0000E+00\t 7.0000E+00\t"
            "-7.0000E+00\t 4.9000E+01\t           \t           \t           \t-7.0000E-01\t0.500\t0.500\t\"RUN.KVR\"\t\"\"\r\n");
}

TEST(StatisticsText, HeadingsOfBothLayouts) {
  EXPECT_EQ(StatisticsHeading(true, ';'),
            "\"CH\";\"# POINTS\";\"MEAN\";\"UNIT\";\"STD DEV\";\"MINIMUM\";\"MEDIAN\";\"MAXIMUM\";\"RMS\";\"SUM\";"
            "\"SUM OF SQRS\";\"VARIANCE\";\"SKEWNESS\";\"SLOPE\";\"AREA\";\"START TBF\";\"END TBF\";\"FILE\";"
            "\"COMMENT\"\r\n");
  EXPECT_EQ(StatisticsHeading(false, ' '),
            "\"CH\"  \"# POINTS\"  \"MEAN\"   \"UNIT\"  \"STD DEV\"   \"MINIMUM\"    \"MEDIAN\"   \"MAXIMUM\"     \"RMS\" "
            "      \"SUM\"   \"SUM OF SQRS\" \"VARIANCE\"  \"SKEWNESS\"   \"SLOPE\"      \"AREA\"   \"START TBF\"  "
            "\"END TBF\"    \"FILE\"     \"COMMENT\"\r\n");
}

TEST(StatisticsText, CommentLimitsNeverGoNegative) {
  EXPECT_EQ(RowCommentLimit(std::string(200, 'x')), 53u);
  EXPECT_EQ(RowCommentLimit(std::string(300, 'x')), 0u);
  EXPECT_EQ(RunCommentLimit("RUN.KVR"), 75u);
  EXPECT_EQ(RunCommentLimit(std::string(90, 'n')), 0u);
}

std::string Contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class StatisticsFileTest : public PlaybackFileTest {};

TEST_F(StatisticsFileTest, RowsFollowTheHeadingAndLaterFilesAppendOrStartAgain) {
  StatisticsFile f;
  ASSERT_EQ(StartStatisticsFile(f, "S.CSV", true, ',', false), 0);
  ASSERT_EQ(AppendStatisticsRow(f, "row1\r\n"), 0);
  ASSERT_EQ(AppendStatisticsRow(f, "row2\r\n"), 0);
  const std::string heading = StatisticsHeading(true, ',');
  EXPECT_EQ(Contents("S.CSV"), heading + "row1\r\nrow2\r\n");
  // Kept: the next rows go at the end.
  ASSERT_EQ(StartStatisticsFile(f, "S.CSV", true, ',', false), 0);
  ASSERT_EQ(AppendStatisticsRow(f, "row3\r\n"), 0);
  EXPECT_EQ(Contents("S.CSV"), heading + "row1\r\nrow2\r\nrow3\r\n");
  // Overwritten: the heading again, in the text layout.
  ASSERT_EQ(StartStatisticsFile(f, "S.CSV", false, ' ', true), 0);
  ASSERT_EQ(AppendStatisticsRow(f, "row4\r\n"), 0);
  EXPECT_EQ(Contents("S.CSV"), StatisticsHeading(false, ' ') + "row4\r\n");
}

TEST_F(StatisticsFileTest, AFileThatCannotBeReopenedRefusesLaterRows) {
  StatisticsFile f;
  ASSERT_EQ(StartStatisticsFile(f, "S.TXT", false, ' ', false), 0);
  ASSERT_EQ(std::remove("S.TXT"), 0);
  EXPECT_EQ(AppendStatisticsRow(f, "row\r\n"), kStatsCannotReopen);
  EXPECT_FALSE(f.open);
  std::ofstream("S.TXT") << "x";
  EXPECT_EQ(AppendStatisticsRow(f, "row\r\n"), kStatsCannotReopen);
  EXPECT_EQ(Contents("S.TXT"), "x");
  EXPECT_EQ(StartStatisticsFile(f, "missing/S.TXT", true, ',', false), kStatsCannotWrite);
  EXPECT_FALSE(f.open);
}

// A new statistics file started over an earlier one on a disk that fills up at its Nth write or
// sync (N = 1, 2, ... until it gets through) is reported and leaves the earlier rows whole.
TEST_F(StatisticsFileTest, ANewFileOntoAFullDiskLeavesTheEarlierRowsWhole) {
  const std::string earlier = StatisticsHeading(true, ',') + "1,4,6.0000E+00\r\n";
  bool through = false;
  for (long n = 1; n < 20 && !through; ++n) {
    SCOPED_TRACE("write " + std::to_string(n));
    std::ofstream("S.CSV", std::ios::binary | std::ios::trunc) << earlier;
    StatisticsFile f;
    WriteFaults plan{n};
    int result = 0;
    {
      plat::ScopedSyscalls faults(FailingWrites(plan));
      result = StartStatisticsFile(f, "S.CSV", false, ' ', true);
    }
    through = plan.seen < n;
    EXPECT_EQ(result, through ? 0 : kStatsCannotWrite);
    EXPECT_EQ(f.open, through);
    EXPECT_EQ(Contents("S.CSV"), through ? StatisticsHeading(false, ' ') : earlier);
    EXPECT_FALSE(std::filesystem::exists("S.CSV.new"));
  }
  EXPECT_TRUE(through);
}

// A row that a full disk stops part-way is reported and leaves no part of itself in the file: the
// rows after the file is started again for appending follow the last whole row.
TEST_F(StatisticsFileTest, ARowCutShortByAFullDiskLeavesOnlyWholeRows) {
  const std::string heading = StatisticsHeading(true, ',');
  const std::string whole = "1,4,6.0000E+00\r\n";
  const std::string cut(200, '7');
  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  plat::TreatFileSizeLimitAsDiskFull();
  const auto diskFullAfter = [&](std::size_t bytes) {
    rlimit limited = saved;
    limited.rlim_cur = bytes;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
  };
  const auto diskFree = [&] { ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &saved), 0); };

  StatisticsFile f;
  ASSERT_EQ(StartStatisticsFile(f, "S.CSV", true, ',', false), 0);
  ASSERT_EQ(AppendStatisticsRow(f, whole), 0);
  diskFullAfter(heading.size() + whole.size() + 10);
  const int failed = AppendStatisticsRow(f, cut + "\r\n");
  diskFree();
  EXPECT_EQ(failed, kStatsCannotWrite);
  EXPECT_FALSE(f.open) << "later rows wait for the file to be started again";
  EXPECT_EQ(Contents("S.CSV"), heading + whole);
  ASSERT_EQ(StartStatisticsFile(f, "S.CSV", true, ',', false), 0);
  ASSERT_EQ(AppendStatisticsRow(f, whole), 0);
  EXPECT_EQ(Contents("S.CSV"), heading + whole + whole);

  // A heading the disk cut short leaves an empty file, not half a heading.
  diskFullAfter(heading.size() / 2);
  const int headingFailed = StartStatisticsFile(f, "T.CSV", true, ',', true);
  diskFree();
  EXPECT_EQ(headingFailed, kStatsCannotWrite);
  EXPECT_FALSE(f.open);
  EXPECT_EQ(Contents("T.CSV"), "");
}

// Two windows writing rows to one statistics file, each started on it while it held only the
// heading: every row of both stays, in the order written, each on its own line.
TEST_F(StatisticsFileTest, TwoWindowsAppendingToOneFileKeepEachOthersRows) {
  StatisticsFile a, b;
  ASSERT_EQ(StartStatisticsFile(a, "S.CSV", true, ',', true), 0);
  ASSERT_EQ(StartStatisticsFile(b, "S.CSV", true, ',', false), 0);
  ASSERT_EQ(AppendStatisticsRow(a, "a1\r\n"), 0);
  ASSERT_EQ(AppendStatisticsRow(b, "b1\r\n"), 0);
  ASSERT_EQ(AppendStatisticsRow(a, "a2\r\n"), 0);
  ASSERT_EQ(AppendStatisticsRow(b, "b2\r\n"), 0);
  EXPECT_EQ(Contents("S.CSV"), StatisticsHeading(true, ',') + "a1\r\nb1\r\na2\r\nb2\r\n");
}

// A file whose last row has no line end (a killed run, another program) keeps that text, and the
// rows appended to it start lines of their own.
TEST_F(StatisticsFileTest, RowsAppendedAfterARowWithoutItsEndStartLinesOfTheirOwn) {
  const struct {
    const char* found;
    const char* kept;
  } cases[] = {
      {"", ""},
      {"1,4,6.00", "1,4,6.00\r\n"},
      {"1,4,6.00\r", "1,4,6.00\r\n"},
      {"1,4,6.00\n", "1,4,6.00\n"},
      {"1,4,6.00\r\n", "1,4,6.00\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.found)));
    std::ofstream("S.CSV", std::ios::binary | std::ios::trunc) << c.found;
    StatisticsFile f;
    ASSERT_EQ(StartStatisticsFile(f, "S.CSV", true, ',', false), 0);
    ASSERT_EQ(AppendStatisticsRow(f, "row1\r\n"), 0);
    ASSERT_EQ(AppendStatisticsRow(f, "row2\r\n"), 0);
    EXPECT_EQ(Contents("S.CSV"), std::string(c.kept) + "row1\r\nrow2\r\n");
  }
}

}  // namespace
}  // namespace kx::pb::test
