// UnitDesk as a real process: started in a program folder with its shipped templates and a
// stand-in acquisition program that records its arguments, it finds two simulated USB instruments
// (ptys and a generated sysfs tree, one on each serial driver), prepares both device folders,
// starts the acquisition program for the selected one, writes the [Global] keys, and ends with
// exit code 0 on WM_CLOSE; in install mode "Cancel" ends it with -2 and the install result file.
// (The network roads are left out: the program's adapters are the system's, and the simulated
// network instruments answer loopback peers only.)
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "devicemanager/desk/main_form.h"
#include "devicemanager/desk/tests/support/usb_sysfs.h"
#include "devicemanager/templates/parameter_templates.h"
#include "platform/folders.h"
#include "platform/ini_file.h"
#include "platform/process.h"
#include "platform/tests/support/child_process.h"
#include "platform/ticks.h"
#include "sim/port_runner.h"
#include "sim/testing/port_folder.h"
#include "sim/unit_instrument.h"
#include "ui/window/message_queue.h"
#include "ui/window/messages.h"
#include "ui/window/window.h"

namespace kx::dm {
namespace {

namespace fs = std::filesystem;

constexpr int kUsbPort = 7;
constexpr int kSecondUsbPort = 8;
constexpr int kWaitMs = 60000;

std::string contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void writeBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<std::streamsize>(bytes.size()));
}

void writeProgram(const std::string& path, const std::string& script) {
  std::ofstream(path) << script;
  fs::permissions(path, fs::perms::owner_all);
}

// Polls until `done` holds; false after kWaitMs.
template <typename Pred>
bool waitFor(Pred done) {
  const auto start = plat::GetTickCount64();
  while (!done()) {
    if (plat::GetTickCount64() - start > kWaitMs) return false;
    plat::Sleep(20);
  }
  return true;
}

std::string globalKey(const std::string& ini, const char* key) {
  char value[256];
  plat::GetPrivateProfileString("Global", key, "", value, sizeof value, ini.c_str());
  return value;
}

sim::UnitConfig unit(const std::string& serial, int model) {
  sim::UnitConfig c;
  c.modelCode = model;
  if (model >= 1000) c.firmware = "22";
  c.serialNumber = serial;
  c.standAlone = true;
  return c;
}

class UnitDeskProcess : public ::testing::Test {
 protected:
  UnitDeskProcess() : prog_(root_ / "prog"), win_(root_ / "win"), ini_(win_ + "/ZODAROZ.INI") {
    fs::create_directories(prog_ + "/Drivers");
    fs::create_directories(win_);
    for (const ParameterTemplate& t : ParameterTemplates())
      writeBytes(prog_ + "/Drivers/" + std::string(t.file), ParameterTemplateImage(t));
    writeProgram(prog_ + "/Drivers/KxSetup", "#!/bin/sh\nexit 0\n");
    // The acquisition program's stand-in: its arguments, one a line, in its working folder.
    writeProgram(prog_ + "/KX361ANT", "#!/bin/sh\nfor a in \"$@\"; do echo \"$a\"; done > started.txt\n");
  }
  ~UnitDeskProcess() override {
    if (program_ && plat::IsProcessAlive(*program_)) kxtest::killAndReap(*program_);
    for (const char* name : {"KX_UI_HOST", "KX_UI_BOX_RECORD", "KX_SYSFS_ROOT", "KX_DEV_ROOT"}) ::unsetenv(name);
  }

  void start(const std::vector<std::string>& switches) {
    const char* bin = std::getenv("KX_BIN_DIR");
    std::vector<std::string> argv{(bin && *bin ? std::string(bin) + "/" : plat::ProgramFolder()) + "UnitDesk"};
    argv.insert(argv.end(), switches.begin(), switches.end());
    const std::string config = plat::ConfigFolder();
    ::setenv("KX_UI_HOST", "script", 1);
    ::setenv("KX_UI_BOX_RECORD", (root_ / "boxes.txt").c_str(), 1);
    ::setenv("KX_SYSFS_ROOT", (root_ / "sys").c_str(), 1);
    ::setenv("KX_DEV_ROOT", (root_ / "dev").c_str(), 1);
    ::setenv("KX_CONFIG_DIR", win_.c_str(), 1);
    plat::SpawnOptions options = kxtest::attachedChild();
    options.workingDir = prog_;
    program_ = plat::SpawnProcess(argv, options);
    ::setenv("KX_CONFIG_DIR", config.c_str(), 1);
    ASSERT_TRUE(program_);
  }
  // The started program's form with `caption`: another test may show a form of the same caption
  // at the same time.
  ui::HWND StartedForm(const char* caption) const { return ui::FindProcessWindow(program_->pid, "", caption); }

  kxtest::TempFolder root_;
  sim::PortFolder ports_;
  const std::string prog_, win_, ini_;
  std::optional<plat::ProcessRef> program_;
};

TEST_F(UnitDeskProcess, FindsInstrumentsPreparesFoldersStartsTheAcquisitionProgramAndEnds) {
  sim::EngineRunner<sim::UnitInstrument> first(kUsbPort, unit("00070007", 913));
  ASSERT_TRUE(first.ok());
  test::ListUsbSerialDevice(root_.path(), ports_.path(), kUsbPort, "ttyACM0", "cdc_acm", 913);
  sim::EngineRunner<sim::UnitInstrument> second(kSecondUsbPort, unit("00080008", 4180));
  ASSERT_TRUE(second.ok());
  test::ListUsbSerialDevice(root_.path(), ports_.path(), kSecondUsbPort, "ttyUSB0", "ftdi_sio", 4180);
  plat::WritePrivateProfileString("Global", "Timeout", "2000", ini_.c_str());

  start({"debug", "noxport", "noremote"});

  // The second instrument's folder is the discovery's last step before the list is filled and
  // row 0 (the first instrument) selected in the same turn of the program's loop.
  const std::string usbFolder = prog_ + "/00070007", secondFolder = prog_ + "/00080008";
  ASSERT_TRUE(waitFor([&] { return fs::exists(secondFolder + "/Dizeraro.bin") && fs::exists(secondFolder + "/KXSetup"); }))
      << contents(prog_ + "/Debug913.log") << contents(root_ / "boxes.txt");
  const std::string serialTemplate = contents(prog_ + "/Drivers/Firno913.bin");
  EXPECT_EQ(contents(usbFolder + "/Dizeraro.bin"), serialTemplate);
  EXPECT_EQ(contents(secondFolder + "/Dizeraro.bin"), contents(prog_ + "/Drivers/Firno418.bin"));
  EXPECT_TRUE(fs::exists(usbFolder + "/KXSetup"));

  ui::HWND form = 0;
  ASSERT_TRUE(waitFor([&] { return (form = StartedForm(kNormalCaption)) != 0; }));
  ASSERT_TRUE(ui::PostMessage(form, ui::WM_COMMAND, ui::MAKEWPARAM(kStartKivrel, ui::BN_CLICKED), 0));

  ASSERT_TRUE(waitFor([&] { return !globalKey(ini_, "DeviceID").empty(); }));
  EXPECT_EQ(globalKey(ini_, "DLLName"), "KX107NT.DLL");
  EXPECT_EQ(globalKey(ini_, "DeviceID"), "COM7 913 115200");
  const std::string device = globalKey(ini_, "Device");
  EXPECT_EQ(device.rfind("KX-913-U", 0), 0u) << device;
  EXPECT_NE(device.find("(00070007)"), std::string::npos) << device;
  ASSERT_TRUE(waitFor([&] { return contents(usbFolder + "/started.txt").find('\n') != std::string::npos; }));
  EXPECT_EQ(contents(usbFolder + "/started.txt"), "-DKX107NT.DLL\n");
  std::string expected = serialTemplate;
  expected[952] = static_cast<char>(kUsbPort);
  EXPECT_EQ(contents(usbFolder + "/Dizeraro.bin"), expected) << "only the COM port byte is written";

  ASSERT_TRUE(ui::PostMessage(form, ui::WM_CLOSE, 0, 0));
  ASSERT_EQ(plat::WaitForProcess(*program_, kWaitMs), plat::WAIT_OBJECT_0);
  EXPECT_EQ(plat::GetExitCodeProcess(*program_), 0u);
  EXPECT_FALSE(fs::exists(root_ / "boxes.txt")) << contents(root_ / "boxes.txt");
  const std::string log = contents(prog_ + "/Debug913.log");
  for (const char* line : {"GetComPort3 found 2 Vorna devices.", "GetSerialNumber returned: 00080008",
                           "PlatFormID: ", "Shell: ", "Version: 1.54"})
    EXPECT_NE(log.find(line), std::string::npos) << line;
}

TEST_F(UnitDeskProcess, InstallModeCancelEndsWithMinusTwoAndTheResultFile) {
  start({"install", "nousb", "noxport", "noremote"});
  ui::HWND form = 0;
  ASSERT_TRUE(waitFor([&] { return (form = StartedForm(kInstallCaption)) != 0; }));
  ASSERT_TRUE(ui::PostMessage(form, ui::WM_COMMAND, ui::MAKEWPARAM(kInstallCancel, ui::BN_CLICKED), 0));
  ASSERT_EQ(plat::WaitForProcess(*program_, kWaitMs), plat::WAIT_OBJECT_0);
  EXPECT_EQ(plat::GetExitCodeProcess(*program_), 254u) << "the exit code -2 as the system reports it";
  const std::string result = win_ + "/KX913Install.ini";
  char value[16];
  plat::GetPrivateProfileString("Install", "InstallDevice", "", value, sizeof value, result.c_str());
  EXPECT_STREQ(value, "-2");
  plat::GetPrivateProfileString("Install", "DevicesFound", "", value, sizeof value, result.c_str());
  EXPECT_STREQ(value, "0");
  EXPECT_TRUE(fs::exists(prog_ + "/Install913.log"));
}

TEST_F(UnitDeskProcess, ALogThatCannotBeCreatedIsToldAndInstallModeStillAnswers) {
  fs::create_directories(prog_ + "/Install913.log");  // a folder in the log's place: no file can be made
  start({"install", "nousb", "noxport", "noremote"});
  ui::HWND form = 0;
  ASSERT_TRUE(waitFor([&] { return (form = StartedForm(kInstallCaption)) != 0; }))
      << contents(root_ / "boxes.txt");
  ASSERT_TRUE(ui::PostMessage(form, ui::WM_COMMAND, ui::MAKEWPARAM(kInstallCancel, ui::BN_CLICKED), 0));
  ASSERT_EQ(plat::WaitForProcess(*program_, kWaitMs), plat::WAIT_OBJECT_0);
  EXPECT_EQ(plat::GetExitCodeProcess(*program_), 254u);
  char value[16];
  plat::GetPrivateProfileString("Install", "InstallDevice", "", value, sizeof value, (win_ + "/KX913Install.ini").c_str());
  EXPECT_STREQ(value, "-2");
  EXPECT_NE(contents(root_ / "boxes.txt").find("Cannot create the log file in"), std::string::npos)
      << contents(root_ / "boxes.txt");
}

}  // namespace
}  // namespace kx::dm
