// The sequential ASCII and DADiSP exports against texts and bytes written out by hand.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <filesystem>

#include "platform/file.h"
#include "playback/export/convert_driver.h"
#include "playback/export/export_writers.h"
#include "playback/file/data_file_open.h"
#include "playback/export/tests/support/export_test_support.h"

namespace kx::pb::test {
namespace {

// Channels with slope 1 (values are the counts), so the texts can be written by hand.
std::vector<RecordPatch> UnitSlopes(unsigned channels) {
  std::vector<RecordPatch> p(channels);
  for (RecordPatch& r : p) r.slope = 1.0;
  return p;
}

TEST_F(ExportTest, AsciiOfOneScanOfThreeChannelsIsThirtySixCharacters) {
  Fixture f;
  f.channels = 3;
  f.samples = {4 * 12, 4 * -3 + 1, 0, 4 * 1, 4 * 2, 4 * 3};
  WritePatchedFixture("run.KVR", f, UnitSlopes(3));
  OpenFileState file;
  OpenForExport(file, "run.KVR");
  for (bool ctrlZ : {false, true}) {
    ExportJob job = JobFor(kFormatAscii, 3, 0, 0, "out.TXT");
    job.exportFlags = ctrlZ ? 1 : 0;
    ASSERT_EQ(WriteConvertedData(file, job), 0);
    const std::string expected = std::string(" 1.2000E+01,-3.0000E+00, 0.0000E+00,") + (ctrlZ ? "\x1A" : "");
    EXPECT_EQ(ReadAll("out.TXT"), expected);
  }
  ExportJob job = JobFor(kFormatAscii, 3, 1, 0, "two.TXT");  // the marker before the cursor
  job.exportFlags = 4;
  ASSERT_EQ(WriteConvertedData(file, job), 0);
  EXPECT_EQ(ReadAll("two.TXT"), " 1.2000e+01,-3.0000e+00, 0.0000e+00, 1.0000e+00, 2.0000e+00, 3.0000e+00,");
}

TEST_F(ExportTest, TheOutputNameIsUsedByteForByte) {
  OpenFileState file;
  OpenRamp(file, 1, 2);
  const std::string name = "Me\xdf \xc3\xbc \xe9.TXT";  // a Latin-1 byte among UTF-8 and blanks
  ASSERT_EQ(WriteConvertedData(file, JobFor(kFormatAscii, 1, 0, 1, name)), 0);
  ASSERT_TRUE(std::filesystem::exists(name));
  EXPECT_EQ(ReadAll(name).size(), 24u);
}

TEST_F(ExportTest, VisibleChannelsFollowTheStripsSkippingEmptyOnesAndRepeatingAChannelShownTwice) {
  Fixture f;
  f.channels = 3;
  f.samples = {4 * 1, 4 * 2, 4 * 3};
  WritePatchedFixture("run.KVR", f, UnitSlopes(3));
  OpenFileState file;
  OpenForExport(file, "run.KVR");
  ExportJob job = JobFor(kFormatAscii, 3, 0, 0, "out.TXT");
  job.visibleChannelsOnly = true;
  job.slotChannels = {2, 7, 0, 2};
  ASSERT_EQ(WriteConvertedData(file, job), 0);
  EXPECT_EQ(ReadAll("out.TXT"), " 3.0000E+00, 1.0000E+00, 3.0000E+00,");
}

TEST_F(ExportTest, CompressedRowsAreOneValuePerColumnUnlessAllValuesAreOutput) {
  Fixture f;
  f.channels = 1;
  for (int s = 0; s < 8; ++s) f.samples.push_back(static_cast<std::int16_t>(4 * (s + 1)));
  WritePatchedFixture("run.KVR", f, UnitSlopes(1));
  OpenFileState file;
  OpenForExport(file, "run.KVR");
  ExportJob job = JobFor(kFormatAscii, 1, 0, 7, "out.TXT");
  job.compression = 4;
  job.columnMethod = 2;  // MAX: twice the column's maximum, halved back by the count's scale
  ASSERT_EQ(WriteConvertedData(file, job), 0);
  EXPECT_EQ(ReadAll("out.TXT").size(), 2u * 12);
  job.outputAllValues = true;
  ASSERT_EQ(WriteConvertedData(file, job), 0);
  EXPECT_EQ(ReadAll("out.TXT").size(), 8u * 12);
}

TEST_F(ExportTest, DadispHeaderLinesEndInCrLfAndTheDataAreInterlacedFloats) {
  Fixture f;
  f.channels = 2;
  for (int s = 0; s < 50; ++s) {
    f.samples.push_back(static_cast<std::int16_t>(4 * s));
    f.samples.push_back(static_cast<std::int16_t>(-4 * s));
  }
  f.annotations = {"Left arm sensor 1", ""};
  std::vector<RecordPatch> records = UnitSlopes(2);
  records[1].tag = "deg C";
  records[1].intercept = 0.5;
  WritePatchedFixture("run.KVR", f, records);
  OpenFileState file;
  OpenForExport(file, "run.KVR");
  const struct {
    bool named;
    const char* header;
  } cases[] = {
      {false, "NUM_SIGS 2\r\nINTERVAL 0.100000\r\nHORZ_UNITS SEC\r\nVERT_UNITS Volt deg C\r\nCOMMENT hello\r\n"
              "STORAGE_MODE INTERLACED\r\nFILE_TYPE FLOAT\r\nDATA\r\n"},
      {true, "NUM_SIGS 2\r\nINTERVAL 0.100000\r\nHORZ_UNITS SEC\r\nVERT_UNITS Volt,deg\r\n"
             "SERIES_NAME: Left_arm_sensor\r\nSERIES_NAME: SERIES_2\r\nCOMMENT hello\r\n"
             "STORAGE_MODE INTERLACED\r\nFILE_TYPE FLOAT\r\nDATA\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.named);
    ExportJob job = JobFor(kFormatDadisp, 2, 0, 49, "out.DAT");
    job.sheetOptions = c.named ? kSheetAnnotation : 0;
    job.dadispComment = "COMMENT hello";
    ASSERT_EQ(WriteConvertedData(file, job), 0);
    const std::string bytes = ReadAll("out.DAT");
    const std::string header = c.header;
    ASSERT_EQ(bytes.substr(0, header.size()), header);
    ASSERT_EQ(bytes.size(), header.size() + 400);
    for (int s = 0; s < 50; ++s) {
      EXPECT_EQ(At<float>(bytes, header.size() + 8 * s), static_cast<float>(s));
      EXPECT_EQ(At<float>(bytes, header.size() + 8 * s + 4), static_cast<float>(-s + 0.5));
    }
  }
  // A file that keeps its annotations in the Windows set (header byte 27 = 3): the series name
  // is written in the OEM set as the other files' names are (0xC4 A-umlaut is OEM 0x8E).
  f.annotations = {"\xC4rm", ""};
  WritePatchedFixture("run.KVR", f, records);
  OpenFileState windowsText;
  OpenForExport(windowsText, "run.KVR");
  windowsText.image[27] = 3;
  ExportJob job = JobFor(kFormatDadisp, 2, 0, 49, "out.DAT");
  job.sheetOptions = kSheetAnnotation;
  ASSERT_EQ(WriteConvertedData(windowsText, job), 0);
  EXPECT_NE(ReadAll("out.DAT").find("SERIES_NAME: \x8Erm\r\n"), std::string::npos);
}

// A disk that fills half-way (the file-size limit of a child process): the message names the
// output and nothing of it stays behind, for every kind of writer.
TEST_F(ExportTest, AFailedWriteIsReportedAndLeavesNoPartialOutput) {
  // The child runs the test again up to its statement, so no thread of an earlier test is forked.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  Fixture f;
  f.channels = 2;
  f.samples = std::vector<std::int16_t>(2 * 40000, 4);
  WriteFixture("run.KVR", f);
  const char formats[] = {kFormatAscii, kFormatAsyst, kFormatDadisp, kFormatBinary, kFormatBinaryWithHeader,
                          kFormatPerChannel};
  // In the child: 0 when the export failed with the write message and left no output file.
  const auto exportOnAFillingDisk = [this](char format) {
    OpenFileState file;
    if (OpenFileLayer(file, "run.KVR") != 0) return 2;
    rlimit limit{};
    limit.rlim_cur = limit.rlim_max = 100000;
    ::setrlimit(RLIMIT_FSIZE, &limit);
    plat::TreatFileSizeLimitAsDiskFull();
    if (ConvertDataFile(file, JobFor(format, 2, 0, 39999, "out.DAT")) != 1) return 3;
    for (const char* name : {"out.DAT", "out.D01", "out.D02"})
      if (std::filesystem::exists(name)) return 4;
    return LastBox() == (format == kFormatPerChannel ? "Cannot write out.D02." : "Cannot write out.DAT.") ? 0 : 5;
  };
  for (char format : formats) {
    SCOPED_TRACE(format);
    EXPECT_EXIT(std::_Exit(exportOnAFillingDisk(format)), ::testing::ExitedWithCode(0), "");
  }
  OpenFileState file;
  OpenForExport(file, "run.KVR");
  EXPECT_EQ(WriteConvertedData(file, JobFor(kFormatAscii, 2, 0, 39999, "/dev/full")), 1);
  // A device named as the output is refused before it is opened, and never removed.
  EXPECT_EQ(LastBox(), "Cannot open /dev/full.");
  EXPECT_TRUE(std::filesystem::exists("/dev/full")) << "only plain files are removed";
  EXPECT_EQ(WriteConvertedData(file, JobFor('2', 2, 0, 0, "x")), 0) << "not a format of this writer";
}

}  // namespace
}  // namespace kx::pb::test

namespace kx::pb::test {
namespace {

// Strip 2 showing the inverse transform: with "Visible channels only" every format writes the
// transform as the strip's own column, its value at each scan converted with the transform's
// record (after the file's channels), and no-data outside the stretch it covers.
TEST_F(ExportTest, TheInverseTransformStrip2ShowsIsExportedAsItsColumn) {
  constexpr unsigned N = 2, kScans = 20, kPseudoId = 29 + 1;  // 29 records
  Fixture f;
  f.channels = N;
  for (unsigned s = 0; s < kScans; ++s) {
    f.samples.push_back(static_cast<std::int16_t>(4 * s));
    f.samples.push_back(static_cast<std::int16_t>(4 * (100 + s)));
  }
  WritePatchedFixture("run.KVR", f, UnitSlopes(N));
  // Ten points from scan 4, one per scan (a point stands for the N words of its scan).
  std::vector<std::int16_t> points;
  for (int i = 0; i < 10; ++i) points.push_back(static_cast<std::int16_t>(4 * 10 * i));
  const TransformSource transform{points.data(), 4 * N, 10 * N, N};
  // The transform's value at scan s as strip 2 shows it: no data (the lowest word) outside.
  const auto shown = [&](unsigned s) { return s >= 4 && s < 14 ? 0.5 * 10 * (s - 4) : 0.5 * (-32768 >> 2); };
  const unsigned first = 2, last = 15;

  OpenFileState file;
  OpenForExport(file, "run.KVR");
  // The transform's record after the file's channels, as showing the transform stores it.
  ChannelRecord inverse = file.record(1);
  inverse.calSlope = 0.5;
  std::memcpy(inverse.unitTag, "Inv\0\0", 6);
  std::memcpy(file.image.data() + DATA_FILE_HEADER_BYTES + CHANNEL_RECORD_BYTES * N, &inverse, CHANNEL_RECORD_BYTES);
  ExportJob job = JobFor(kFormatAscii, N, first, last, "out.TXT");
  job.visibleChannelsOnly = true;
  job.slotChannels = {1, kPseudoId};
  job.transform = transform;
  ASSERT_EQ(WriteConvertedData(file, job), 0) << LastBox();
  const std::string ascii = ReadAll("out.TXT");
  const std::vector<std::string> values = Cells(ascii, ',');
  ASSERT_EQ(values.size(), 2 * (last - first + 1) + 1) << ascii;
  for (unsigned s = first; s <= last; ++s) {
    EXPECT_DOUBLE_EQ(std::atof(values[2 * (s - first)].c_str()), 100.0 + s) << s;
    EXPECT_DOUBLE_EQ(std::atof(values[2 * (s - first) + 1].c_str()), shown(s)) << s;
  }

  // Compressed by 2: one value per column, the middle of the column's lowest and highest.
  job.compression = 2;
  ASSERT_EQ(WriteConvertedData(file, job), 0) << LastBox();
  const std::vector<std::string> columns = Cells(ReadAll("out.TXT"), ',');
  ASSERT_EQ(columns.size(), 2 * 7 + 1u);
  for (unsigned c = 0; c < 7; ++c) {
    const unsigned s = first + 2 * c;
    EXPECT_DOUBLE_EQ(std::atof(columns[2 * c + 1].c_str()), (shown(s) + shown(s + 1)) / 2) << s;
  }
  job.compression = 1;

  // The samples alone: the strip's channel, then the transform's word, scan by scan.
  job.format = kFormatBinary;
  job.outputPath = "out.BIN";
  ASSERT_EQ(ConvertDataFile(file, job), 0) << LastBox();
  const std::string words = ReadAll("out.BIN");
  ASSERT_EQ(words.size(), 2u * 2 * (last - first + 1));
  for (unsigned s = first; s <= last; ++s) {
    EXPECT_EQ(At<std::int16_t>(words, 4 * (s - first)) >> 2, static_cast<int>(100 + s)) << s;
    EXPECT_DOUBLE_EQ(0.5 * (At<std::int16_t>(words, 4 * (s - first) + 2) >> 2), shown(s)) << s;
  }

  // A data file of the range: two channels, the second with the transform's record, read back.
  job.format = kFormatBinaryWithHeader;
  job.outputPath = "copy.KVR";
  ASSERT_EQ(ConvertDataFile(file, job), 0) << LastBox();
  CloseFileLayer(file);
  OpenFileState copy;
  ASSERT_EQ(OpenFileLayer(copy, "copy.KVR"), 0) << LastBox();
  ASSERT_EQ(copy.N, 2u);
  ASSERT_EQ(copy.totalScans(), last - first + 1);
  EXPECT_DOUBLE_EQ(copy.record(1).calSlope, 0.5);
  EXPECT_EQ(std::string(copy.record(1).unitTag, 3), "Inv");
  CloseFileLayer(copy);
}

}  // namespace
}  // namespace kx::pb::test
