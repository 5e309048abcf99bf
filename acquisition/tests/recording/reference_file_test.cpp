// Open Reference File's reading of another data file's header: a sound reference gives its
// records and the annotations of its trailer; every other file is refused with its message and
// leaves the program's set-up as it was. The reference files are written here byte by byte from
// the format's layout (header fields at their offsets, 29 records, the end mark, samples, the
// annotation block), not with the program's own code.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>

#include "acquisition/control/rate_setup.h"
#include "acquisition/device/device_groups.h"
#include "acquisition/recording/reference_commands.h"
#include "acquisition/recording/reference_header.h"
#include "acquisition/tests/support/program_rig.h"
#include "platform/tests/support/child_process.h"

namespace kx::acq {
namespace {

constexpr unsigned kRecords = 29;
constexpr std::size_t kHeaderSize = 112 + 36 * kRecords;

void Put(std::string& b, std::size_t at, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) b[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}
void PutDouble(std::string& b, std::size_t at, double value) { std::memcpy(&b[at], &value, 8); }

// A finished two-channel reference: inputs 3 and 5, 1 ms per scan, 100 scans, annotations
// "Pressure" and "Flow".
std::string FinishedReference() {
  std::string b(kHeaderSize, '\0');
  Put(b, 0, 2, 2);
  b[4] = 110;
  b[5] = 36;
  Put(b, 6, kHeaderSize, 2);
  const std::uint32_t dataBytes = 100 * 4;
  Put(b, 8, dataBytes, 4);
  const std::string annotations("Pressure\0Flow\0", 14);
  Put(b, 16, static_cast<std::uint32_t>(annotations.size()), 2);
  PutDouble(b, 28, 0.001);
  const unsigned channels[] = {3, 5};
  for (unsigned r = 0; r < 2; ++r) {
    const std::size_t at = 110 + 36 * r;
    const float scale = 2.0f;
    std::memcpy(&b[at], &scale, 4);
    PutDouble(b, at + 8, 0.5);
    std::memcpy(&b[at + 24], "kPa", 3);
    b[at + 32] = static_cast<char>(channels[r]);
  }
  Put(b, kHeaderSize - 2, 0x8001, 2);
  b += std::string(dataBytes, '\x10');
  b += annotations;
  return b;
}

struct RefusalCase {
  const char* name;
  std::function<void(std::string&)> change;
  std::string message;  // "%s" stands for the file's path
  int baud = 0;         // the line of the 91x instrument (0: no line limits it)
};

// Printed as its name.
void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

class ReferenceHeader : public ::testing::Test {
 protected:
  ReferenceHeader() {
    state_.device.letters = ClassifyDeviceLetter('G');
    state_.configuredLetter = state_.device.letters.configuredLetter;
    state_.device.analogInputs = 16;
    state_.parameterFile.annotations.assign(16, ChannelAnnotation{});
    state_.header.channelCount = 7;
    state_.recording.dataFileName = "/before/RUN1.KVR";
  }
  std::string write(const std::string& bytes) {
    const std::string path = folder_ / "REF01.KVR";
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    return path;
  }
  std::string annotationOf(unsigned channel) const {
    return std::string(state_.parameterFile.annotations[channel - 1].data());
  }

  test::MessageRig rig_;
  kxtest::TempFolder folder_;
  ProgramState state_;
};

TEST_F(ReferenceHeader, ASoundReferenceGivesItsRecordsAndAnnotations) {
  for (const bool finished : {true, false}) {
    SCOPED_TRACE(finished);
    std::string bytes = FinishedReference();
    if (!finished) {
      Put(bytes, 8, 1, 4);  // unfinished: dataBytes 1, no annotations
      Put(bytes, 16, 0, 2);
      bytes.resize(kHeaderSize + 400);
    }
    const std::optional<ReferenceSetup> setup = ReadReferenceSetup(state_, 0, write(bytes));
    ASSERT_TRUE(setup) << ::testing::PrintToString(rig_.newTexts());
    EXPECT_TRUE(rig_.newTexts().empty());
    ASSERT_EQ(setup->image.recordCount(), kRecords);
    EXPECT_EQ(setup->image.records[1].physicalChannel, 5);
    EXPECT_EQ(setup->image.records[0].calSlope, 0.5);
    TakeReferenceSetup(state_, *setup);
    EXPECT_EQ(state_.header.channelCount, 2);
    ASSERT_EQ(state_.headerRecords.size(), kRecords);
    EXPECT_EQ(std::string(state_.headerRecords[0].unitTag), "kPa");
    EXPECT_EQ(annotationOf(3), finished ? "Pressure" : "");
    EXPECT_EQ(annotationOf(5), finished ? "Flow" : "");
  }
}

class ReferenceRefusal : public ReferenceHeader, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(ReferenceRefusal, IsReportedAndLeavesTheSetUp) {
  const RefusalCase& c = GetParam();
  std::string bytes = FinishedReference();
  c.change(bytes);
  state_.device.baudRate = c.baud;
  const std::string path = write(bytes);
  if (bytes.empty()) std::remove(path.c_str());
  EXPECT_EQ(OpenReferenceFile(state_, 0, path), -1);
  std::string expected = c.message;
  if (const auto at = expected.find("%s"); at != std::string::npos) expected.replace(at, 2, path);
  EXPECT_EQ(rig_.newTexts(), std::vector<std::string>{expected});
  EXPECT_EQ(state_.header.channelCount, 7) << "the set-up is unchanged";
  EXPECT_EQ(annotationOf(3), "");
  EXPECT_EQ(state_.recording.dataFileName, "/before/RUN1.KVR");
}

INSTANTIATE_TEST_SUITE_P(
    Files, ReferenceRefusal,
    ::testing::Values(
        RefusalCase{"missing", [](std::string& b) { b.clear(); }, "Cannot open %s."},
        RefusalCase{"shorter_than_a_header", [](std::string& b) { b.resize(60); }, "Cannot read %s."},
        RefusalCase{"bytes_4_5_wrong", [](std::string& b) { b[5] = 32; }, "Cannot read %s."},
        RefusalCase{"header_size_not_whole_records", [](std::string& b) { Put(b, 6, kHeaderSize + 4, 2); },
                    "Cannot read %s."},
        RefusalCase{"header_beyond_the_file", [](std::string& b) { b.resize(kHeaderSize - 10); }, "Cannot read %s."},
        RefusalCase{"no_end_mark", [](std::string& b) { Put(b, kHeaderSize - 2, 0, 2); },
                    "File %s has an invalid header."},
        RefusalCase{"annotations_beyond_the_file", [](std::string& b) { Put(b, 16, 4000, 2); }, "Cannot read %s."},
        RefusalCase{"packed", [](std::string& b) { Put(b, 100, 0x4000, 2); },
                    "Packed files can only be opened with KIVREL playback."},
        RefusalCase{"no_channel_the_device_has",
                    [](std::string& b) {
                      b[110 + 32] = 0;
                      b[110 + 36 + 32] = 20;
                    },
                    "Cannot set up from header with no physical channels."},
        // 2000 samples/s where a 38400-baud line carries 1800; 2 samples in 1000 s where the
        // slowest the instrument runs over it is 0.0293 a second.
        RefusalCase{"rate_above_the_maximum", [](std::string&) {}, "Sample rate exceeds 1800 (maximum sample rate).",
                    38400},
        RefusalCase{"rate_below_the_minimum", [](std::string& b) { PutDouble(b, 28, 1000.0); },
                    "Sample rate is below .0292978 (minimum sample rate).", 38400}),
    [](const auto& info) { return std::string(info.param.name); });

// A reference is refused for its rate exactly when the instrument cannot run that rate for the
// reference's channels: a reference the rate set-up runs as it stands is taken, whatever rate the
// acquisition ran before (a slow rate moves the burst divisor of the burst families, and with it
// the maximum the status line tells), and the new file is set up at the reference's own rate.
TEST_F(ReferenceHeader, IsRefusedForItsRateOnlyWhenTheInstrumentCannotRunIt) {
  struct Case {
    const char* name;
    std::uint8_t letter;
    int baud;
    bool ethernet;
    std::uint16_t maximumRateDivisor;  // the Maximum Sample Rate setting
    double runningRate;                // samples/s in all over 2 channels before the reference
    double referenceInterval;          // seconds per scan of the 2-channel reference
    std::string refusal;               // empty: taken
  };
  constexpr double k91x = 14400, kT0 = 14745600;
  const std::vector<Case> cases = {
      // The line carries 1800 samples/s (burst divisor 8); 0.03 samples/s needs divisor 15.
      {"91x at 38400 baud running slowly, a reference at the line's maximum", 'G', 38400, false, 1, 0.03,
       2 / 1800.0, ""},
      {"91x at 38400 baud, a reference above the line's maximum", 'G', 38400, false, 1, 0.03, 2 / 1920.0,
       "Sample rate exceeds 1800 (maximum sample rate)."},
      // The slowest rate over that line is 14400 / (15 x 32767) = 0.0293 samples/s.
      {"91x at 38400 baud, a reference slower than 1800 / 32767", 'G', 38400, false, 1, 100, 64, ""},
      {"91x at 38400 baud, a reference below its slowest rate", 'G', 38400, false, 1, 100, 100,
       "Sample rate is below .0292978 (minimum sample rate)."},
      // Maximum Sample Rate divisor 3; 2 samples/s run at burst divisor 384.
      {"T0 over Ethernet running slowly, a reference near its maximum", ':', 0, true, 3, 2, 2 / (kT0 / 12), ""},
      {"T0 over Ethernet, a reference above its maximum", ':', 0, true, 3, 2, 2 / (kT0 / 2),
       "Sample rate exceeds 4915200 (maximum sample rate)."},
      {"91x over Ethernet, a reference at its maximum", 'G', 0, true, 1, 100, 2 / k91x, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    state_.device.letters = ClassifyDeviceLetter(c.letter);
    state_.configuredLetter = c.letter;
    state_.device.baudRate = c.baud;
    state_.device.isEthernet = c.ethernet;
    state_.settings.sampleRateDivisor = c.maximumRateDivisor;
    state_.settings.maximumAggregateRate = 0;
    state_.enabled.fill(false);
    state_.enabled[0] = state_.enabled[1] = true;
    state_.scanOrder = {0, 1};
    state_.header.rateDivisor = 1;
    SetUpSampleRate(state_, 0, c.runningRate, true);
    ASSERT_TRUE(rig_.newTexts().empty());

    std::string bytes = FinishedReference();
    PutDouble(bytes, 28, c.referenceInterval);
    const std::optional<ReferenceSetup> setup = ReadReferenceSetup(state_, 0, write(bytes));
    EXPECT_EQ(rig_.newTexts(), c.refusal.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.refusal});
    EXPECT_EQ(setup.has_value(), c.refusal.empty());

    // The rate set-up over the reference's channels (inputs 3 and 5), as the new file is set up.
    state_.enabled.fill(false);
    state_.enabled[2] = state_.enabled[4] = true;
    state_.scanOrder = {2, 4};
    SetUpSampleRate(state_, 0, 2 / c.referenceInterval, false);
    const std::vector<std::string> bounded = rig_.newTexts();
    if (c.refusal.empty()) {
      EXPECT_TRUE(bounded.empty()) << ::testing::PrintToString(bounded);
      EXPECT_NEAR(state_.header.sampleInterval, c.referenceInterval, c.referenceInterval * 1e-12)
          << "the new file's seconds per scan";
    } else {
      EXPECT_EQ(bounded.size(), 1u) << "the instrument cannot run the reference's rate";
    }
  }
}

// The next file size follows a reference that holds at least a second of samples and four
// blocks: its samples plus a header of its records (2 channels, 29 records, 1 ms per scan: a
// second is 4000 bytes).
TEST(ReferenceFileSize, FollowsSamplesOfAtLeastASecondAndFourBlocks) {
  struct Case {
    std::uint32_t dataBytes;
    double interval;
    std::uint64_t blockBytes;
    std::optional<std::uint32_t> size;
  };
  for (const Case& c : {Case{4000, 0.001, 1000, 4000 + 36 * 29 + 112}, Case{3996, 0.001, 100, std::nullopt},
                        Case{8000, 0.001, 2001, std::nullopt}, Case{8004, 0.001, 2001, 8004 + 36 * 29 + 112},
                        Case{1, 0.001, 0, std::nullopt}, Case{8000, 0, 0, std::nullopt},
                        Case{0xFFFFFFF0u, 0.001, 0, std::nullopt}}) {
    DataFileImage image;
    image.header.channelCount = 2;
    image.header.dataBytes = c.dataBytes;
    image.header.sampleInterval = c.interval;
    image.records.assign(kRecords, ChannelRecord{});
    image.records[0].physicalChannel = 1;
    image.records[1].physicalChannel = 2;
    EXPECT_EQ(ReferenceFileSize(image, c.blockBytes), c.size) << c.dataBytes << " " << c.blockBytes;
  }
}

TEST_F(ReferenceHeader, ANameLongerThanTheDialogsBufferIsRefused) {
  const std::string path = "/tmp/" + std::string(260, 'r') + ".KVR";
  EXPECT_EQ(OpenReferenceFile(state_, 0, path), -1);
  EXPECT_EQ(rig_.newTexts(), std::vector<std::string>{"Cannot open " + path + "."});
  EXPECT_EQ(state_.header.channelCount, 7);
}

}  // namespace
}  // namespace kx::acq
