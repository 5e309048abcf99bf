// The program's use of the parameter file: start-up loading with its messages, the block applied
// to the settings and the driver, the default header image, and Save Default Setup through the
// program's state.
#include "acquisition/device/parameter_settings.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>

#include "acquisition/commands/command_dispatch.h"
#include "acquisition/control/channel_configuration.h"
#include "acquisition/ids/command_ids.h"
#include "acquisition/program/program_state.h"
#include "acquisition/tests/support/instrument_setup.h"
#include "acquisition/tests/support/program_rig.h"
#include "common/parameter_file/tests/support/parameter_file_image.h"
#include "platform/tests/support/child_process.h"

namespace kx::acq {
namespace {

// Each test runs inside a temporary current folder, because LoadParameterFile looks there before
// it looks in the program folder. The working folder belongs to the whole process, so it has to be
// put back for the tests that follow.
class ParameterSettings : public ::testing::Test {
 protected:
  void SetUp() override {
    char buffer[4096];
    saved = ::getcwd(buffer, sizeof buffer) ? buffer : "/";
    // A fatal failure here keeps the test body from running, so no test writes its files into the
    // folder the process was started from.
    ASSERT_EQ(::chdir(current.path().c_str()), 0);
  }
  // This runs before the members are destroyed, so the process has left the temporary folder by
  // the time that folder is removed.
  void TearDown() override { (void)::chdir(saved.c_str()); }
  std::vector<std::string> boxTexts() const { return messages.texts(); }
  test::MessageRig messages;
  // This refers into messages and must stay declared after it, since members are initialised in
  // the order of their declaration.
  ui::ScriptedHost& host = messages.host;
  kxtest::TempFolder current, program;
  std::string saved;
};

TEST_F(ParameterSettings, LoadingReportsTheFileByItsName) {
  ParameterFileState state;
  // With no file in either folder, the message names the program folder, the last place searched,
  // and the upper-case file name.
  EXPECT_EQ(LoadParameterFile(state, program.path(), 0), -1);
  EXPECT_EQ(boxTexts(), std::vector<std::string>{"Cannot open " + program / "DIZERARO.BIN" + "."});

  // The file is found under its lower-case name too, and the message then gives the name as found
  // on disk. This image is too short to be read as a parameter file.
  kx::test::writeBytes(program / "dizeraro.bin", kx::test::parameterFileImage(2000, 1024, 112, 0));
  EXPECT_EQ(LoadParameterFile(state, program.path(), 0), -1);
  EXPECT_EQ(boxTexts().back(), "Cannot read " + program / "dizeraro.bin" + ".");

  auto image = kx::test::parameterFileImage(2734, 2048, kx::test::headerSizeOf(16), 50000);
  // Bytes 952 and 953 are the port and the device type code, read back below as comPort and
  // deviceTypeCode.
  image[952] = 3;
  image[953] = ':';
  kx::test::writeBytes(current / "DIZERARO.BIN", image);
  EXPECT_EQ(LoadParameterFile(state, program.path(), 0), 0);
  // The unreadable file is still in the program folder. The count stays at two because the search
  // ends at the good file in the current folder.
  EXPECT_EQ(host.boxes().size(), 2u);
  EXPECT_EQ(state.path, current / "DIZERARO.BIN") << "the current folder comes first";
  ASSERT_TRUE(state.file && state.file->isOpen()) << "the start-up reads the image from it";
  EXPECT_EQ(state.block.comPort, 3);
  EXPECT_EQ(state.block.deviceTypeCode, ':');
  EXPECT_EQ(state.annotations.size(), 16u);
  // Annotations are 32 bytes each from byte 144 on, so the sixteenth begins at 144 + 480 = 624.
  // Checking the last one catches a wrong start as well as a wrong stride.
  EXPECT_EQ(0, std::memcmp(state.annotations[15].data(), &image[144 + 15 * 32], 32));
  // The image was built with 50000 data bytes, and the default file size is that amount plus the
  // header.
  EXPECT_EQ(state.defaultFileSize, 50000u + kx::test::headerSizeOf(16));
}

// A driver stand-in that records what the block hands to it.
struct DriverCalls {
  // The members are static because the driver table holds plain function pointers, which carry no
  // object. The value -1 stands for a call not made, as the block hands over positive numbers.
  static inline std::int32_t rms = -1, window = -1, trigger = -1;
  static std::int16_t SetRms(std::int16_t n) { return static_cast<std::int16_t>(rms = n); }
  static std::int16_t SetWindow(std::int16_t n) { return static_cast<std::int16_t>(window = n); }
  static std::int32_t SetTrigger(std::int32_t n) { return trigger = n; }
};

TEST(ApplyParameterBlock, SettingsAndTheDriverFollowTheBlock) {
  struct Case {
    const char* what;
    std::uint8_t letter;
    bool ethernet;
    std::uint16_t skip, divisor;
    // The limits are the lowest and the highest divisor. The highest is optional, and the 'F' rows
    // leave it out, so their divisor has no upper bound.
    RateLimits limits;
    std::uint16_t expectSkip, expectDivisor;
    double expectRate;  // letter 'F' only
  };
  const Case cases[] = {
      {"skip 0 becomes 1", ':', false, 0, 10, {1, 32768}, 1, 10, 0},
      {"skip 8 on a serial instrument becomes 1", ':', false, 8, 10, {1, 32768}, 1, 10, 0},
      {"skip 8 over Ethernet stays", ':', true, 8, 10, {1, 32768}, 8, 10, 0},
      {"divisor raised to the minimum", '1', false, 2, 100, {150, 65535}, 2, 150, 0},
      {"divisor lowered to the maximum", 'G', false, 2, 300, {13, 128}, 2, 128, 0},
      {"'F' with divisor 1: baud / 24", 'F', false, 1, 1, {1, std::nullopt}, 1, 1, 38400.0 / 24},
      {"'F' with divisor 3: baud / 48", 'F', false, 1, 3, {1, std::nullopt}, 1, 3, 38400.0 / 48},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The block starts as all zeros, so the palette words not set below are 0 and must leave the
    // built-in palettes as they are.
    ParameterBlock block{};
    block.skipFactor = c.skip;
    block.sampleRateDivisor = c.divisor;
    block.updateInterval = 50;
    block.acquisitionOptions = 0x00A5;
    block.rmsWindowSize = 64;
    block.f2vWindowSamples = 300;
    // 0x12345 needs more than 16 bits, so a trigger cut to the width of the other two driver
    // values would arrive as 0x2345 and fail.
    block.f2vTrigger = 0x12345;
    // The word holds four colours of 4 bits, lowest first: 1 and 2 go to slots 0 and 1, 3 and 4 to
    // slots 4 and 5. Slots 2 and 3 have no place in the word.
    block.userPalettes[3] = 0x4321;
    DeviceState device;
    device.isEthernet = c.ethernet;
    device.letters = ClassifyDeviceLetter(c.letter);
    device.baudRate = 38400;
    DriverExports driver;
    driver.SetRMSAvgSmp = &DriverCalls::SetRms;
    driver.SetF2VWinSmp = &DriverCalls::SetWindow;
    driver.SetF2VTrig = &DriverCalls::SetTrigger;
    AcquisitionSettings settings;
    ApplyParameterBlock(block, device, c.limits, &driver, settings);
    EXPECT_EQ(settings.skipFactor, c.expectSkip);
    // The divisor is kept twice: as read from the file and as limited for the instrument. In the
    // '1' row these are 100 and 150.
    EXPECT_EQ(settings.sampleRateDivisorRead, c.divisor);
    EXPECT_EQ(settings.sampleRateDivisor, c.expectDivisor);
    if (c.letter == 'F') {
      EXPECT_DOUBLE_EQ(settings.maximumAggregateRate, c.expectRate);
    }
    EXPECT_EQ(settings.updateInterval, 50);
    // The switches come from the low byte of the option word, and toByte must give the same byte
    // back, because a save writes it again.
    EXPECT_EQ(settings.switches.toByte(), 0xA5);
    EXPECT_TRUE(settings.switches.fastScroll && settings.switches.alarmOnTrigger);
    EXPECT_FALSE(settings.switches.openNewFileOnFull);
    EXPECT_EQ(settings.palettes[3], (Palette{1, 2, 0x05, 0x05, 3, 4})) << "slots 2 and 3 kept";
    EXPECT_EQ(settings.palettes[2], BuiltInPalettes()[2]) << "a zero word changes nothing";
    EXPECT_EQ(DriverCalls::rms, 64);
    EXPECT_EQ(DriverCalls::window, 300);
    EXPECT_EQ(DriverCalls::trigger, 0x12345);
    EXPECT_EQ(settings.f2vWindowSamples, 300);
  }
}

TEST_F(ParameterSettings, TheDefaultHeaderImageIsHandedOnAtItsStart) {
  auto image = kx::test::parameterFileImage(4466, 2592, kx::test::headerSizeOf(49), 7000);
  kx::test::writeBytes(current / "DIZERARO.BIN", image);
  ParameterFileState state;
  ASSERT_EQ(LoadParameterFile(state, program.path(), 0), 0);
  DataFileHeader copy{};
  unsigned records = 0;
  // The start value of -1 can't be a file position, so the check below also proves that the
  // callback was called.
  std::int64_t seenAt = -1;
  // The header is read into copy first, and the file is then moved back to the header's offset
  // before the callback gets it. The callback's own result becomes the result of the call.
  const int result = ReadDefaultHeaderImage(
      state.file->file(), state.layout.headerImageOffset, state.path, 0, copy, records,
      [&](plat::File& f) { seenAt = f.position(); return 0; });
  EXPECT_EQ(result, 0);
  EXPECT_EQ(records, 49u);
  EXPECT_EQ(copy.headerSize, kx::test::headerSizeOf(49));
  EXPECT_EQ(copy.dataBytes, 7000u);
  EXPECT_EQ(seenAt, 2592) << "the display set-up reads the header from its start";
  // A failing callback makes the whole call fail but raises no message. Messages are for a header
  // that can't be read.
  EXPECT_EQ(ReadDefaultHeaderImage(state.file->file(), 2592, state.path, 0, copy, records,
                                   [](plat::File&) { return -1; }),
            -1);
  EXPECT_TRUE(host.boxes().empty());

  // A source too short for the first 12 bytes, and a header size below the fixed header.
  kx::test::writeBytes(current / "short.KVR", std::vector<std::uint8_t>(8, 0));
  plat::File shortFile = plat::File::Open(current / "short.KVR", plat::FileAccess::Read,
                                          plat::FileShare::ReadWrite, plat::FileDisposition::OpenExisting);
  // No callback is passed, because the header is refused before one would be used.
  EXPECT_EQ(ReadDefaultHeaderImage(shortFile, 0, "short.KVR", 0, copy, records, nullptr), -1);
  kx::test::writeBytes(current / "bad.KVR", kx::test::parameterFileImage(200, 0, 40, 0));
  plat::File bad = plat::File::Open(current / "bad.KVR", plat::FileAccess::Read,
                                    plat::FileShare::ReadWrite, plat::FileDisposition::OpenExisting);
  EXPECT_EQ(ReadDefaultHeaderImage(bad, 0, "bad.KVR", 0, copy, records, nullptr), -1);
  EXPECT_EQ(boxTexts(), (std::vector<std::string>{"Cannot read short.KVR.", "Cannot read bad.KVR."}));
  EXPECT_EQ(records, 49u) << "a refused header leaves the program's copy alone";
}

TEST_F(ParameterSettings, SaveDefaultSetupStoresTheProgramsSettings) {
  auto image = kx::test::parameterFileImage(2734, 2048, kx::test::headerSizeOf(16), 90000);
  image[945] = 0x5A;  // the option word's high byte belongs to nobody here
  kx::test::writeBytes(current / "DIZERARO.BIN", image);
  // '1' keeps its maximum burst divisor and '7' does not, so the same save is checked on both
  // sides of that rule.
  for (std::uint8_t letter : {'1', '7'}) {
    SCOPED_TRACE(letter);
    // The image is written again for each letter, so that the second pass does not start from what
    // the first one saved.
    kx::test::writeBytes(current / "DIZERARO.BIN", image);
    ParameterFileState file;
    ASSERT_EQ(LoadParameterFile(file, program.path(), 0), 0);
    // SaveDefaultSetup opens the file itself by its path, so the handle left open by the load is
    // closed first.
    file.file->close();
    file.block.maxUsbBurstDivisor = 150;  // as the start-up stores it for a block with 0
    AcquisitionSettings settings;
    settings.updateInterval = 20;
    settings.switches.beepOnGap = settings.switches.zezaDod = true;
    settings.sampleRateDivisor = 150;
    // This flag is kept apart from the switches and must not show up in the saved option byte.
    settings.acquisitionFlags = AcquisitionFlag::exitOnFull;
    DeviceState device;
    device.letters = ClassifyDeviceLetter(letter);
    DefaultSetupState state;
    state.displayMode = 2;
    state.windowOrigin = {100, 200};
    state.annotations.assign(16, ChannelAnnotation{});
    std::strcpy(state.annotations[0].data(), "Pressure");
    state.header.channelCount = 2;
    // There are more records than the file's table of 16 can take, although only two channels are
    // in use. The save has to cut the list to the table and not write past it.
    state.records.assign(29, ChannelRecord{});
    state.records[0].physicalChannel = 1;
    state.records[1].physicalChannel = 2;
    ASSERT_EQ(SaveDefaultSetup(file.path, file, settings, device, state, 0), 0);

    ParameterFileState back;
    ASSERT_EQ(LoadParameterFile(back, program.path(), 0), 0);
    // The file stores the display mode one higher than the program counts it, so mode 2 is saved
    // as 3.
    EXPECT_EQ(back.block.displayModeCode, 3);
    EXPECT_EQ(back.block.updateInterval, 20);
    // The low byte 0x48 has two bits set, for the two switches turned on above. The high byte 0x5A
    // is the one already in the file, so the save must merge into the old word and not replace it.
    EXPECT_EQ(back.block.acquisitionOptions, 0x5A48);
    EXPECT_EQ(back.block.sampleRateDivisor, 150);
    EXPECT_EQ(back.block.acquisitionWindowOrigin[0], 100);
    EXPECT_EQ(back.block.acquisitionWindowOrigin[1], 200);
    EXPECT_STREQ(back.annotations[0].data(), "Pressure");
    EXPECT_EQ(back.file->imageRecords(), 16u) << "as many of the 29 records as the 16-channel table holds";
    // Storing the set-up must leave the default file size as it was, although the header is
    // rewritten.
    EXPECT_EQ(back.defaultFileSize, file.defaultFileSize);
    // Only the letter '1' instrument writes its burst divisor.
    std::uint16_t stored;
    // The bytes are copied out because the image is a plain byte array. For '7' the file must
    // still hold this value, and not the 150 that the program has in memory.
    std::memcpy(&stored, &image[1002], 2);
    EXPECT_EQ(back.block.maxUsbBurstDivisor, letter == '1' ? 150 : stored);
  }

  // A missing file gives 1 and a message, where a failed load gives -1.
  EXPECT_EQ(SaveDefaultSetup(current / "gone.BIN", {}, {}, {}, {}, 0), 1);
  EXPECT_EQ(boxTexts().back(), "Cannot open " + current / "gone.BIN" + ".");
}

// The channels of a set-up saved on the shipped 16-channel file come back at the next start,
// whichever channels the instrument offers beyond 16: a 91x's digital input 17 and the 70th
// channel of a module chain, both with their annotations.
TEST_F(ParameterSettings, SavedChannelsBeyondTheShippedTableComeBackAtTheNextStart) {
  struct Case {
    std::uint8_t letter;
    unsigned analogInputs;
    std::vector<unsigned> channels;  // 1-based
  };
  // Channel 17 lies beyond the 16 analog inputs of 'G', while channel 70 is within the 80 of 'd'
  // but beyond the shipped table. The last row stays inside that table.
  const Case cases[] = {
      {'G', 16, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17}},
      {'d', 80, {1, 2, 70}},
      {'d', 80, {3, 16}},  // a small set-up keeps the small header
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(1, static_cast<char>(c.letter)) + " up to " + std::to_string(c.channels.back()));
    test::InstrumentSetup instrument;
    instrument.letter = c.letter;
    kx::test::writeBytes(current / "DIZERARO.BIN", test::ParameterFileFor(instrument));
    // This repeats the steps of a start for both states. The header image has to be read before
    // the file is closed, and the file has to be closed before the save command opens it. The
    // letters and the input count are set before ApplyConfiguration, which works on them.
    const auto start = [&](ProgramState& s) {
      ASSERT_EQ(LoadParameterFile(s.parameterFile, program.path(), 0), 0);
      s.configuredLetter = c.letter;
      s.device.letters = ClassifyDeviceLetter(c.letter);
      s.device.analogInputs = c.analogInputs;
      auto image = s.parameterFile.file->readHeaderImage();
      ASSERT_TRUE(image);
      s.header = image->header;
      s.headerRecords = image->records;
      s.parameterFile.file->close();
      ASSERT_EQ(ApplyConfiguration(s, 0), 0);
    };

    // The user's set-up: the channels, a calibration and an annotation on the last one.
    auto before = std::make_unique<ProgramState>();
    // A fatal assertion inside the lambda leaves only the lambda, so the wrapper is needed to stop
    // the test itself.
    ASSERT_NO_FATAL_FAILURE(start(*before));
    before->header.channelCount = static_cast<std::uint16_t>(c.channels.size());
    // The highest channel decides the header size: above 16 it has room for 144 records, otherwise
    // for 29. The set-up with channels 3 and 16 therefore keeps the small one.
    before->header.headerSize = static_cast<std::uint16_t>(headerSizeFor(c.channels.back() > 16 ? 144 : 29));
    before->headerRecords.clear();
    for (unsigned number : c.channels) {
      ChannelRecord r{};
      r.physicalChannel = static_cast<std::uint8_t>(number);
      r.gainRange = 0x10;
      // The slope depends on the channel number, 0.07 for channel 70, so records that come back in
      // another channel's place are noticed.
      r.calSlope = 0.001 * number;
      std::memcpy(r.unitTag, "bar", 3);
      before->headerRecords.push_back(r);
    }
    // The edited header takes effect only through this call, which fills the channels, the enabled
    // flags and the scan order compared later.
    ASSERT_EQ(ApplyConfiguration(*before, 0), 0);
    ASSERT_EQ(before->enabledCount(), c.channels.size());
    const unsigned last = c.channels.back() - 1;
    // The annotation table must already reach past the 16 shipped entries, 70 of them for channel
    // 70, or the copy on the next line would write outside it.
    ASSERT_GT(before->parameterFile.annotations.size(), last);
    std::strcpy(before->parameterFile.annotations[last].data(), "Tank level");
    ASSERT_TRUE(DispatchCommand(*before, 0, kCmdSaveDefaultSetup));
    ASSERT_EQ(boxTexts(), std::vector<std::string>{});

    // A fresh state makes sure that whatever is found below came from the file and not from
    // memory.
    auto after = std::make_unique<ProgramState>();
    ASSERT_NO_FATAL_FAILURE(start(*after));
    EXPECT_EQ(boxTexts(), std::vector<std::string>{});
    EXPECT_EQ(after->scanOrder, before->scanOrder);
    for (unsigned number : c.channels) {
      SCOPED_TRACE(number);
      // Channel numbers count from 1 and the arrays from 0, so channel 70 is at index 69.
      const ChannelRecord& r = after->channels[number - 1];
      EXPECT_TRUE(after->enabled[number - 1]);
      EXPECT_EQ(r.calSlope, before->channels[number - 1].calSlope);
      // Only this one bit of the mode is compared, so a difference in the other bits does not fail
      // the test.
      EXPECT_EQ(r.channelMode & kInputShownDigital, before->channels[number - 1].channelMode & kInputShownDigital)
          << "shown as digital or not, as saved";
    }
    ASSERT_GT(after->parameterFile.annotations.size(), last);
    EXPECT_STREQ(after->parameterFile.annotations[last].data(), "Tank level");
    EXPECT_EQ(after->parameterFile.defaultFileSize, before->parameterFile.defaultFileSize);
  }
}

}  // namespace
}  // namespace kx::acq
