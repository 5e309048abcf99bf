// The About box's fields per instrument family and Channel Properties with its clipboard bytes.
#include "acquisition/dialogs/info_dialogs.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <optional>

#include "acquisition/dialogs/dialog_strings.h"
#include "acquisition/dialogs/template_style.h"
#include "acquisition/tests/support/program_rig.h"
#include "ui/tests/support/dialog_script.h"
#include "ui/window/clipboard.h"

namespace kx::acq {
namespace {

using ui::test::Click;
using ui::test::Expect;
using ui::test::Script;

// Checks the text fields of the About box, first from the function that builds them and then in
// the scripted dialog, and the channel properties with their clipboard text and stepping. The
// calibration time is shown as local time, so the fixture fixes the zone around each test. The
// message rig supplies the host that plays the scripts and records the boxes. The last test looks
// up each string id the dialogs list.
class InfoDialogs : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* zone = getenv("TZ");
    // Copied, because setenv may invalidate the pointer from getenv; nullopt keeps an unset
    // variable apart from an empty one.
    savedZone = zone ? std::optional<std::string>(zone) : std::nullopt;
    setenv("TZ", "UTC0", 1);
    // Makes the C library take up the changed variable.
    tzset();
  }
  void TearDown() override {
    if (savedZone) {
      setenv("TZ", savedZone->c_str(), 1);
    } else {
      // A variable that was unset before must be unset again, since an empty one would be a
      // different state.
      unsetenv("TZ");
    }
    tzset();
  }
  std::optional<std::string> savedZone;
  test::MessageRig rig;
};

TEST_F(InfoDialogs, AboutFieldsPerFamily) {
  struct Case {
    const char* name;
    std::uint8_t letter;
    bool ethernet;
    std::array<std::uint8_t, 5> identity;
    std::uint8_t optionByte;
    AboutFields fields;
  };
  const std::array<std::uint8_t, 5> id{0x01, 0x23, 0x45, 0x67, 0x89};
  const std::string cal = "Last Calibrated: 03-02-05 07:08:09";
  const std::string fw = "Firmware Version: 2.14";
  // Serial devices show the identity bytes as ten hex digits, Ethernet ones 0xABCDEF as 00ABCDEF
  // with two digits after it. For letter 'G' those two are 01 with option byte 0 and 00 with
  // option byte 1, while letter '1' has 00 with option byte 0.
  const Case cases[] = {
      {"serial standard stream", '^', false, id, 0, {"Serial #: 0123456789", "", ""}},
      {"serial, no identity", '^', false, {}, 0, {"", "", ""}},
      {"selectable model shows no serial", '6', false, id, 0, {"", "", ""}},
      {"family without groups", 'F', false, id, 0, {"", "", ""}},
      {"serial t0 device", '0', false, id, 0, {"Serial #: 0123456789", cal, fw}},
      {"ethernet t0 device", '1', true, {}, 0, {"Serial #: 00ABCDEF00", cal, fw}},
      {"ethernet 91x, option byte 0", 'G', true, {}, 0, {"Serial #: 00ABCDEF01", cal, fw}},
      {"ethernet 91x, option byte 1", 'G', true, {}, 1, {"Serial #: 00ABCDEF00", cal, fw}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    AboutInfo info;
    info.groups = ClassifyDeviceLetter(c.letter).groups;
    info.isEthernet = c.ethernet;
    info.identity = c.identity;
    info.ethernetSerial = 0xABCDEF;
    info.optionByte = c.optionByte;
    // 2 March 2005, 07:08:09 UTC, which the field shows as month, day and two-digit year.
    info.calibrationTime = 1109747289;
    info.firmware = "2.14";
    const AboutFields f = AboutFieldsFor(info);
    EXPECT_EQ(f.serial, c.fields.serial);
    EXPECT_EQ(f.lastCalibrated, c.fields.lastCalibrated);
    EXPECT_EQ(f.firmware, c.fields.firmware);
  }
  // A fresh record for the dialog itself, so nothing is carried over from the last case.
  AboutInfo info;
  info.groups = ClassifyDeviceLetter('0').groups;
  info.identity = id;
  rig.host.scriptDialog(
      Script("ABOUTBOX", {Expect(kAboutVersion, "Version 3.70"), Expect(kAboutSerial, "Serial #: 0123456789"), "OK"}));
  EXPECT_EQ(RunAboutDialog(0, info, "/nonexistent/VORNA361.BMP"), 1);
  EXPECT_TRUE(rig.host.boxes().empty()) << "a missing logo is no error";
}

TEST_F(InfoDialogs, PropertiesCopyExactBytesAndStepThroughChannels) {
  ProgramState s;
  // Channel 2 stands second in the scan, so its position is 1; the text shows position and channel
  // counted from one, as 2 and 3.
  s.scanOrder = {0, 2, 5};
  for (unsigned c : s.scanOrder) s.enabled[c] = true;
  s.channels[2] = makeDefaultChannelRecord(3);
  s.channels[2].gainRange = 0;
  s.channels[2].channelMode = 0;
  // With this slope 8192 counts either side of zero give the 5.0000 and -5.0000 of the expected
  // text.
  s.channels[2].calSlope = 10.0 / 16384;
  // An interval of 0.01 s is the 100 Hz expected below.
  s.header.sampleInterval = 0.01;
  // The zeroed annotations also end the text, as the copy below brings four letters and no
  // terminator.
  s.parameterFile.annotations.assign(16, ChannelAnnotation{});
  std::memcpy(s.parameterFile.annotations[2].data(), "Flow", 4);
  const PropertiesInput in = PropertiesInputFor(s, 2, "C:\\DATA\\RUN.KVR");
  EXPECT_EQ(in.scanPosition, 1u);

  ChannelStep step;
  // The copy button leaves the dialog open; Next closes it and steps from 2 to 5, past the
  // channels that are not enabled.
  rig.host.scriptDialog(Script("PROPERTIESBOX", {Click(kPropertiesToClipboard), Click(kNextButton)}));
  EXPECT_EQ(RunPropertiesDialog(0, in, s.enabled, step), -1);
  EXPECT_EQ(step.channel, 5);
  ASSERT_TRUE(ui::OpenClipboard(0));
  const auto clip = ui::GetClipboardData(ui::CF_TEXT);
  // Closed before the assertion, which could otherwise leave the test with the clipboard open.
  ui::CloseClipboard();
  ASSERT_TRUE(clip.has_value());
  const std::string expected =
      "Playback channel\t2\r\nAcquisition channel\t3\r\nSample rate (Hz)\t100\r\nSample rate divisor\t1\r\n"
      "Effective sample rate (Hz)\t100\r\nAcquisition method\tAverage\r\nInput type\tLinear\r\nGain\t1\r\n"
      "Input level top\t5.0000\r\nInput units\tVolt\r\nInput level bottom\t-5.0000\r\n"
      "Dynamic range top\t5.0000\r\nEngineering units\tVolt\r\nDynamic range bottom\t-5.0000\r\n"
      "User annotation\tFlow\r\nFile\tC:\\DATA\\RUN.KVR\r\n";
  std::vector<std::uint8_t> bytes(expected.begin(), expected.end());
  // CF_TEXT ends with a null byte, and it counts in the stored size.
  bytes.push_back(0);
  EXPECT_EQ(clip->bytes, bytes);

  rig.host.scriptDialog(Script("PROPERTIESBOX", {Click(kPreviousButton)}));
  EXPECT_EQ(RunPropertiesDialog(0, in, s.enabled, step), -1);
  EXPECT_EQ(step.channel, 0);
  // Cancel must replace the channel left in `step` by the run before.
  rig.host.scriptDialog("PROPERTIESBOX: Cancel");
  EXPECT_EQ(RunPropertiesDialog(0, in, s.enabled, step), -1);
  EXPECT_EQ(step.channel, -1);

  ui::SetClipboardHeldElsewhere(true);
  rig.host.scriptDialog(Script("PROPERTIESBOX", {Click(kPropertiesToClipboard), "Cancel"}));
  RunPropertiesDialog(0, in, s.enabled, step);
  // Released before the check, so the setting does not reach later tests.
  ui::SetClipboardHeldElsewhere(false);
  EXPECT_EQ(rig.texts(), std::vector<std::string>{"Another window already has clipboard open."});
}

}  // namespace
}  // namespace kx::acq

namespace kx::acq {
namespace {

TEST(DialogTexts, EveryIdTheDialogsNameHasItsText) {
  test::MessageRig rig;
  for (StringId id : dialog_text::kAll) {
    // The number is printed on failure, because the loop alone would not tell which id has no
    // text.
    EXPECT_TRUE(ui::LoadStringText(static_cast<ui::UINT>(id)).has_value()) << static_cast<unsigned>(id);
  }
}

}  // namespace
}  // namespace kx::acq
