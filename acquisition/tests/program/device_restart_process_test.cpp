// The device restart on the real Ethernet road: the simulated TCP instrument, the TCP build of the
// driver with its scan helper, the compressor and the disk writer, and KX361ANT under the process
// script host. The instrument drops the link during a scan; KivrelAlarm 0x101, sent three times,
// runs exactly one restart, which reconnects, and the scan goes on; the alarm sound plays until
// 0x102 stops it; the program then ends in order (the restart thread joined).
#include <gtest/gtest.h>

#include "acquisition/status/alarms.h"
#include "acquisition/tests/support/ethernet_road_rig.h"
#include "common/parameter_block.h"
#include "platform/settings.h"

namespace kx::acq {
namespace {

class DeviceRestartRoad : public test::EthernetRoad {
 protected:
  DeviceRestartRoad() : EthernetRoad("651", 'G') {}  // an instance of the 640 family (91x instruments)
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(prepare(AcquisitionOption::alarmOnTrigger));
    std::string scheme = kSoundSchemeKey;
    scheme += "\\Limit\\.Current";
    scheme_ = plat::SettingsKey::Open(plat::SettingsRoot::CurrentUser, scheme, true);
    ASSERT_TRUE(scheme_ && scheme_.setString("", "alarm.wav"));
  }
  void TearDown() override {
    if (scheme_) scheme_.deleteValue("");
    EthernetRoad::TearDown();
  }

  std::size_t Count(const std::string& line) const {
    const std::string text = Record();
    std::size_t n = 0;
    for (std::size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1)) ++n;
    return n;
  }
  void alarm(std::uint32_t code) {
    ASSERT_TRUE(ui::PostMessage(window_, ui::RegisterWindowMessage("KivrelAlarm"), code, 0));
  }

  plat::SettingsKey scheme_;
};

TEST_F(DeviceRestartRoad, ADeviceQuitRunsOneRestartThatReconnectsAndTheScanGoesOn) {
  ASSERT_NO_FATAL_FAILURE(startProgram());
  ASSERT_TRUE(advances(200)) << "the scan runs: " << Record();
  ASSERT_EQ(instrument_.connectionsAccepted(), 1);

  instrument_.refuseFor(1500);  // drops the link, then refuses connections for a while
  ASSERT_TRUE(kx::testing::WaitUntil(kLong, [&] { return !instrument_.connected(); }));
  for (int i = 0; i < 3; ++i) alarm(kAlarmDeviceQuit);
  ASSERT_TRUE(kx::testing::WaitUntil(kLong, [&] { return instrument_.connectionsAccepted() >= 2; })) << Record();
  EXPECT_TRUE(advances(2000)) << "the scan goes on after the reconnect";
  EXPECT_EQ(instrument_.connectionsAccepted(), 2) << "exactly one restart";
  const std::string sound = "|" + plat::SystemFolder() + "MEDIA/alarm.wav";
  EXPECT_GE(Count("SOUND|PlaySound|2000B" + sound), 1u) << Record();
  EXPECT_EQ(Count("SOUND|PlaySound|0|\n"), 0u);

  alarm(kAlarmReset);
  ASSERT_TRUE(kx::testing::WaitUntil(kLong, [&] { return Count("SOUND|PlaySound|0|\n") == 1; })) << Record();

  ASSERT_TRUE(ui::PostMessage(window_, ui::WM_CLOSE, 0, 0));
  ASSERT_EQ(plat::WaitForProcess(*program_, kLong), plat::WAIT_OBJECT_0);
  EXPECT_EQ(plat::GetExitCodeProcess(*program_), 0u);
  EXPECT_EQ(instrument_.connectionsAccepted(), 2);
}

}  // namespace
}  // namespace kx::acq
