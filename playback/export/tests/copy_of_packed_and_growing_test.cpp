// A copy of a range read back against the source as the viewer shows it, for the sources whose
// samples or marks are not simply stored scans and a trailer: a packed file (each channel at its
// own fraction of the rate, shown rebuilt to full rate), a recording still being written (marks
// in its side files; its last scan the last one written) and an unfinished packed file. Ranges
// of one scan, on the last scan, across the marks, and compressed. The copy must be an ordinary
// finished file whose every scan holds the samples the viewer showed for the scan it was taken
// from, at that scan's time (to the whole second the header keeps), with the range's marks; the
// samples without header and the per-channel values hold the same scans.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <random>

#include "acquisition/tests/support/data_file_reader.h"
#include "playback/export/convert_driver.h"
#include "playback/export/tests/support/export_test_support.h"
#include "playback/file/data_file_open.h"
#include "playback/file/growing_file.h"
#include "playback/file/sample_reader.h"
#include "playback/file/time_positions.h"

namespace kx::pb::test {
namespace {

constexpr std::uint32_t kStart = 1600000000;
constexpr double kInterval = 0.01;
constexpr unsigned kChannels = 3, kScans = 203;
const std::vector<unsigned> kDivisors = {1, 4, 3};

// Marks: scan 100 stamped 7 s (a pause of 6 s before it), scan 150 without a stamp, scan 180
// stamped 9 s with the comment "late".
double SourceTime(double scan) {
  if (scan >= 180) return kStart + 9 + (scan - 180) * kInterval;
  if (scan >= 100) return kStart + 7 + (scan - 100) * kInterval;
  return kStart + scan * kInterval;
}

const ExpectedMark kMarks[] = {{100, 7, nullptr}, {150, -1, nullptr}, {180, 9, "late"}};
// A recording still being written also has its start entry, a mark on scan 0 stamped 0.
const ExpectedMark kStartMark = {0, 0, nullptr};

enum class Source { packed, growing, growingPacked };

Fixture SourceFixture(Source source) {
  Fixture f;
  f.channels = kChannels;
  f.sampleInterval = kInterval;
  f.startTime = kStart;
  f.annotations = {"a", "b", "c"};  // block of 6 bytes
  if (source == Source::growing) {
    f.samples = RampSamples(kChannels, kScans);
  } else {
    f.packed = true;
    f.packedScans = kScans;
    std::mt19937 random(7);
    for (unsigned i = 0; i < kChannels; ++i) {
      f.channelRecords.push_back({20.0 / 32768.0, static_cast<std::uint8_t>(i + 1), static_cast<std::uint8_t>(kDivisors[i])});
      std::vector<std::int16_t> words;
      for (unsigned k = 0; k < (kScans + kDivisors[i] - 1) / kDivisors[i]; ++k)
        words.push_back(static_cast<std::int16_t>((static_cast<int>(random() % 16000) - 8000) * 4));
      f.packedWords.push_back(words);
    }
  }
  if (source == Source::packed) {
    f.entries = {100, 7, -150, 180, 9, static_cast<std::int32_t>(0x80000000u + 6)};
    f.pool = std::string("late\0", 5);
  } else {
    // A recording still being written: its start entry, then the marks in its side files.
    f.unfinished = true;
    f.sideFiles = true;
    f.kve = {0, 0, 100, 7, -150, 180, 9, static_cast<std::int32_t>(0x80000003u)};
    f.kvn = std::string("late\0", 5);
    f.kvu = std::string("a\0b\0c\0", 6);
  }
  return f;
}

struct RangeCase {
  const char* what;
  unsigned first;
  std::optional<unsigned> last;  // none: the last scan the viewer shows
  std::int32_t compression;
};

const RangeCase kRanges[] = {
    {"whole file", 0, std::nullopt, 1},
    {"across the marks", 90, 190, 1},
    {"one scan", 150, 150, 1},
    {"the last scan alone", 0, std::nullopt, 0},  // first = last (0 marks the case)
    {"to the last scan", 170, std::nullopt, 1},
    {"compressed to the last scan", 95, std::nullopt, 3},
};

TEST_F(ExportTest, ACopyOfAPackedOrGrowingSourceHoldsTheScansAndTimesTheViewerShows) {
  const struct {
    const char* what;
    Source source;
  } sources[] = {{"packed", Source::packed}, {"growing", Source::growing}, {"growing packed", Source::growingPacked}};
  for (const auto& s : sources) {
    for (const RangeCase& c : kRanges) {
      SCOPED_TRACE(std::string(s.what) + ", " + c.what);
      WriteFixture("run.KVR", SourceFixture(s.source));
      OpenFileState file;
      OpenForExport(file, "run.KVR");
      const unsigned total = static_cast<unsigned>(file.totalScans());
      ASSERT_GT(total, 190u);
      const unsigned last = c.last.value_or(total - 1);
      const std::int32_t K = std::max<std::int32_t>(1, c.compression);
      // From the display column that holds the marker (95 lies in 93-95 at K 3).
      const unsigned first = c.compression == 0 ? last : static_cast<unsigned>(ColumnStart(c.first, K));
      const unsigned columns = (last - first) / K + 1;
      std::vector<ExpectedMark> marks(std::begin(kMarks), std::end(kMarks));
      if (s.source != Source::packed) marks.insert(marks.begin(), kStartMark);
      const std::vector<unsigned> starts = CopyRowStarts(first, columns, static_cast<unsigned>(K), marks);
      const unsigned rows = static_cast<unsigned>(starts.size());
      // What the viewer shows of the source: every channel of every scan.
      std::vector<std::int16_t> shown;
      {
        SampleBlockBuffer buffer;
        for (std::int64_t i = 0; i < std::int64_t{total} * kChannels; ++i) shown.push_back(SampleWordAt(file, buffer, i));
      }
      ExportJob job = JobFor(kFormatBinaryWithHeader, kChannels, last, c.compression == 0 ? last : c.first, "copy.KVR");
      job.compression = K;
      ASSERT_EQ(ConvertDataFile(file, job), 0) << LastBox();
      if (K == 1) {
        // The samples alone, and one file of values per channel, hold the same scans.
        ASSERT_EQ(ConvertDataFile(file, JobFor(kFormatBinary, kChannels, last, first, "raw.DAT")), 0) << LastBox();
        const std::string raw = ReadAll("raw.DAT");
        ASSERT_EQ(raw.size(), 2u * kChannels * rows);
        for (unsigned i = 0; i < kChannels * rows; ++i)
          ASSERT_EQ(At<std::int16_t>(raw, 2 * i), shown[first * kChannels + i]) << "word " << i;
        ASSERT_EQ(ConvertDataFile(file, JobFor(kFormatPerChannel, kChannels, last, first, "out.NCD")), 0) << LastBox();
        for (unsigned k = 0; k < kChannels; ++k) {
          const std::string values = ReadAll("out.N0" + std::to_string(k + 1));
          ASSERT_GE(values.size(), 512u + 4 * rows) << k;
          for (unsigned j = 0; j < rows; ++j)
            ASSERT_EQ(At<float>(values, 512 + 4 * j), static_cast<float>((shown[(first + j) * kChannels + k] >> 2) * (20.0 / 32768.0)))
                << "channel " << k << " scan " << j;
        }
      }
      CloseFileLayer(file);

      const acq::test::ReadDataFile copy = acq::test::ReadDataFileAt("copy.KVR");
      ASSERT_TRUE(copy.sound()) << ::testing::PrintToString(copy.problems);
      ASSERT_EQ(copy.channels, kChannels);
      ASSERT_EQ(copy.scans.size(), rows);
      EXPECT_FALSE(copy.unfinished());
      EXPECT_EQ(At<std::uint16_t>(ReadAll("copy.KVR"), 100) & 0x4000, 0) << "an ordinary file";
      EXPECT_DOUBLE_EQ(copy.sampleInterval, kInterval * K);
      for (unsigned j = 0; j < rows; ++j) {
        const double t = CopyTime(copy, j);
        ASSERT_GT(t, SourceTime(starts[j]) - 1.0) << "scan " << j;
        ASSERT_LE(t, SourceTime(starts[j]) + 1e-6) << "scan " << j;
        if (K != 1) continue;
        for (unsigned k = 0; k < kChannels; ++k)
          ASSERT_EQ(copy.scans[j][k], shown[(first + j) * kChannels + k]) << "scan " << j << " channel " << k;
      }
      ExpectRangeMarks(copy, marks, first, columns, static_cast<unsigned>(K), kStart);

      // The playback program reads the copy as the same scans at the same times.
      OpenFileState reopened;
      ASSERT_EQ(OpenFileLayer(reopened, "copy.KVR"), 0) << LastBox();
      EXPECT_FALSE(reopened.isPacked());
      ASSERT_EQ(reopened.totalScans(), rows);
      TimePositions positions(reopened);
      SampleBlockBuffer buffer;
      for (unsigned j : {0u, rows / 2, rows - 1}) {
        const double seconds =
            static_cast<double>(EditionSampleTime(reopened, positions, std::int64_t{j} * kChannels)) / 4294967296.0;
        EXPECT_GT(seconds, SourceTime(starts[j]) - 1.0) << "scan " << j;
        EXPECT_LE(seconds, SourceTime(starts[j]) + 1e-6) << "scan " << j;
        for (unsigned k = 0; k < kChannels; ++k)
          EXPECT_EQ(SampleWordAt(reopened, buffer, std::int64_t{j} * kChannels + k), copy.scans[j][k]) << j;
      }
      CloseFileLayer(reopened);
    }
  }
}

// The recording grows after it was opened: more scans, and marks and a comment added to its side
// files. After the refresh a copy to the new last scan holds every scan and every mark written.
TEST_F(ExportTest, ACopyAfterTheRecordingGrewReachesItsNewLastScanAndMarks) {
  Fixture f = SourceFixture(Source::growing);
  const std::vector<std::int16_t> all = f.samples;
  f.samples.resize(150 * kChannels);
  f.kve = {0, 0, 100, 7};
  f.kvn.clear();
  WriteFixture("run.KVR", f);
  OpenFileState file;
  OpenForExport(file, "run.KVR");
  ASSERT_EQ(file.totalScans(), 150u);
  {
    // What the recorder writes meanwhile.
    std::ofstream data("run.KVR", std::ios::binary | std::ios::app);
    data.write(reinterpret_cast<const char*>(all.data() + 150 * kChannels), 2 * (all.size() - 150 * kChannels));
    const std::int32_t more[] = {-150, 180, 9, static_cast<std::int32_t>(0x80000003u)};
    std::ofstream("run.KVE", std::ios::binary | std::ios::app).write(reinterpret_cast<const char*>(more), sizeof more);
    std::ofstream("run.KVN", std::ios::binary | std::ios::app).write("late", 5);
  }
  EXPECT_EQ(RefreshGrowingFile(file), kRefreshGrew);
  ASSERT_EQ(file.totalScans(), kScans);
  ASSERT_EQ(ConvertDataFile(file, JobFor(kFormatBinaryWithHeader, kChannels, kScans - 1, 90, "copy.KVR")), 0) << LastBox();
  CloseFileLayer(file);

  const acq::test::ReadDataFile copy = acq::test::ReadDataFileAt("copy.KVR");
  ASSERT_TRUE(copy.sound()) << ::testing::PrintToString(copy.problems);
  ASSERT_EQ(copy.scans.size(), kScans - 90);
  for (unsigned j = 0; j < kScans - 90; ++j) {
    for (unsigned k = 0; k < kChannels; ++k) ASSERT_EQ(copy.scans[j][k], all[(90 + j) * kChannels + k]) << j;
    ASSERT_GT(CopyTime(copy, j), SourceTime(90 + j) - 1.0) << j;
    ASSERT_LE(CopyTime(copy, j), SourceTime(90 + j) + 1e-6) << j;
  }
  ASSERT_EQ(copy.marks.size(), 3u);
  EXPECT_EQ(copy.marks[0].scan, 10u);
  EXPECT_EQ(copy.marks[1].scan, 60u);
  EXPECT_EQ(copy.marks[2].scan, 90u);
  EXPECT_EQ(copy.marks[2].comment.value_or(""), "late");
}

}  // namespace
}  // namespace kx::pb::test
