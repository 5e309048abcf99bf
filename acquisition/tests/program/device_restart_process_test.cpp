// The device restart on the real Ethernet road: the simulated TCP instrument, the TCP build of the
// driver with its scan helper, the compressor and the disk writer, and KX361ANT under the process
// script host. The instrument drops the link during a scan; KivrelAlarm 0x101, sent three times,
// runs exactly one restart, which reconnects, and the scan goes on; the alarm sound plays until
// 0x102 stops it; the program then ends in order (the restart thread joined).
#include <gtest/gtest.h>

#include <fstream>
#include <optional>

#include "acquisition/status/alarms.h"
#include "acquisition/tests/support/dialog_answers.h"
#include "acquisition/tests/support/instrument_setup.h"
#include "testing/server/acquisition_double.h"
#include "common/control_block.h"
#include "common/object_names.h"
#include "common/parameter_block.h"
#include "platform/file.h"
#include "platform/folders.h"
#include "platform/process.h"
#include "platform/settings.h"
#include "platform/shared_memory.h"
#include "platform/tests/support/child_process.h"
#include "sim/family_profile.h"
#include "sim/tcp_instrument.h"
#include "ui/bus/message_bus.h"
#include "ui/window/message_queue.h"

namespace kx::acq {
namespace {

constexpr std::uint32_t kLong = 60000;
constexpr const char* kCode = "651";  // an instance of the 640 family (91x instruments)

class DeviceRestartRoad : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(instrument_.ok());
    const std::string bin = kx::testing::BuildFolder();
    system_ = work_ / "system/";
    plat::CreateFolders(system_);
    const std::string code = kCode;
    for (const auto& [built, copy] : {std::pair<std::string, std::string>{"KX640NT.so", "KX" + code + "NT.so"},
                                      {"KXSCN640", "KXSCN" + code},
                                      {"KXCMP100", "KXCMP" + code},
                                      {"KVRDK100", "KVRDK" + code}}) {
      ASSERT_TRUE(plat::CopyFile(bin + built, system_ + copy, false)) << built;
    }
    ::setenv("KX_SYSTEM_DIR", system_.c_str(), 1);
    test::InstrumentSetup setup;
    setup.letter = 'G';
    std::vector<std::uint8_t> parameters = test::ParameterFileFor(setup);
    parameters[944] |= AcquisitionOption::alarmOnTrigger;
    kx::test::writeBytes(work_ / "DIZERARO.BIN", parameters);
    std::string scheme = kSoundSchemeKey;
    scheme += "\\Limit\\.Current";
    scheme_ = plat::SettingsKey::Open(plat::SettingsRoot::CurrentUser, scheme, true);
    ASSERT_TRUE(scheme_ && scheme_.setString("", "alarm.wav"));
  }
  void TearDown() override {
    disk_.close();
    if (program_ && plat::IsProcessAlive(*program_)) kxtest::killAndReap(*program_);
    if (scheme_) scheme_.deleteValue("");
    ::unsetenv("KX_SYSTEM_DIR");
  }

  std::string Record() const {
    std::ifstream in(work_ / "boxes.txt");
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  std::size_t Count(const std::string& line) const {
    const std::string text = Record();
    std::size_t n = 0;
    for (std::size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1)) ++n;
    return n;
  }

  void startProgram() {
    const std::string program = kx::testing::BuildFolder() + "KX361ANT";
    ::setenv("KX_UI_HOST", "script", 1);
    ::setenv("KX_UI_BOX_RECORD", (work_ / "boxes.txt").c_str(), 1);
    ::setenv("KX_UI_SOUND_RECORD", (work_ / "boxes.txt").c_str(), 1);
    ::setenv("KX_UI_DIALOG_ANSWERS", test::ExitOk().c_str(), 1);
    plat::SpawnOptions options = kxtest::attachedChild();
    options.workingDir = work_.path();
    program_ = plat::SpawnProcess(
        {program, std::string("-DKX") + kCode + "NT.DLL", "-N" + instrument_.address(), work_ / "RUN1.KVR", "1000"},
        options);
    ::unsetenv("KX_UI_HOST");
    ::unsetenv("KX_UI_SOUND_RECORD");
    ::unsetenv("KX_UI_DIALOG_ANSWERS");
    ASSERT_TRUE(program_);
    ASSERT_TRUE(kx::testing::WaitUntil(kLong, [&] {
      disk_ = plat::SharedMapping::openExisting(std::string(kDiskBufferName) + kCode);
      return static_cast<bool>(disk_);
    })) << Record();
    ASSERT_TRUE(kx::testing::WaitUntil(kLong, [&] { return cb().acqWindow != 0; })) << Record();
    window_ = cb().acqWindow;
  }
  AcquisitionControlBlock& cb() { return *controlBlockOf(disk_.data()); }
  std::uint64_t produced() {
    return std::uint64_t{atomicWrapCount(cb()).load()} * cb().ringSamples + atomicWriteIndex(cb()).load();
  }
  bool advances(std::uint64_t by) {
    const std::uint64_t from = produced();
    return kx::testing::WaitUntil(kLong, [&] { return produced() >= from + by; });
  }
  void alarm(std::uint32_t code) {
    ASSERT_TRUE(ui::PostMessage(window_, ui::RegisterWindowMessage("KivrelAlarm"), code, 0));
  }

  kxtest::TempFolder work_;
  std::string system_;
  sim::TcpInstrument instrument_{*sim::profileFor('G')};
  plat::SettingsKey scheme_;
  std::optional<plat::ProcessRef> program_;
  plat::SharedMapping disk_;
  std::uint32_t window_ = 0;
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
