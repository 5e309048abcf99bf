// The program's start-up failures, one row each, against the real driver copy and server: each
// ends the start-up with its message and the program's exit code, and leaves no server behind.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <optional>

#include "acquisition/messages/program_strings.h"
#include "acquisition/tests/support/instrument_setup.h"
#include "acquisition/tests/support/program_rig.h"
#include "acquisition/window/program_entry.h"
#include "testing/server/acquisition_double.h"
#include "testing/server/server_session.h"
#include "common/control_block.h"
#include "common/object_names.h"
#include "platform/dynamic_library.h"
#include "platform/filenames.h"
#include "platform/shared_memory.h"
#include "platform/ticks.h"
#include "platform/process.h"
#include "platform/tests/support/child_process.h"
#include "ui/window/string_table.h"
#include "ui/window/window.h"

namespace kx::acq {
namespace {

// A process that holds the driver instance: opens it passively and records itself in slot 0.
int HoldInstance(const std::vector<std::string>& args) {
  plat::Library library = plat::Library::Load(args.at(0));
  auto open = library.proc<std::int32_t (*)(std::uint32_t)>("kx_open");
  auto setProcess = library.proc<std::uint32_t (*)(std::uint32_t, std::int32_t)>("SetDevProcess");
  if (!open || !setProcess || open(0x8000 | ('-' << 8) | std::stoi(args.at(1))) != 0) return 3;
  setProcess(0, plat::GetCurrentProcessId());
  kxtest::writeFile(args.at(2));
  for (;;) plat::Sleep(1000);
}
// A helper of a program that was killed: it holds the instance that program opened, in the
// server's slot, with the program's slot empty. "ends" ends a second after another process
// came to hold the instance, as a disk writer that first puts its last scans into the file (a
// new start meets it on its way out, well before the start has opened the device); "stays"
// never ends by itself; "buffer" stands for a disk writer that the process table no longer names
// (the table was started afresh after the server left): it holds the program's disk buffer and
// never ends by itself.
int LeftHelper(const std::vector<std::string>& args) {
  if (args.at(3) == "buffer") {
    plat::Library library = plat::Library::Load(args.at(0));
    auto setProcess = library.proc<std::uint32_t (*)(std::uint32_t, std::int32_t)>("SetDevProcess");
    if (!setProcess) return 3;
    setProcess(0, -1);
    const auto code = kx::InstanceCode::fromModuleFileName(plat::FileNamePart(args.at(0)));
    plat::SharedMapping disk = plat::SharedMapping::create(objectName(kDiskBufferName, *code), DISK_BUFFER_BYTES);
    if (!disk) return 3;
    kxtest::writeFile(args.at(2));
    for (;;) plat::Sleep(1000);
  }
  plat::Library library = plat::Library::Load(args.at(0));
  auto open = library.proc<std::int32_t (*)(std::uint32_t)>("kx_open");
  auto setProcess = library.proc<std::uint32_t (*)(std::uint32_t, std::int32_t)>("SetDevProcess");
  auto attached = library.proc<std::int32_t (*)()>("GetAttachCount");
  if (!open || !setProcess || !attached || open(0x8000 | ('-' << 8) | std::stoi(args.at(1))) != 0) return 3;
  setProcess(0, -1);
  setProcess(1, plat::GetCurrentProcessId());
  kxtest::writeFile(args.at(2));
  const bool ends = args.at(3) == "ends";
  while (!ends || attached() < 2) plat::Sleep(10);
  plat::Sleep(1000);
  return 0;
}
const bool kRoles = kxtest::runChildRoleIfRequested({{"hold-instance", HoldInstance}, {"left-helper", LeftHelper}});

std::int32_t OldDriverInfo(void* record) {
  std::memcpy(static_cast<char*>(record) + 62, "SDK VERSION  3.10  ", 19);
  return 0;
}
std::uint32_t SilentServerStart(const char*, const char*, const char*, const char*) { return 0; }

struct Row {
  const char* what;
  std::vector<std::string> extraArguments;  // after "-D<instance>"
  std::function<void(DriverExports&)> afterBind;
  bool missingPort = false;
  bool holdInstance = false;
  bool removeDriverTooOldText = false;
  std::vector<std::string> boxes;  // "%L" stands for the library, "%P" the port, "%F/" the folder
  int exitCode = 0;
  bool badLibraryOption = false;
  std::function<void(const std::string& folder)> prepare;  // the parameter file's folder
  bool usbWithoutPort = false;  // port 0 in the parameter file: the USB look-up finds nothing
  const char* leftHelper = nullptr;  // "ends", "stays" or "buffer": a killed program's helper holds the instance
};

class StartupFailures : public ::testing::Test {
 protected:
  void SetUp() override {
    // No USB serial devices: the look-up sees an empty system.
    setenv("KX_SYSFS_ROOT", (folder_ / "sys").c_str(), 1);
    char buffer[4096];
    saved_ = ::getcwd(buffer, sizeof buffer) ? buffer : "/";
    ASSERT_EQ(::chdir(folder_.path().c_str()), 0);
  }
  void TearDown() override {
    (void)::chdir(saved_.c_str());
    unsetenv("KX_SYSFS_ROOT");
  }

  test::MessageRig messages;
  kxtest::TempFolder folder_;
  std::string saved_;
};

std::string Expand(std::string text, const std::string& library, int port, const std::string& folder) {
  for (auto [key, value] : {std::pair<std::string, std::string>{"%L", library}, {"%P", std::to_string(port)},
                            {"%F/", folder}}) {
    if (auto at = text.find(key); at != std::string::npos) text.replace(at, key.size(), value);
  }
  return text;
}

TEST_F(StartupFailures, EachEndsWithItsMessageAndExitCode) {
  const Row rows[] = {
      {"library missing", {}, {}, false, false, false, {"Cannot find DLL for device."}, 0, false, {}, false},
      {"-D naming no driver instance", {}, {}, false, false, false, {"Cannot find DLL for device."}, 0, true, {}, false},
      {"driver of the wrong version", {}, [](DriverExports& d) { d.kx_info = OldDriverInfo; }, false, false, false,
       {"%L does not support Durvex. Upgrade it to V3.20 or later."}, 0, false, {}, false},
      {"port unavailable", {}, {}, true, false, false, {"The port COM%P is not available in Windows."}, 0, false, {}, false},
      {"server silent", {}, [](DriverExports& d) { d.ExecKXComm32 = SilentServerStart; }, false, false, false,
       {"Serial Device is not responding."}, 0, false, {}, false},
      {"device held by a live process", {}, {}, true, true, false,
       {"Another program is using device. To end it, unplug device and select OK.",
        "Reconnect device and select OK.", "The port COM%P is not available in Windows."}, 0, false, {}, false},
      {"-A with a size too small", {"file.kvr", "1", "-A"}, {}, false, false, false, {}, 7, false, {}, false},
      {"a size too small, the File Size dialog cancelled", {"file.kvr", "1"}, {}, false, false, false,
       {"Size must be at least 49 KB."}, 0, false,
       [this](const std::string&) { messages.host.scriptDialog("FILESIZEBOX: Cancel"); }, false},
      {"a data file in a folder that does not exist", {"nofolder/file.kvr", "360"}, {}, false, false, false,
       {"Cannot open nofolder/file.kvr."}, 0, false, {}, false},
      {"-A with a data file in a folder that does not exist", {"nofolder/file.kvr", "360", "-A"}, {}, false, false,
       false, {}, 7, false, {}, false},
      {"a missing string", {}, [](DriverExports& d) { d.kx_info = OldDriverInfo; }, false, false, true,
       {"Cannot load error message."}, 2, false, {}, false},
      {"\"*\" with a name that has no line end", {"*"}, {}, false, false, false,
       {"Cannot read %F/AUTORCRD.INI."}, 0, false,
       [](const std::string& folder) { std::ofstream(folder + "AUTORCRD.INI") << "RUN1.KVR"; },
       false},
      {"a USB instrument that is not plugged in", {}, {}, false, false, false,
       {"Could not open data acquisition device."}, 0, false, {}, true},
      // A killed program's helper on its way out is waited for: nobody is asked to end it.
      {"a killed program's helper that ends by itself", {}, {}, true, false, false,
       {"The port COM%P is not available in Windows."}, 0, false, {}, false, "ends"},
      {"a killed program's helper that does not end", {}, {}, true, false, false,
       {"Another program is using device. To end it, unplug device and select OK.",
        "Reconnect device and select OK.", "The port COM%P is not available in Windows."}, 0, false, {}, false, "stays"},
      {"a killed program's disk buffer that stays", {}, {}, true, false, false,
       {"Data acquisition device is already open."}, 0, false, {}, false, "buffer"},
  };
  int slot = 20;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const int port = kx::testing::MissingPort(slot++);
    const kx::testing::InstanceFolder instance = kx::testing::PrepareInstance(port, false);
    test::InstrumentSetup setup;
    setup.comPort = static_cast<std::uint8_t>(row.usbWithoutPort ? 0 : port);
    if (row.prepare) row.prepare(folder_.path());
    kx::test::writeBytes(folder_ / "DIZERARO.BIN", test::ParameterFileFor(setup));
    const std::string library = "KX" + std::string(instance.code.text()) + "NT.DLL";
    if (std::string(row.what) == "library missing") ::unlink(instance.libraryPath.c_str());

    std::optional<plat::ProcessRef> holder;
    if (row.holdInstance) {
      const std::string ready = folder_ / "holder-ready";
      holder = kxtest::startChild("hold-instance", {instance.libraryPath, std::to_string(port), ready});
      ASSERT_TRUE(kxtest::waitForFile(ready));
    }
    if (row.leftHelper) {
      const std::string ready = folder_ / ("helper-ready-" + std::string(row.leftHelper));
      holder = kxtest::startChild("left-helper", {instance.libraryPath, std::to_string(port), ready, row.leftHelper});
      ASSERT_TRUE(kxtest::waitForFile(ready));
    }
    if (row.removeDriverTooOldText) {
      std::map<ui::UINT, std::string> texts;
      for (const ProgramString& s : ProgramStrings()) {
        if (s.id != static_cast<std::uint32_t>(StringId::driverTooOld)) texts[s.id] = std::string(s.text);
      }
      ui::ClearStrings();
      ui::RegisterStrings(texts);
    }
    std::vector<std::string> args = {row.badLibraryOption ? "-D../KX105NT.DLL" : "-D" + library};
    args.insert(args.end(), row.extraArguments.begin(), row.extraArguments.end());
    // The waits on the server keep their own bounds: a loaded machine may take seconds to start
    // a server, and the silent start creates no semaphore, so nothing waits for it.
    StartupHooks hooks;
    hooks.afterBind = row.afterBind;
    // A helper that stays is taken over soon; one that ends keeps the program's own bound.
    const bool staysOn = row.leftHelper && std::string(row.leftHelper) != "ends";
    if (staysOn) hooks.timeouts.leftHelpersMs = 500;
    const std::size_t before = messages.host.boxes().size();
    const int code = RunAcquisitionProgram(args, ui::SW_SHOWNORMAL, hooks);
    const std::vector<std::string> all = messages.texts();
    const std::vector<std::string> shown(all.begin() + static_cast<std::ptrdiff_t>(before), all.end());
    std::vector<std::string> expected;
    for (const std::string& text : row.boxes) expected.push_back(Expand(text, library, port, folder_.path()));
    EXPECT_EQ(shown, expected);
    EXPECT_EQ(code, row.exitCode);
    if (holder && row.leftHelper && std::string(row.leftHelper) == "buffer") {
      kxtest::killAndReap(*holder);  // nobody knew it to end it
    } else if (holder) {
      EXPECT_EQ(plat::WaitForProcess(*holder, 10000), plat::WAIT_OBJECT_0) << "the holder was ended";
      if (plat::IsProcessAlive(*holder)) kxtest::killAndReap(*holder);
    }
    if (row.removeDriverTooOldText) RegisterProgramStrings();
    // Only this process's windows: other tests' programs have main windows of their own.
    for (ui::HWND window : ui::GetLocalTopLevelWindows()) {
      EXPECT_NE(ui::GetClassName(window), "KX361AC") << "no main window is left";
    }
  }
}

}  // namespace
}  // namespace kx::acq
