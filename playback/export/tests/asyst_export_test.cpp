// ASYST and EASYEST files against header words, offsets and sizes worked out by hand.
#include <gtest/gtest.h>

#include "playback/export/export_writers.h"
#include "playback/export/tests/support/export_test_support.h"

namespace kx::pb::test {
namespace {

// Reads from byte 0 with no length check of its own, so `bytes` must hold at least 2 * count
// bytes.
std::vector<std::uint16_t> Words(const std::string& bytes, std::size_t count) {
  std::vector<std::uint16_t> w;
  for (std::size_t i = 0; i < count; ++i) w.push_back(At<std::uint16_t>(bytes, 2 * i));
  return w;
}

// `channels` channels with slope 1 and `scans` scans: channel c of scan s holds the count s % 1000 + c.
void WriteCounts(unsigned channels, unsigned scans) {
  Fixture f;
  f.channels = channels;
  f.samples.reserve(std::size_t(channels) * scans);
  // The count sits above the two mark-flag bits, hence the factor 4. The wrap at 1000 keeps long
  // runs inside 16 bits: with 16 channels the largest word is 4 * (999 + 15) = 4056, while a bare
  // scan number would overflow from scan 8192 on.
  for (unsigned s = 0; s < scans; ++s)
    for (unsigned c = 0; c < channels; ++c) f.samples.push_back(static_cast<std::int16_t>(4 * (s % 1000 + c)));
  std::vector<RecordPatch> records(channels);
  // With slope 1 the engineering value equals the stored count, so real and integer outputs can be
  // compared with the same numbers.
  for (RecordPatch& r : records) r.slope = 1.0;
  WritePatchedFixture("run.KVR", f, records);
}

TEST_F(ExportTest, AsystRealTwoChannelsOf900Scans) {
  WriteCounts(2, 900);
  OpenFileState file;
  OpenForExport(file, "run.KVR");
  ExportJob job = JobFor(kFormatAsyst, 2, 0, 899, "out.ASY");
  job.dataType = kAsystReal;
  // The two comments fill 64 bytes each, zero padded, between the header block and the data at
  // 256.
  job.headerComment = AsystCommentBlock("Samples per sec. = 20/1", "first", "second").substr(0, 64);
  job.secondComment = "second";
  ASSERT_EQ(WriteConvertedData(file, job), 0);
  const std::string b = ReadAll("out.ASY");
  // The 20 header words take 40 bytes, the value of word 10. The 7200 data bytes need 56.25 blocks
  // of 128, so word 2 holds 57.
  EXPECT_EQ(Words(b, 20), (std::vector<std::uint16_t>{1, 128, 57, 2, 0xA6A6, 0xA6A6, 0, 0, 0, 0, 40, 0, 1, 16, 57,
                                                      0x0406, 2, 900, 2, 1}));
  EXPECT_EQ(b.substr(40, 88), std::string(88, '\0'));
  EXPECT_EQ(b.substr(128, 64), "Samples per sec. = 20/1      first" + std::string(30, '\0'));
  EXPECT_EQ(b.substr(192, 64), "second" + std::string(58, '\0'));
  // Channels follow each other whole instead of alternating by scan: the second starts at 256 +
  // 900 * 4 = 3856, with no padding between them.
  for (unsigned s : {0u, 1u, 899u}) {
    EXPECT_EQ(At<float>(b, 256 + 4 * s), float(s % 1000));
    EXPECT_EQ(At<float>(b, 3856 + 4 * s), float(s % 1000 + 1));
  }
  // Only the end of the subfile is padded: data stops at 256 + 7200 = 7456, and 57 blocks end at
  // 7552.
  ASSERT_EQ(b.size(), 7552u);
  EXPECT_EQ(b.substr(7456), std::string(96, '\0'));
}

TEST_F(ExportTest, AsystIntegerOfOneChannelSplitsAt32767PointsWithAPartialDescriptor) {
  WriteCounts(1, 40000);
  OpenFileState file;
  OpenForExport(file, "run.KVR");
  ExportJob job = JobFor(kFormatAsyst, 1, 0, 39999, "out.ASY");
  ASSERT_EQ(WriteConvertedData(file, job), 0);
  const std::string b = ReadAll("out.ASY");
  // The first subfile takes 512 blocks, the remaining 40000 - 32767 = 7233 points take 114,
  // together 626. The last word, 513, is the second subfile's starting block, counted from 1.
  EXPECT_EQ(Words(b, 26), (std::vector<std::uint16_t>{2, 128, 626, 2, 0xA6A6, 0xA6A6, 0, 0, 0, 0, 52, 0, 1, 28, 512, 4,
                                                      1, 32767, 1, 1, 14, 114, 4, 1, 7233, 513}));
  ASSERT_EQ(b.size(), 65792u + 114 * 128);
  EXPECT_EQ(At<std::int16_t>(b, 256 + 2 * 32766), 32766 % 1000);
  EXPECT_EQ(At<std::int16_t>(b, 256 + 2 * 32767), 0) << "one pad value ends the first subfile";
  EXPECT_EQ(At<std::int16_t>(b, 65792), 32767 % 1000);
  EXPECT_EQ(At<std::int16_t>(b, 65792 + 2 * 7232), 39999 % 1000);
  // 114 blocks hold 7296 integers, which leaves 63 pads after the 7233 points.
  EXPECT_EQ(b.substr(65792 + 2 * 7233), std::string(2 * 63, '\0'));
}

TEST_F(ExportTest, EasyestKeepsADataAndATimeBlockPerChannel) {
  const struct {
    unsigned scans, P, Q, pad;
    bool last;  // the single subfile is the partial one: its pads repeat the means
  } cases[] = {{2000, 2000, 16, 48, false}, {3000, 4096, 32, 1096, true}};
  // Each case rewrites run.KVR, so the file state is made anew inside the loop.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.scans);
    WriteCounts(1, c.scans);
    OpenFileState file;
    OpenForExport(file, "run.KVR");
    ExportJob job = JobFor(kFormatEasyest, 1, 0, c.scans - 1, "out.EAS");
    job.dataType = kAsystReal;
    ASSERT_EQ(WriteConvertedData(file, job), 0);
    const std::string b = ReadAll("out.EAS");
    const std::uint16_t Q = static_cast<std::uint16_t>(c.Q);
    // Q counts 512-byte units of one block, and word 2 covers the data and the time block, hence 2
    // * Q.
    EXPECT_EQ(Words(b, 19), (std::vector<std::uint16_t>{2, 1024, static_cast<std::uint16_t>(2 * Q), 8, 0x5959, 0x5959, 0,
                                                        0, 0, 0, 38, 0, 2, 14, Q, 0x0406, 1,
                                                        static_cast<std::uint16_t>(c.P), 1}));
    EXPECT_EQ(b.substr(38, 1024 - 38), std::string(1024 - 38, '\0'));
    std::string blanks(384, ' ');
    blanks.replace(192, 18, "Subfile Offset = 0");
    EXPECT_EQ(b.substr(1152, 384), blanks);
    // 2000 floats fit in 16 * 512 = 8192 bytes with room for 48 more; 3000 floats in a block of
    // 4096 leave 1096.
    const std::size_t B = c.Q * 512;
    ASSERT_EQ(b.size(), 1536 + 2 * B);
    const unsigned points = std::min(c.scans, c.P);
    double sum = 0, timeSum = 0;
    for (unsigned j = 0; j < points; ++j) {
      sum += j % 1000;
      timeSum += j * 0.1;
    }
    // Scan 1234 tells the blocks apart: its count wraps to 234, while its time runs on at 0.1 s a
    // scan to 123.4.
    EXPECT_EQ(At<float>(b, 1536 + 4 * 1234), 234.0f);
    EXPECT_EQ(At<float>(b, 1536 + B + 4 * 1234), static_cast<float>(1234 * 0.1));
    // For 3000 scans the pads are the means 499.5 and about 149.95; the full subfile of 2000 pads
    // with zeros.
    const float padValue = c.last ? static_cast<float>(sum / points) : 0.0f;
    const float padTime = c.last ? static_cast<float>(timeSum / points) : 0.0f;
    EXPECT_EQ(At<float>(b, 1536 + 4 * points), padValue);
    EXPECT_EQ(At<float>(b, 1536 + B - 4), padValue);
    EXPECT_EQ(At<float>(b, 1536 + B + 4 * points), padTime);
    EXPECT_EQ(At<float>(b, 1536 + 2 * B - 4), padTime);
    EXPECT_EQ((b.size() - 1536) / 4 - 2 * points, 2 * c.pad);
  }
}

// Truncation is a warning only: the conversion still returns 0 and leaves a complete, shorter
// file.
TEST_F(ExportTest, OutputsBeyondTheSubfileLimitAreTruncatedWithAWarning) {
  const struct {
    char format;
    unsigned channels, scans;
    int dataType;
    std::string message;
    std::size_t points;  // points per channel written
  } cases[] = {
      {kFormatAsyst, 16, 140000, kAsystReal, "Output file truncated to 8388608 data bytes.", 131072},
      // Integer time blocks number their points in 16 bits: at most 65536 points.
      {kFormatEasyest, 1, 70000, kAsystInteger, "Output file truncated to 262144 data bytes.", 65536},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.format);
    WriteCounts(c.channels, c.scans);
    OpenFileState file;
    OpenForExport(file, "run.KVR");
    ExportJob job = JobFor(c.format, c.channels, 0, c.scans - 1, "out.BIN");
    job.dataType = c.dataType;
    ASSERT_EQ(WriteConvertedData(file, job), 0);
    // The sizes in the messages count data alone: 16 channels * 131072 points * 4 bytes = 8388608,
    // and 65536 points * 2 bytes for data and again for times = 262144.
    EXPECT_EQ(LastBox(), c.message);
    const std::string b = ReadAll("out.BIN");
    if (c.format == kFormatEasyest) {
      EXPECT_EQ(At<std::uint16_t>(b, 0), 32) << "16 subfiles of a data and a time block";
      // Data and time blocks alternate, so subfile 15 has its times in block 31. Its last index is
      // 15 * 4096 + 4095 = 65535.
      const std::size_t lastTimes = 1536 + (2 * 15 + 1) * 8192;
      EXPECT_EQ(At<std::uint16_t>(b, lastTimes + 2 * 4095), 65535) << "the last index fits its word";
      EXPECT_EQ(b.size(), 1536u + 32 * 8192);
    } else {
      EXPECT_EQ(At<std::uint16_t>(b, 0), 128);
      // The 294 bytes round up to three 128-byte blocks, which moves the comment block and the
      // data behind it.
      EXPECT_EQ(At<std::uint16_t>(b, 2), 384) << "19 words and a table of 128: 294 bytes";
      // Each of the 128 subfiles holds 512 blocks of 128 bytes, that is 1024 points of 16 real
      // channels.
      EXPECT_EQ(b.size(), 384u + 128 + 128 * 512 * 128);
    }
  }
}

}  // namespace
}  // namespace kx::pb::test
