// The conversion driver's own formats: "3" the samples alone, "2" a data file of the range that
// both an independent reader and the playback program's file layer accept, ":" one file of
// engineering values per channel with its 512-byte header and statistics, "6" the description of
// the range for a later print.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "acquisition/tests/support/data_file_reader.h"
#include "playback/export/convert_driver.h"
#include "playback/export/export_rows.h"
#include "playback/export/rate_fraction.h"
#include "playback/export/tests/support/export_test_support.h"
#include "playback/file/calibration_file_image.h"
#include "playback/file/data_file_open.h"

namespace kx::pb::test {
namespace {

constexpr std::int32_t kRefPool(std::uint32_t annotationBytes, std::uint32_t offset) {
  return static_cast<std::int32_t>(0x80000000u + annotationBytes + offset);
}

// Three channels of 100 scans; marks at 10 (stamped 1 s with "one") and 60 (unstamped).
Fixture ThreeChannels() {
  Fixture f;
  f.channels = 3;
  f.samples = RampSamples(3, 100);
  f.annotations = {"a", "b", "c"};  // block of 6 bytes
  f.entries = {10, 1, kRefPool(6, 0), -60};
  f.pool = std::string("one\0", 4);
  return f;
}

TEST_F(ExportTest, BinaryWithoutHeaderIsExactlyTheRangesSamples) {
  const Fixture f = ThreeChannels();
  WriteFixture("run.KVR", f);
  OpenFileState file;
  OpenForExport(file, "run.KVR");
  ASSERT_EQ(ConvertDataFile(file, JobFor(kFormatBinary, 3, 40, 20, "out.BIN")), 0);
  const std::string b = ReadAll("out.BIN");
  ASSERT_EQ(b.size(), 3u * 21 * 2);
  EXPECT_EQ(b, std::string(reinterpret_cast<const char*>(f.samples.data() + 20 * 3), b.size()));
  ASSERT_EQ(ConvertDataFile(file, JobFor(kFormatBinary, 3, 99, 99, "one.BIN")), 0);
  EXPECT_EQ(ReadAll("one.BIN").size(), 6u) << "cursor and marker on one scan give one scan";
  ASSERT_EQ(ConvertDataFile(file, JobFor(kFormatBinary, 3, 98, 500, "end.BIN")), 0);
  EXPECT_EQ(ReadAll("end.BIN").size(), 12u) << "a marker beyond the data ends the range at the last scan";
}

TEST_F(ExportTest, VisibleChannelsOnlyWritesTheStripsWithTheScanFlagOnTheFirstWord) {
  Fixture f;
  f.channels = 3;
  f.samples = {4 * 5 + 1, 4 * 6 + 1, 4 * 7 + 2, 4 * 8, 4 * 9, 4 * 10 + 2};
  WriteFixture("run.KVR", f);
  OpenFileState file;
  OpenForExport(file, "run.KVR");
  ExportJob job = JobFor(kFormatBinary, 3, 0, 1, "out.BIN");
  job.visibleChannelsOnly = true;
  job.slotChannels = {1, 9, 2};
  ASSERT_EQ(ConvertDataFile(file, job), 0);
  const std::string b = ReadAll("out.BIN");
  ASSERT_EQ(b.size(), 8u);
  // Scan 0: channel 1 (flags 01 lose bit 0, then the scan flag), channel 2; scan 1: channel 1
  // gets the scan flag, channel 2 keeps its flags 10.
  EXPECT_EQ(At<std::int16_t>(b, 0), 4 * 6 + 1);
  EXPECT_EQ(At<std::int16_t>(b, 2), 4 * 7 + 2);
  EXPECT_EQ(At<std::int16_t>(b, 4), 4 * 9 + 1);
  EXPECT_EQ(At<std::int16_t>(b, 6), 4 * 10 + 2);
}

TEST_F(ExportTest, BinaryWithHeaderIsADataFileOfTheRangeWithItsMarks) {
  WriteFixture("run.KVR", ThreeChannels());
  OpenFileState file;
  OpenForExport(file, "run.KVR");
  ASSERT_EQ(ConvertDataFile(file, JobFor(kFormatBinaryWithHeader, 3, 5, 69, "copy.KVR")), 0);
  const std::string bytes = ReadAll("copy.KVR");
  EXPECT_EQ(At<std::uint16_t>(bytes, 0), 3 | (1 << 5));
  EXPECT_EQ(At<std::uint16_t>(bytes, 2), 1);
  const acq::test::ReadDataFile copy = acq::test::ReadDataFileAt("copy.KVR");
  ASSERT_TRUE(copy.sound()) << ::testing::PrintToString(copy.problems);
  ASSERT_EQ(copy.scans.size(), 65u);
  const std::vector<std::int16_t> source = RampSamples(3, 100);
  for (unsigned s = 0; s < 65; ++s)
    for (unsigned c = 0; c < 3; ++c) ASSERT_EQ(copy.scans[s][c], source[(s + 5) * 3 + c]) << s;
  ASSERT_EQ(copy.marks.size(), 2u);
  EXPECT_EQ(copy.marks[0].scan, 5u);
  EXPECT_EQ(copy.marks[0].comment, "one");
  EXPECT_EQ(copy.marks[1].scan, 55u);
  EXPECT_EQ(copy.annotations, (std::vector<std::string>{"a", "b", "c"}));
  OpenFileState reopened;
  ASSERT_EQ(OpenFileLayer(reopened, "copy.KVR"), 0);
  EXPECT_EQ(reopened.totalScans(), 65u);
}

// "Visible channels only" writes a record, an annotation and samples for each slot that shows a
// channel, in slot order: an empty slot writes nothing, and the selected waveform is the output
// position of the selected slot's channel (255 when that slot is empty).
TEST_F(ExportTest, AVisibleChannelsCopyHoldsOneRecordAndAnnotationPerShownSlot) {
  WriteFixture("run.KVR", ThreeChannels());
  OpenFileState file;
  OpenForExport(file, "run.KVR");
  const struct {
    std::vector<unsigned> slots;  // 9: an empty slot
    int selected;
    unsigned selectedByte;
  } cases[] = {
      {{0, 9, 2, 1}, 3, 2},
      {{0, 9, 2, 1}, 1, 255},
      {{0, 2, 1, 9}, 3, 255},
      {{9, 2, 0, 1}, 2, 1},
  };
  const std::vector<std::int16_t> source = RampSamples(3, 100);
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.slots) + " selected " + std::to_string(c.selected));
    ExportJob job = JobFor(kFormatBinaryWithHeader, 3, 20, 39, "copy.KVR");
    job.visibleChannelsOnly = true;
    job.slotChannels = c.slots;
    job.selectedSlot = c.selected;
    ASSERT_EQ(ConvertDataFile(file, job), 0);
    std::vector<unsigned> shown;
    for (unsigned ch : c.slots)
      if (ch < 3) shown.push_back(ch);
    const acq::test::ReadDataFile copy = acq::test::ReadDataFileAt("copy.KVR");
    ASSERT_TRUE(copy.sound()) << ::testing::PrintToString(copy.problems);
    ASSERT_EQ(copy.channels, 3u);
    std::vector<unsigned> physical;
    std::vector<std::string> annotations;
    for (unsigned ch : shown) {
      physical.push_back(ch + 1);
      annotations.push_back(std::string(1, static_cast<char>('a' + ch)));
    }
    EXPECT_EQ(copy.physicalChannels, physical);
    EXPECT_EQ(copy.annotations, annotations);
    ASSERT_EQ(copy.scans.size(), 20u);
    for (unsigned k = 0; k < shown.size(); ++k)
      EXPECT_EQ(copy.scans[5][k] & ~3, source[25 * 3 + shown[k]] & ~3) << k;
    EXPECT_EQ(static_cast<unsigned char>(ReadAll("copy.KVR")[66]), c.selectedByte);
    OpenFileState reopened;
    ASSERT_EQ(OpenFileLayer(reopened, "copy.KVR"), 0) << LastBox();
    EXPECT_EQ(reopened.N, 3u);
    EXPECT_EQ(reopened.totalScans(), 20u);
    CloseFileLayer(reopened);
  }
}

// A copy made while a spectrum fills the lower pane does not keep the pane code (108 bits 0-5):
// the copy would open with a pane nobody had.
TEST_F(ExportTest, ACopyMadeWithASpectrumShownDropsThePaneCode) {
  std::string bytes = FixtureBytes(ThreeChannels());
  PutLe<std::uint16_t>(bytes, 108, 0x0305);
  WriteBytes("run.KVR", bytes);
  OpenFileState file;
  OpenForExport(file, "run.KVR");
  for (const bool spectrum : {false, true}) {
    SCOPED_TRACE(spectrum);
    ExportJob job = JobFor(kFormatBinaryWithHeader, 3, 0, 9, "copy.KVR");
    job.spectrumShown = spectrum;
    ASSERT_EQ(ConvertDataFile(file, job), 0);
    EXPECT_EQ(At<std::uint16_t>(ReadAll("copy.KVR"), 108), spectrum ? 0x0300 : 0x0305);
  }
}

TEST_F(ExportTest, OneFilePerChannelHoldsFloatValuesBehindA512ByteHeaderWithStatistics) {
  Fixture f;
  f.channels = 2;
  const std::int16_t counts0[] = {10, -20, 30, 5};
  for (std::int16_t v : counts0) {
    f.samples.push_back(static_cast<std::int16_t>(4 * v + 1));
    f.samples.push_back(static_cast<std::int16_t>(4 * (v * 2)));
  }
  WritePatchedFixture("run.KVR", f, {{0.5, 1.0, "mV"}, {-2.0, 0.0, "deg C"}});
  OpenFileState file;
  OpenForExport(file, "run.KVR");
  ASSERT_EQ(ConvertDataFile(file, JobFor(kFormatPerChannel, 2, 0, 3, "out.NCD")), 0);
  const struct {
    const char* name;
    double s, c;
    int k;  // counts are k x counts0
    const char* tag;
  } channels[] = {{"out.N01", 0.5, 1.0, 1, "mV"}, {"out.N02", -2.0, 0.0, 2, "deg C"}};
  for (const auto& ch : channels) {
    SCOPED_TRACE(ch.name);
    const std::string b = ReadAll(ch.name);
    ASSERT_EQ(b.size(), 1024u) << "512 header bytes, 4 floats padded to 512";
    std::vector<double> eu;
    for (int i = 0; i < 4; ++i) {
      eu.push_back(ch.s * counts0[i] * ch.k + ch.c);
      EXPECT_EQ(At<float>(b, 512 + 4 * i), static_cast<float>(eu.back()));
    }
    EXPECT_EQ(b.substr(528), std::string(496, '\0'));
    EXPECT_EQ(At<float>(b, 0), 4.0f);
    EXPECT_FLOAT_EQ(At<float>(b, 4), 10.0f);
    EXPECT_FLOAT_EQ(At<float>(b, 12), 0.1f);
    EXPECT_EQ(At<std::uint16_t>(b, 128), 1);
    EXPECT_EQ(At<std::uint16_t>(b, 130), 3);
    EXPECT_EQ(At<std::int16_t>(b, 134), -2);
    EXPECT_EQ(At<std::uint16_t>(b, 180), 1);
    EXPECT_EQ(std::string(b.data() + 260), "run.KVR");
    EXPECT_EQ(std::string(b.data() + 432), ch.tag);
    EXPECT_EQ(std::string(b.data() + 448), "Secs");
    double mean = 0, squares = 0;
    for (double v : eu) mean += v / 4, squares += v * v / 4;
    double var = 0;
    for (double v : eu) var += (v - mean) * (v - mean) / 3;
    EXPECT_FLOAT_EQ(At<float>(b, 16), static_cast<float>(mean));
    EXPECT_FLOAT_EQ(At<float>(b, 20), static_cast<float>(std::sqrt(var)));
    const double high = *std::max_element(eu.begin(), eu.end()), low = *std::min_element(eu.begin(), eu.end());
    EXPECT_EQ(At<float>(b, 32), static_cast<float>(high)) << "the larger engineering value, also for a negative slope";
    EXPECT_EQ(At<float>(b, 36), static_cast<float>(low));
    EXPECT_FLOAT_EQ(At<float>(b, 68), static_cast<float>(std::sqrt(squares)));
    const float highAt = static_cast<float>(std::find(eu.begin(), eu.end(), high) - eu.begin());
    const float lowAt = static_cast<float>(std::find(eu.begin(), eu.end(), low) - eu.begin());
    EXPECT_EQ(At<float>(b, 500), highAt);
    EXPECT_EQ(At<float>(b, 504), lowAt);
    EXPECT_EQ(At<float>(b, 508), std::fabs(high) >= std::fabs(low) ? highAt : lowAt);
  }
}

TEST(ChannelNames, TheChannelNumberReplacesTheExtension) {
  const struct {
    const char* path;
    unsigned channel;
    const char* name;
  } cases[] = {{"dir.x/run.LOG", 4, "dir.x/run.L05"}, {"run.LOG", 122, "run.123"}, {"run.LOG", 204, "run.205"},
               {"run.LOG", 9, "run.L10"},            {"dir.x/run", 0, "dir.x/run.C01"}};
  for (const auto& c : cases) EXPECT_EQ(ChannelOutputName(c.path, c.channel), c.name);
}

}  // namespace
}  // namespace kx::pb::test

namespace kx::pb::test {
namespace {

TEST_F(ExportTest, TheDeferredHardCopyHoldsTheCommentTheNameAndTheHeaderWithItsRecords) {
  WriteFixture("run.KVR", ThreeChannels());
  const std::string source = ReadAll("run.KVR");
  OpenFileState file;
  OpenForExport(file, "run.KVR");
  ExportJob job = JobFor(kFormatHardCopy, 3, 5, 69, "copy.HCU");
  job.hardCopyComment = "to print";
  ASSERT_EQ(ConvertDataFile(file, job), 0);
  const std::string b = ReadAll("copy.HCU");
  ASSERT_EQ(b.size(), 160u + 110 + 29 * 36);
  EXPECT_EQ(b.substr(0, 80), "to print" + std::string(72, '\0'));
  // The viewed file by its full path, which names it from any folder.
  std::string path = std::filesystem::absolute("run.KVR").lexically_normal().string().substr(0, 80);
  path.resize(80, '\0');
  EXPECT_EQ(b.substr(80, 80), path);
  EXPECT_EQ(b.substr(160, 8), source.substr(0, 8)) << "rate words, table offset, record size, header size";
  EXPECT_EQ(b.substr(160 + 110, 29 * 36), source.substr(110, 29 * 36));
}

// The deferred hard copy of an older-layout file describes the range (its byte offsets in the
// viewed file, whose samples a later print reads) at the source's own rate, with the display's
// scales, the source's input ranges and calibration, the comment and the file's name.
TEST_F(ExportTest, TheDeferredHardCopyOfAnOlderFileDescribesTheRangeAtTheSourcesRate) {
  const std::vector<std::int16_t> samples = RampSamples(3, 200);
  const struct {
    std::uint16_t sourceWord0, sourceWord1;
    std::int32_t compression;
    bool outputAllValues, unitsPerDivision;
    std::int64_t first, last;  // scans of the cursor and the time marker
  } cases[] = {
      {3, 100, 1, false, false, 10, 199},          // a decade code: 8000 samples per second
      {3 | (7 << 5), 100, 2, false, true, 150, 20},  // a rate factor, the marker before the cursor
      {3 | (2 << 5) | 0x8000, 5, 4, true, false, 0, 33},  // a 17-bit divisor, all values output
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.sourceWord0 << " at " << c.compression);
    std::string source = OlderHeaderBytes(3, {}, samples);
    PutLe<std::uint16_t>(source, 0, c.sourceWord0);
    PutLe<std::uint16_t>(source, 2, c.sourceWord1);
    PutLe<std::int16_t>(source, 1124 + 4, 2500);  // channel 2's input range
    WriteBytes("OLD.DAT", source);
    OpenFileState file;
    OpenForExport(file, "OLD.DAT");
    // Each channel's display scale and calibration, as opening the file in the window gives them.
    for (unsigned k = 0; k < 16; ++k) {
      ChannelRecord r = file.record(k);
      r.displayScale = static_cast<float>(k == 15 ? 200 : k % 2 ? -0.75 * (k + 1) : 1.5 * (k + 1));
      r.calSlope = 0.001 * (k + 1);
      r.calIntercept = -0.5 * k;
      std::memcpy(r.unitTag, "mV", 3);
      std::memcpy(file.image.data() + DATA_FILE_HEADER_BYTES + CHANNEL_RECORD_BYTES * k, &r, sizeof r);
    }
    const std::size_t boxes = host.boxes().size();
    ExportJob job = JobFor(kFormatHardCopy, 3, c.first, c.last, "COPY.HCU");
    job.compression = c.compression;
    job.outputAllValues = c.outputAllValues;
    job.hardCopyComment = "older run";
    job.statusTop = 301;
    job.screenFormat = 3;
    job.unitsPerDivision = c.unitsPerDivision;
    for (std::size_t k = 0; k < 16; ++k) {
      job.stripDivisions[k] = static_cast<std::int16_t>(k == 1 ? 0 : 100 + k);
      job.stripBaselines[k] = static_cast<std::int16_t>(-50 + 10 * static_cast<int>(k));
    }
    ASSERT_EQ(ConvertDataFile(file, job), 0) << LastBox();
    EXPECT_EQ(host.boxes().size(), boxes) << LastBox();
    const std::string b = ReadAll("COPY.HCU");
    ASSERT_EQ(b.size(), 615u);
    // The source's rate words: the copy's scans last what the source's did.
    EXPECT_EQ(b.substr(0, 4), source.substr(0, 4));
    const std::int32_t K = c.outputAllValues ? 1 : c.compression;
    EXPECT_EQ(At<std::int16_t>(b, 4), K);
    EXPECT_EQ(At<std::uint32_t>(b, 6), 1156u);
    // The range: the display columns from the cursor's to the marker's, in rows of K scans.
    const std::int64_t first = ColumnStart(std::min(c.first, c.last), c.compression);
    const std::int64_t last = std::min<std::int64_t>(ColumnEnd(std::max(c.first, c.last), c.compression), 199);
    const std::int64_t rows = (last - first) / K + 1;
    const std::uint32_t start = At<std::uint32_t>(b, 10), end = At<std::uint32_t>(b, 14);
    EXPECT_EQ(start, 1156u + 6 * first);
    EXPECT_EQ(end - start, 6u * rows * K) << "rows of K scans of 3 channels";
    EXPECT_EQ(source.substr(start, 6), std::string(reinterpret_cast<const char*>(samples.data() + 3 * first), 6))
        << "the range starts on the cursor's scan of the viewed file";
    EXPECT_EQ(At<std::int16_t>(b, 18), 4) << "screen format 3";
    EXPECT_EQ(At<std::int16_t>(b, 20), 300);
    for (unsigned k = 0; k < 16; ++k) {
      // 300 x 200 does not fit the word: the largest it holds, not a wrapped negative.
      EXPECT_EQ(At<std::int16_t>(b, 22 + 2 * k), k == 15 ? 32767 : std::lround(300 * (k % 2 ? -0.75 * (k + 1) : 1.5 * (k + 1)))) << k;
      const int divisions = job.stripDivisions[k];
      const int offset = job.stripBaselines[k] - (c.unitsPerDivision && divisions != 0 ? 16384 / divisions + 1 : 0);
      EXPECT_EQ(At<std::int16_t>(b, 54 + 2 * k), offset) << k;
    }
    EXPECT_EQ(b.substr(86, 32), source.substr(1124, 32)) << "the source's input ranges";
    const CalibrationFileImage calibration = CalibrationFileImage::FromBytes(reinterpret_cast<const std::uint8_t*>(b.data() + 118));
    for (unsigned k = 0; k < 16; ++k) {
      EXPECT_EQ(calibration.slopes[k], k < 3 ? 0.001 * (k + 1) : 0.0) << k;
      EXPECT_EQ(calibration.intercepts[k], k < 3 ? -0.5 * k : 0.0) << k;
      EXPECT_EQ(std::string(calibration.tags[k].data(), 2), k < 3 ? "mV" : std::string(2, '\0')) << k;
    }
    EXPECT_EQ(b.substr(454, 81), "older run" + std::string(72, '\0'));
    std::string path = std::filesystem::absolute("OLD.DAT").lexically_normal().string().substr(0, 80);
    path.resize(80, '\0');
    EXPECT_EQ(b.substr(535, 80), path);
    CloseFileLayer(file);
  }
}

}  // namespace
}  // namespace kx::pb::test

namespace kx::pb::test {
namespace {

TEST(RateFraction, FractionsThatFitStayAndOthersAreApproximated) {
  const struct {
    std::uint32_t divisor, factor;
    unsigned records;
    std::uint32_t divisorOut;
    std::int32_t result;
  } cases[] = {
      {300, 600, 29, 1, 2},            // reduced, exact
      {300, 1001, 30, 300, 1001},      // fits the wider factor field of a large file
      {7, 1000, 29, 0, -127},          // too slow to express
      {300, 1001, 29, 38, -127},       // factor above 127
      {200000, 1001, 29, 25375, -127}, // and a large divisor
      {200001, 100, 29, 130001, -65},  // divisor above 17 bits
      {1000, 3001, 29, 1, -3},         // 42/126 reduced to 1/3
      {1000, 3001, 30, 1, -3},         // the larger limit: 340/1020, reduced to 1/3 as well
      {400001, 1000, 29, 400, -1},     // divisor >= factor: 50800/127 reduced
      {200000, 1, 29, 0x3FFFF, -1},    // divisor above the limit and no factor left
      {500000, 7, 29, 71429, -1},      // factor 1, divisor round(500000 / 7)
      {300, 0, 29, 300, 0},            // no factor: nothing to reduce
  };
  for (const auto& c : cases) {
    std::uint32_t divisor = c.divisor;
    EXPECT_EQ(ReduceRateFraction(divisor, c.factor, c.records), c.result) << c.divisor << "/" << c.factor;
    EXPECT_EQ(divisor, c.divisorOut) << c.divisor << "/" << c.factor;
  }
}

// A scan of an older file lasts channels x factor / divisor seconds (factor: word 0 above the
// channel count; divisor: word 1); a file without a factor holds a decade code in word 1 (100
// counts as 34: 8000 samples per second).
TEST_F(ExportTest, ACopyOfAnOlderFileKeepsItsLayoutAndItsRate) {
  const std::vector<std::int16_t> samples = RampSamples(3, 200);
  const struct {
    std::uint16_t sourceWord0;
    std::int32_t compression;
    std::uint16_t word0, word1;
    const char* box;
  } cases[] = {
      {3, 1, 3, 100, ""},                         // the source's own rate words
      {3, 2, 3 | (1 << 5), 4000, ""},             // 3 / 8000 s a scan, twice: 3 x 1 / 4000
      {3 | (2 << 5), 2, 3 | (1 << 5), 25, ""},    // 3 x 2 / 100, twice: 3 x 1 / 25
      {3 | (3 << 5), 1001, 3 | (30 << 5), 1, "Compression degraded timing precision in output file."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.sourceWord0 << " at " << c.compression);
    std::string source = OlderHeaderBytes(3, {}, samples);
    source[0] = static_cast<char>(c.sourceWord0 & 0xFF);
    source[1] = static_cast<char>(c.sourceWord0 >> 8);
    WriteBytes("OLD.DAT", source);
    OpenFileState file;
    OpenForExport(file, "OLD.DAT");
    const std::size_t before = host.boxes().size();
    ExportJob job = JobFor(kFormatBinaryWithHeader, 3, 10, 199, "COPY.DAT");
    job.compression = c.compression;
    ASSERT_EQ(ConvertDataFile(file, job), 0);
    EXPECT_EQ(host.boxes().size() == before ? std::string() : LastBox(), c.box);
    const std::string b = ReadAll("COPY.DAT");
    EXPECT_EQ(At<std::uint16_t>(b, 0), c.word0);
    EXPECT_EQ(At<std::uint16_t>(b, 2), c.word1);
    EXPECT_EQ(b.substr(4, 1024), std::string(1024, '\0')) << "no mark offsets";
    EXPECT_EQ(b.substr(1028, 128), ReadAll(file.currentName()).substr(1028, 128))
        << "the source's gain texts and input ranges, its three channels in their order";
    const std::size_t rows = (199 - 10) / c.compression + 1;
    ASSERT_EQ(b.size(), 1156 + rows * 6);
    if (c.compression == 1) {
      EXPECT_EQ(b.substr(1156), std::string(reinterpret_cast<const char*>(samples.data() + 30), rows * 6));
    }
    OpenFileState copy;
    ASSERT_EQ(OpenFileLayer(copy, "COPY.DAT"), 0);
    EXPECT_FALSE(copy.newHeader);
    EXPECT_EQ(copy.totalScans(), rows);
    CloseFileLayer(copy);
    CloseFileLayer(file);
  }
  OpenFileState file;
  OpenForExport(file, "OLD.DAT");
  EXPECT_FALSE(std::filesystem::exists("COPY.CAL")) << "an unchanged calibration stays the file's";
  CalibrationState calibration;
  calibration.calibrationChanged = true;
  ExportJob job = JobFor(kFormatBinaryWithHeader, 3, 10, 199, "COPY.DAT");
  job.calibration = &calibration;
  ASSERT_EQ(ConvertDataFile(file, job), 0);
  EXPECT_EQ(ReadAll("COPY.CAL").size(), 336u) << "a changed calibration goes beside the copy";
}

// The rate statement of the export headers: an older file's as the reduced fraction of output
// channels x its rate over the exported column's scans x channels x its factor; a current file's
// as output channels / sample interval over the compression.
TEST_F(ExportTest, TheSampleRateTextOfAnOlderFileIsItsExactFraction) {
  const struct {
    std::uint16_t sourceWord0;
    unsigned outputChannels;
    std::int32_t compression;
    const char* text;
  } cases[] = {
      {3, 3, 1, "Samples per sec. = 8000/1"},           // decade code 34: 8000 per second
      {3, 2, 2, "Samples per sec. = 8000/3"},           // 2 x 8000 / (2 x 3)
      {3 | (2 << 5), 3, 1, "Samples per sec. = 50/1"},  // a scan of 3 x 2 / 100 s
      {3 | (7 << 5), 1, 1, "Samples per sec. = 100/21"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    std::string source = OlderHeaderBytes(3, {}, RampSamples(3, 20));
    source[0] = static_cast<char>(c.sourceWord0 & 0xFF);
    source[1] = static_cast<char>(c.sourceWord0 >> 8);
    WriteBytes("OLD.DAT", source);
    OpenFileState file;
    OpenForExport(file, "OLD.DAT");
    ExportJob job = JobFor(kFormatAsyst, 3, 0, 19, "OUT.DAT");
    job.compression = c.compression;
    EXPECT_EQ(FormatSampleRateText(file, job, c.outputChannels), c.text);
    CloseFileLayer(file);
  }
  OpenFileState current;
  OpenRamp(current, 2, 20);
  ExportJob job = JobFor(kFormatAsyst, 2, 0, 19, "OUT.DAT");
  job.compression = 4;
  char expected[64];
  std::snprintf(expected, sizeof expected, "Samples per sec. = %.9G/4", 2 / current.sampleInterval());
  EXPECT_EQ(FormatSampleRateText(current, job, 2), expected);
}

}  // namespace
}  // namespace kx::pb::test
