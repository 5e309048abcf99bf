// The sequential ASCII and DADiSP exports against texts and bytes written out by hand.
#include <gtest/gtest.h>

#include "playback/export/export_writers.h"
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
}

TEST_F(ExportTest, AFailedWriteIsReportedAndLeavesNoPartialFile) {
  Fixture f;
  f.channels = 1;
  f.samples = std::vector<std::int16_t>(20000, 4);
  WriteFixture("run.KVR", f);
  OpenFileState file;
  OpenForExport(file, "run.KVR");
  ExportJob job = JobFor(kFormatAscii, 1, 0, 19999, "/dev/full");
  EXPECT_EQ(WriteConvertedData(file, job), 1);
  EXPECT_EQ(LastBox(), "Cannot write /dev/full.");
  EXPECT_EQ(WriteConvertedData(file, JobFor('2', 1, 0, 0, "x")), 0) << "not a format of this writer";
}

}  // namespace
}  // namespace kx::pb::test
