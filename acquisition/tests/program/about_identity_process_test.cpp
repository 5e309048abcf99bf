// The About box of a running acquisition names the instrument it was started on: the program's
// whole start-up runs in this process against the real driver copy, server and the simulated
// instrument, and Help About then shows the instrument's own calibration time and firmware
// revision, as the instrument answered them to the server's identification.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "acquisition/dialogs/channel_properties_text.h"
#include "acquisition/dialogs/info_dialogs.h"
#include "acquisition/ids/command_ids.h"
#include "acquisition/startup/startup.h"
#include "acquisition/tests/support/in_process_program.h"
#include "sim/family_profile.h"
#include "ui/tests/support/dialog_script.h"
#include "ui/window/messages.h"

namespace kx::acq {
namespace {

struct AboutCase {
  std::uint8_t letter;
  const char* firmware;  // the revision the instrument's "A2" answer stands for
};

class AboutIdentity : public test::InProcessProgram, public ::testing::WithParamInterface<AboutCase> {
 protected:
  void SetUp() override { StartInstrument(16, 2, GetParam().letter, false, 38400); }
};

// ':' answers "42" (T0 revision 16 x 4 + 2 = 66, read 0.66); 'G' answers "1203" (91x digits 2, 0, 3).
INSTANTIATE_TEST_SUITE_P(Families, AboutIdentity,
                         ::testing::Values(AboutCase{':', "0.66"}, AboutCase{'G', "2.03"}),
                         [](const auto& info) { return std::string("Letter") + std::to_string(info.param.letter); });

TEST_P(AboutIdentity, ShowsTheInstrumentsCalibrationTimeAndFirmware) {
  ProgramState& s = NewProgram();
  s.arguments = DriverArgument();
  window_ = CreateMainWindow("KX361AC-about");
  ASSERT_EQ(RunStartup(s, window_), 0) << ::testing::PrintToString(messages_.texts());

  // The instrument's calibration memory starts with the time of its last calibration.
  const std::vector<std::uint8_t> calibration = sim::expectedCalibrationBuffer(*sim::profileFor(GetParam().letter));
  ASSERT_GE(calibration.size(), 4u);
  std::uint32_t calibrated = 0;
  std::memcpy(&calibrated, calibration.data(), sizeof calibrated);

  messages_.host.scriptDialog(ui::test::Script("ABOUTBOX", {"OK"}));
  ui::SendMessage(window_, ui::WM_COMMAND, kCmdAbout, 0);
  ASSERT_FALSE(messages_.host.dialogs().empty());
  const ui::ShownDialog& about = messages_.host.dialogs().back();
  ASSERT_EQ(about.name, "ABOUTBOX");
  EXPECT_EQ(about.final.at(kAboutLastCalibrated).text, "Last Calibrated: " + FormatDateTime(calibrated));
  EXPECT_EQ(about.final.at(kAboutFirmware).text, std::string("Firmware Version: ") + GetParam().firmware);
}

}  // namespace
}  // namespace kx::acq
