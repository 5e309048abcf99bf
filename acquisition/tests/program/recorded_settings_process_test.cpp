// What the acquisition program records is what the user set, checked on whole running programs
// (the simulated instrument, the instance's driver, server, disk writer and compressor, KX361ANT
// under the process script host): the recorded header passes the checks the playback program
// makes when it opens a file and holds the screen format the program shows (its own published
// header), whatever the parameter file's default header held; a tenth of the sample rate stores
// a tenth of the scans, at the time axis the file claims; a channel assigned to a waveform is in
// the file's waveform table; a start-up whose named file cannot be appended to under "-A -S" ends
// with its message; Stop under Exit on Full ends the program unless Broadcast Sync Messages is on.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <fstream>
#include <optional>

#include "acquisition/ids/command_ids.h"
#include "acquisition/tests/support/data_file_reader.h"
#include "acquisition/tests/support/playback_open_check.h"
#include "acquisition/tests/support/running_acquisition.h"
#include "common/parameter_block.h"
#include "platform/ticks.h"

namespace kx::acq {
namespace {

using test::kLong;
using test::RunningAcquisition;

constexpr std::size_t kImage = 2048;  // the default header image in the 16-channel parameter file
constexpr std::uint32_t kScansPerSecond = 120;  // 240 samples/s: the family's whole rate at 4800 baud

std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

template <typename T>
void Put(std::vector<std::uint8_t>& bytes, std::size_t at, T value) {
  std::memcpy(bytes.data() + at, &value, sizeof value);
}

class RecordedSettings : public ::testing::Test {
 protected:
  // A program on its own instrument, with `edit` applied to its parameter file.
  // A program in a folder of its own, on its own instrument, which scans at the rate of the
  // parameter file's default header (2 channels, 1/120 s a scan: the whole rate of the family at
  // 4800 baud).
  RunningAcquisition& program() {
    program_.reset();
    work_.emplace();
    program_.emplace(20, work_->path(), kScansPerSecond);
    EXPECT_TRUE(program_->ready());
    Put(program_->parameterFile(), kImage + 28, 1.0 / kScansPerSecond);
    return *program_;
  }
  // Records about `scans` scans through the menu (Record, Close) of a program that runs.
  void recordThroughMenu(RunningAcquisition& p, std::uint64_t samples) {
    p.command(kCmdRecord);
    ASSERT_TRUE(kx::testing::WaitUntil(kLong, [&] { return p.storing(); })) << p.boxes();
    ASSERT_NO_FATAL_FAILURE(p.waitIdle());
    ASSERT_NO_FATAL_FAILURE(p.waitStored(samples));
  }

  std::optional<kxtest::TempFolder> work_;
  std::optional<RunningAcquisition> program_;
};

// Header bytes 24, 25, 26 and the compression word at 44 of the default header image.
struct FormatRow {
  const char* what;
  std::optional<std::uint8_t> perStrip, slots, strips;
  std::optional<std::int32_t> compression;
  const char* shippedTemplate = nullptr;  // the device manager's file, else the demo's parameter file
};

TEST_F(RecordedSettings, EveryDefaultHeaderIsRecordedAsTheProgramShowsItAndOpensInThePlayback) {
  const FormatRow rows[] = {
      {"the demo's parameter file", {}, {}, {}, {}},
      {"format bytes and compression 0", 0, 0, 0, 0},
      {"overlapped, slot multiplier 2 with grid bits, 3 strips, expansion 4", 2, 6, 3, -4},
      {"the default format: 2 waveforms, compression 1", 1, 1, 2, 1},
      {"the device manager's template of the KX-407", {}, {}, {}, {}, "Firno407.bin"},
  };
  for (const FormatRow& row : rows) {
    for (const bool unattended : {false, true}) {
      SCOPED_TRACE(std::string(row.what) + (unattended ? ", recorded with -A" : ", recorded through the menu"));
      RunningAcquisition& p = program();
      std::vector<std::uint8_t>& bytes = p.parameterFile();
      if (row.shippedTemplate) {
        // As the device manager prepares it: the template with the instrument's port.
        const std::string shipped = FileBytes(test::BuildFolder() + "Drivers/" + row.shippedTemplate);
        ASSERT_EQ(shipped.size(), bytes.size());
        const std::uint8_t port = bytes[952];
        bytes.assign(shipped.begin(), shipped.end());
        bytes[952] = port;
      }
      if (row.perStrip) bytes[kImage + 24] = *row.perStrip;
      if (row.slots) bytes[kImage + 25] = *row.slots;
      if (row.strips) bytes[kImage + 26] = *row.strips;
      if (row.compression) Put(bytes, kImage + 44, *row.compression);
      p.setFileSize("400");
      if (unattended) p.setOptions({"-A"});
      ASSERT_NO_FATAL_FAILURE(p.start());
      // The header is what is checked: two scans of the widest channel table (4) are enough.
      constexpr std::uint64_t kSamples = 8;
      if (unattended) {
        ASSERT_TRUE(kx::testing::WaitUntil(kLong, [&] { return p.storing(); })) << p.boxes();
        ASSERT_NO_FATAL_FAILURE(p.waitIdle());
        ASSERT_NO_FATAL_FAILURE(p.waitStored(kSamples));
      } else {
        ASSERT_NO_FATAL_FAILURE(recordThroughMenu(p, kSamples));
      }
      const std::string shown = p.publishedHeader();
      ASSERT_EQ(shown.size(), 110u);
      ASSERT_NO_FATAL_FAILURE(p.close());
      const std::string file = FileBytes(p.dataFile());
      EXPECT_EQ(test::PlaybackOpenRefusals(file), std::vector<std::string>{}) << "the playback program opens it";
      const test::ReadDataFile f = test::ReadDataFileBytes(file);
      ASSERT_TRUE(f.sound()) << ::testing::PrintToString(f.problems);
      EXPECT_GT(f.scans.size(), 0u);
      for (std::size_t at : {24, 25, 26, 44, 45, 46, 47}) {
        EXPECT_EQ(file[at], shown[at]) << "byte " << at << " is what the program shows";
      }
      if (!row.perStrip) {
        EXPECT_EQ(file.substr(24, 3), std::string("\x01\x01\x02", 3)) << "the default format: 2 waveforms";
        EXPECT_EQ(file.substr(44, 4), std::string("\x01\0\0\0", 4)) << "compression 1";
      }
      if (row.compression && *row.compression == -4) {
        EXPECT_EQ(file.substr(44, 4), std::string("\xFC\xFF\xFF\xFF", 4));
      }
      EXPECT_GT(test::open_check_detail::U(file, 18, 2), 0u) << "the plot height is kept";
      EXPECT_GE(test::open_check_detail::U(file, 20, 2), 16u) << "the plot width is kept";
      EXPECT_EQ((f.displayOptions >> 5) & 1, ~f.displayOptions & 1) << "bit 5 is the inverse of bit 0";
      EXPECT_EQ(test::open_check_detail::U(file, 0, 2), 0x20u | f.channels) << "a small channel table";
      EXPECT_EQ(f.channels, row.shippedTemplate ? 4u : 2u);
      for (std::size_t r = 0; r < f.unitTags.size(); ++r) {
        EXPECT_EQ(f.unitTags[r], "Volt");
        EXPECT_DOUBLE_EQ(f.recordSlopes[r], 20.0 / 32768.0);
      }
      EXPECT_EQ(p.boxes(), "") << "no message";
      ASSERT_NO_FATAL_FAILURE(p.exit());
      program_.reset();
    }
  }
}

TEST_F(RecordedSettings, ATenthOfTheSampleRateStoresATenthOfTheScansAtTheIntervalTheFileClaims) {
  kxtest::TempFolder first, second;
  std::optional<RunningAcquisition> fast, slow;
  fast.emplace(21, first.path(), kScansPerSecond);
  slow.emplace(22, second.path(), kScansPerSecond);
  ASSERT_TRUE(fast->ready() && slow->ready());
  Put(fast->parameterFile(), kImage + 28, 1.0 / kScansPerSecond);
  Put(slow->parameterFile(), kImage + 28, 10.0 / kScansPerSecond);  // Sample Rate: a tenth
  for (auto* p : {&fast, &slow}) {
    (*p)->setFileSize("400");
    ASSERT_NO_FATAL_FAILURE((*p)->start());
  }
  for (auto* p : {&fast, &slow}) {
    (*p)->command(kCmdRecord);
    ASSERT_TRUE(kx::testing::WaitUntil(kLong, [&] { return (*p)->storing(); })) << (*p)->boxes();
  }
  const std::uint64_t begin = plat::GetTickCount64();
  plat::Sleep(4000);  // the recording's length: the stored scans are counted against it
  for (auto* p : {&fast, &slow}) ASSERT_NO_FATAL_FAILURE((*p)->close());
  const double seconds = static_cast<double>(plat::GetTickCount64() - begin) / 1000.0;
  const test::ReadDataFile f = test::ReadDataFileAt(fast->dataFile());
  const test::ReadDataFile s = test::ReadDataFileAt(slow->dataFile());
  ASSERT_TRUE(f.sound() && s.sound()) << ::testing::PrintToString(f.problems) << ::testing::PrintToString(s.problems);
  EXPECT_EQ(test::open_check_detail::U(FileBytes(fast->dataFile()), 2, 2), 1u) << "rate divisor";
  EXPECT_EQ(test::open_check_detail::U(FileBytes(slow->dataFile()), 2, 2), 10u) << "rate divisor";
  EXPECT_NEAR(f.sampleInterval, 1.0 / kScansPerSecond, 1e-9);
  EXPECT_NEAR(s.sampleInterval, 10.0 / kScansPerSecond, 1e-9);
  ASSERT_GT(s.scans.size(), 0u);
  const double ratio = static_cast<double>(f.scans.size()) / static_cast<double>(s.scans.size());
  EXPECT_GT(ratio, 7.0) << f.scans.size() << " and " << s.scans.size() << " scans";
  EXPECT_LT(ratio, 14.0) << f.scans.size() << " and " << s.scans.size() << " scans";
  for (const auto* file : {&f, &s}) {
    const double perSecond = static_cast<double>(file->scans.size()) / seconds;
    EXPECT_NEAR(perSecond * file->sampleInterval, 1.0, 0.35) << file->scans.size() << " scans in " << seconds << " s";
  }
  for (auto* p : {&fast, &slow}) ASSERT_NO_FATAL_FAILURE((*p)->exit());
}

TEST_F(RecordedSettings, AChannelAssignedToAWaveformIsInTheFilesWaveformTable) {
  RunningAcquisition& p = program();
  p.setFileSize("400");
  ASSERT_NO_FATAL_FAILURE(p.start());
  // The first waveform gets channel 2 (the second record): focus key "1", Assign Channel, "2".
  ui::SendMessage(p.window(), ui::WM_CHAR, '1', 0);
  ui::SendMessage(p.window(), ui::WM_COMMAND, kCmdAssignChannel, 0);
  ui::SendMessage(p.window(), ui::WM_CHAR, '2', 0);
  ASSERT_NO_FATAL_FAILURE(recordThroughMenu(p, 200));
  const std::string shown = p.publishedHeader();
  ASSERT_NO_FATAL_FAILURE(p.close());
  const std::string file = FileBytes(p.dataFile());
  EXPECT_EQ(test::PlaybackOpenRefusals(file), std::vector<std::string>{});
  EXPECT_EQ(static_cast<int>(file[68]), 1) << "waveform 0 shows the record of channel 2";
  EXPECT_EQ(static_cast<int>(file[69]), 1) << "waveform 1 keeps channel 2";
  EXPECT_EQ(file.substr(68, 32), shown.substr(68, 32)) << "the file shows the waveforms as the program does";
  ASSERT_NO_FATAL_FAILURE(p.exit());
}

// A data file header of 2 channels (inputs `first` and `second`; another program may write them
// out of scan order) that is still being recorded, with `fileFlags`.
std::string UnfinishedHeader(std::uint16_t fileFlags = 0, std::uint8_t first = 1, std::uint8_t second = 2) {
  std::vector<std::uint8_t> b(1156, 0);
  Put<std::uint16_t>(b, 0, 0x22);
  Put<std::uint16_t>(b, 2, 1);
  b[4] = 110;
  b[5] = 36;
  Put<std::uint16_t>(b, 6, 1156);
  Put<std::uint32_t>(b, 8, 1);
  b[24] = 1;
  b[25] = 1;
  b[26] = 2;
  Put(b, 28, 2 / 240.0);  // 240 samples/s in all, a rate the instrument runs
  Put<std::int32_t>(b, 44, 1);
  Put<std::uint16_t>(b, 100, fileFlags);
  for (unsigned r = 0; r < 2; ++r) {
    Put(b, 110 + 36 * r, 1.0f);
    Put(b, 110 + 36 * r + 8, 20.0 / 32768.0);
    b[110 + 36 * r + 32] = r == 0 ? first : second;
    b[110 + 36 * r + 33] = 0x10;
  }
  Put<std::uint16_t>(b, 1154, 0x8001);
  return std::string(b.begin(), b.end());
}

TEST_F(RecordedSettings, AnUnattendedStartWhoseFileCannotBeAppendedToEndsWithItsMessage) {
  struct Row {
    const char* what;
    std::string bytes;
    const char* message;
  };
  const Row rows[] = {
      {"a file that is no data file", std::string(2000, 'x'), "has an invalid header."},
      {"a crashed recording without one whole scan", UnfinishedHeader() + std::string("\x10\x20", 2),
       "No data was physically written to file"},
      {"a packed file", UnfinishedHeader(0x4000) + std::string(400, '\0'), "Packed files can only be opened"},
      {"a file of 16-bit data", UnfinishedHeader(0x0002) + std::string(400, '\0'), "specifies unsupported 16-bit data."},
      // Its scans hold input 2 before input 1; the instrument scans input 1 first.
      {"a file whose records are not in the order the inputs are scanned",
       UnfinishedHeader(0, 2, 1) + std::string(400, '\x10'), "with channels not supported by hardware."},
      {"a file holding an input the instrument lacks", UnfinishedHeader(0, 1, 31) + std::string(400, '\0'),
       "Cannot append to a file with channels not supported by hardware."},
      {"a file holding a calculated channel", UnfinishedHeader(0, 1, 0) + std::string(400, '\0'),
       "Cannot append to a file containing calculated channels."},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    RunningAcquisition& p = program();
    std::ofstream(p.dataFile(), std::ios::binary) << row.bytes;
    p.setFileSize("400");
    p.setOptions({"-A", "-S"});
    ASSERT_NO_FATAL_FAILURE(p.spawn());
    const std::optional<std::uint32_t> code = p.waitEnd();
    ASSERT_TRUE(code) << "the program ended; " << p.boxes();
    EXPECT_EQ(*code, 0u);
    EXPECT_NE(p.boxes().find(row.message), std::string::npos) << p.boxes();
    EXPECT_EQ(FileBytes(p.dataFile()), row.bytes) << "the file is left as it was";
    program_.reset();
  }
}

TEST_F(RecordedSettings, InstrumentsOfDeviceCodes4And5AreRefusedWithAMessage) {
  for (const std::uint8_t code : {std::uint8_t{4}, std::uint8_t{5}}) {
    SCOPED_TRACE(static_cast<int>(code));
    RunningAcquisition& p = program();
    p.parameterFile()[953] = code;
    ASSERT_NO_FATAL_FAILURE(p.spawn());
    const std::optional<std::uint32_t> code_ = p.waitEnd();
    ASSERT_TRUE(code_) << p.boxes();
    EXPECT_NE(p.boxes().find("Instruments of device code " + std::to_string(code) + " cannot be recorded"),
              std::string::npos)
        << p.boxes();
    program_.reset();
  }
}

TEST_F(RecordedSettings, ADurationFillsTheFileAfterItsOwnHeader) {
  RunningAcquisition& p = program();
  p.setFileSize("0:10:00");
  p.setOptions({"-A"});
  ASSERT_NO_FATAL_FAILURE(p.start());
  ASSERT_TRUE(kx::testing::WaitUntil(kLong, [&] { return p.storing(); })) << p.boxes();
  // Ten minutes at 240 samples per second, after the file's header of 29 records.
  EXPECT_EQ(p.cb().fileCapacityScans, 600u * kScansPerSecond);
  ASSERT_NO_FATAL_FAILURE(p.waitIdle());
  ASSERT_NO_FATAL_FAILURE(p.close());
  ASSERT_NO_FATAL_FAILURE(p.exit());
}

// A data file header of R records (another program's file, still being recorded) whose first
// records name `inputs`, at `secondsPerScan`: a small header's count carries the small-table bit.
std::string ReferenceHeader(unsigned records, const std::vector<std::uint8_t>& inputs, double secondsPerScan) {
  const std::uint32_t headerSize = 112 + 36 * records;
  std::vector<std::uint8_t> b(headerSize, 0);
  Put<std::uint16_t>(b, 0, static_cast<std::uint16_t>(inputs.size() | (records < 30 ? 0x20 : 0)));
  Put<std::uint16_t>(b, 2, 1);
  b[4] = 110;
  b[5] = 36;
  Put<std::uint16_t>(b, 6, static_cast<std::uint16_t>(headerSize));
  Put<std::uint32_t>(b, 8, 1);
  b[24] = 1;
  b[25] = 1;
  b[26] = 2;
  Put(b, 28, secondsPerScan);
  Put<std::int32_t>(b, 44, 1);
  for (unsigned r = 0; r < inputs.size(); ++r) {
    Put(b, 110 + 36 * r, 1.0f);
    Put(b, 110 + 36 * r + 8, 20.0 / 32768.0);
    b[110 + 36 * r + 32] = inputs[r];
    b[110 + 36 * r + 33] = 0x10;
  }
  Put<std::uint16_t>(b, 110 + 36 * records, 0x8001);
  return std::string(b.begin(), b.end());
}

// The recording time on the command line is the time the recorded file holds once full, as the
// playback program works it out from the file (the room the program gave it, in scans, at the
// file's seconds per scan), whatever header the set-up comes from: the file is written with a
// header of its own, for the inputs this instrument has (inputs 1 to 4).
TEST_F(RecordedSettings, ARecordingTimeOnTheCommandLineIsTheTimeTheRecordedFileHolds) {
  struct Row {
    const char* what;
    std::string reference;  // the "-F" file's bytes; none: the parameter file's default header
  };
  const Row rows[] = {
      {"the parameter file's header", ""},
      {"a reference of the same inputs", ReferenceHeader(29, {1, 2}, 1.0 / kScansPerSecond)},
      {"a range copy: a large header for two inputs", ReferenceHeader(144, {1, 2}, 1.0 / kScansPerSecond)},
      {"a reference naming an input the instrument lacks", ReferenceHeader(29, {1, 2, 9}, 1.0 / 60)},
  };
  constexpr double kSeconds = 600;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    RunningAcquisition& p = program();
    const std::string reference = work_->path() + "REF.KVR";
    std::vector<std::string> options;
    if (!row.reference.empty()) {
      std::ofstream(reference, std::ios::binary) << row.reference;
      options = {"-F", reference};
    }
    options.push_back("-A");
    p.setFileSize("0:10:00");
    p.setOptions(options);
    ASSERT_NO_FATAL_FAILURE(p.start());
    ASSERT_TRUE(kx::testing::WaitUntil(kLong, [&] { return p.storing(); })) << p.boxes();
    const std::uint32_t room = p.cb().fileCapacityScans;
    ASSERT_NO_FATAL_FAILURE(p.waitIdle());
    ASSERT_NO_FATAL_FAILURE(p.close());
    ASSERT_NO_FATAL_FAILURE(p.exit());
    const test::ReadDataFile file = test::ReadDataFileAt(p.dataFile());
    ASSERT_TRUE(file.sound()) << ::testing::PrintToString(file.problems) << p.boxes();
    EXPECT_EQ(file.channels, 2u);
    EXPECT_NEAR(room * file.sampleInterval, kSeconds, file.sampleInterval)
        << room << " scans at " << file.sampleInterval << " s";
    program_.reset();
  }
}

// A size just large enough for the reference's two inputs and two blocks of the disk buffer is
// taken without a word: the small-table bit of the reference's channel count counts no inputs.
TEST_F(RecordedSettings, ASizeLargeEnoughForTheReferencesInputsIsTaken) {
  RunningAcquisition& p = program();
  const std::string reference = work_->path() + "REF.KVR";
  std::ofstream(reference, std::ios::binary) << ReferenceHeader(29, {1, 2}, 1.0 / kScansPerSecond);
  // 49 KB: more than 2 x 36 + 2 x 24576 + 112 bytes (two blocks of letter '-' on a 1024-pixel
  // screen), less than the same for 34 inputs.
  p.setFileSize("49");
  p.setOptions({"-F", reference});
  ASSERT_NO_FATAL_FAILURE(p.start());
  EXPECT_EQ(p.boxes().find("Size must be at least"), std::string::npos) << p.boxes();
  p.command(kCmdRecord);
  ASSERT_TRUE(kx::testing::WaitUntil(kLong, [&] { return p.storing(); })) << p.boxes();
  EXPECT_EQ(p.cb().fileCapacityScans, (49u * 1024 - 1156) / 4) << "the size given on the command line";
  ASSERT_NO_FATAL_FAILURE(p.waitIdle());
  ASSERT_NO_FATAL_FAILURE(p.close());
  ASSERT_NO_FATAL_FAILURE(p.exit());
}

TEST_F(RecordedSettings, StopUnderExitOnFullClosesTheFileAndEndsTheProgramUnlessSyncIsBroadcast) {
  for (const bool broadcast : {false, true}) {
    SCOPED_TRACE(broadcast ? "Broadcast Sync Messages on" : "Broadcast Sync Messages off");
    RunningAcquisition& p = program();
    p.setAcquisitionFlags(static_cast<std::uint16_t>(AcquisitionFlag::exitOnFull |
                                                     (broadcast ? AcquisitionFlag::broadcastSync : 0)));
    p.setFileSize("400");
    ASSERT_NO_FATAL_FAILURE(p.start());
    ASSERT_NO_FATAL_FAILURE(recordThroughMenu(p, 200));
    p.command(kCmdStop);
    if (!broadcast) {
      const std::optional<std::uint32_t> code = p.waitEnd();
      ASSERT_TRUE(code) << "the program ended; " << p.boxes();
      EXPECT_EQ(*code, 0u);
      const test::ReadDataFile f = test::ReadDataFileAt(p.dataFile());
      ASSERT_TRUE(f.sound()) << ::testing::PrintToString(f.problems);
      EXPECT_FALSE(f.unfinished()) << "the file was closed";
      EXPECT_GT(f.scans.size(), 0u);
    } else {
      ASSERT_TRUE(kx::testing::WaitUntil(kLong, [&] { return !p.recording(); }));
      ASSERT_NO_FATAL_FAILURE(p.waitIdle());
      EXPECT_FALSE(recordingPathText(p.cb()).empty()) << "the file stays open";
      ASSERT_NO_FATAL_FAILURE(p.close());
      ASSERT_NO_FATAL_FAILURE(p.exit());
    }
    program_.reset();
  }
}

}  // namespace
}  // namespace kx::acq
