// KXSETUP on a parameter file in a private folder: the command line's values and their baud
// rules, the dialog opened from the stored values and what its OK and Cancel store, and the
// per-port copies that follow a change of port.
#include "addons/serialsetup/serial_setup_run.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <functional>

#include "acquisition/device/command_line.h"
#include "addons/serialsetup/serial_setup.h"
#include "platform/error_text.h"
#include "platform/syscalls.h"
#include "platform/tests/support/child_process.h"
#include "ui/host/scripted_host.h"
#include "ui/tests/support/dialog_script.h"
#include "ui/window/controls.h"
#include "ui/window/host.h"

namespace kx::setup {
namespace {

namespace fs = std::filesystem;
using ui::test::Click;
using ui::test::Script;

// The dialog's buttons of a device (by its label) and of a baud rate, from the product's tables.
int DeviceButton(const std::string& label) {
  for (const SetupDevice& d : SetupDevices())
    if (d.label == label) return d.control;
  ADD_FAILURE() << "no device " << label;
  return 0;
}
int BaudButton(std::uint32_t rate) {
  for (const SetupBaud& b : SetupBauds())
    if (b.rate == rate) return b.control;
  ADD_FAILURE() << "no baud rate " << rate;
  return 0;
}
const std::string kOkOnly = Script(kSerialConfigTemplate, {"OK"});

class SerialSetupTest : public ::testing::Test {
 protected:
  SerialSetupTest() : folders_{folder_ / "cur", folder_ / "sys"} {
    ui::SetHost(&host_);
    fs::create_directories(folders_.current);
    fs::create_directories(folders_.system);
  }
  ~SerialSetupTest() override { ui::SetHost(nullptr); }

  std::string parameterFile() const { return folders_.current + "/DIZERARO.BIN"; }
  void store(std::uint8_t port, std::uint8_t code, std::uint16_t baud) {
    std::vector<char> bytes(2734, 0x11);
    bytes[952] = static_cast<char>(port);
    bytes[953] = static_cast<char>(code);
    bytes[954] = static_cast<char>(baud & 0xFF);
    bytes[955] = static_cast<char>(baud >> 8);
    std::ofstream(parameterFile(), std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  std::string fileBytes() const {
    std::ifstream in(parameterFile(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  SerialValues stored() const {
    SerialValues v;
    EXPECT_TRUE(ReadSerialValues(parameterFile(), v));
    return v;
  }
  std::vector<std::string> boxes() const {
    std::vector<std::string> texts;
    for (const auto& b : host_.boxes()) texts.push_back(b.request.caption + "|" + b.request.text);
    return texts;
  }

  kxtest::TempFolder folder_;
  ui::ScriptedHost host_;
  SetupFolders folders_;
};

// The rate the acquisition program runs the line at is the one typed (after the device's own
// rule), read back with the program's reader of the baud word.
TEST_F(SerialSetupTest, CommandLineValuesByTheDevicesBaudRule) {
  struct Case { std::vector<std::string> args; std::uint8_t code; std::uint16_t baud; double runsAt; };
  for (const Case& c : {Case{{"3", "913", "115200"}, 'G', 0xFFFF, 115200}, Case{{"3", "469", "0"}, 'Z', 4800, 4800},
                        Case{{"2", "458", "9600"}, 'F', 19200, 19200}, Case{{"3", "915", "460800"}, 'H', 0xFFFD, 460800},
                        Case{{"3", "903", "921600"}, 'G', 0xFFFC, 921600}, Case{{"3", "3064", "115200"}, 'd', 0xFFFF, 115200},
                        Case{{"3", "423", "0"}, '2', 4800, 4800}, Case{{"3", "5", "9600"}, 0x05, 9600, 9600},
                        Case{{"3", "918", "38400"}, 'I', 38400, 38400}, Case{{"255", "436", "57600"}, ':', 57600, 57600},
                        // High rates for devices whose rule keeps the rate as typed: stored as
                        // their codes, as the dialog stores them.
                        Case{{"3", "3064", "230400"}, 'd', 0xFFFE, 230400}, Case{{"3", "469", "115200"}, 'Z', 0xFFFF, 115200},
                        Case{{"3", "5", "460800"}, 0x05, 0xFFFD, 460800}, Case{{"3", "424", "921600"}, '3', 0xFFFC, 921600}}) {
    SCOPED_TRACE(c.args[1] + " " + c.args[2]);
    store(9, 'Z', 2400);
    const std::string before = fileBytes();
    EXPECT_EQ(RunSerialSetup(c.args, folders_), 0);
    EXPECT_EQ(stored().port, std::stoi(c.args[0]));
    EXPECT_EQ(stored().code, c.code);
    EXPECT_EQ(stored().baudCode, c.baud);
    EXPECT_EQ(acq::BaudFromCode(stored().baudCode).rate, c.runsAt);
    const std::string after = fileBytes();
    EXPECT_EQ(after.substr(0, 952), before.substr(0, 952));
    EXPECT_EQ(after.substr(956), before.substr(956)) << "only bytes 952-955 change";
  }
  EXPECT_TRUE(host_.dialogs().empty());
  EXPECT_TRUE(host_.boxes().empty());
}

// Besides what does not read as three known numbers: a port its byte cannot hold and a rate the
// baud word cannot stand for (cut to 16 bits they would name another port or rate).
TEST_F(SerialSetupTest, CommandLineThatIsNotThreeKnownNumbersShowsTheUsageAndWritesNothing) {
  const std::vector<std::vector<std::string>> lines = {{"3", "913"},          {"3", "913", "fast"},
                                                       {"3", "999", "4800"},  {"300", "913", "4800"},
                                                       {"3", "469", "64000"}, {"3", "913", "100000"},
                                                       {"3", "5", "76800"}};
  for (const std::vector<std::string>& args : lines) {
    SCOPED_TRACE(args.size() == 3 ? args[0] + " " + args[1] + " " + args[2] : "two arguments");
    store(9, 'Z', 2400);
    const std::string before = fileBytes();
    EXPECT_EQ(RunSerialSetup(args, folders_), 0);
    EXPECT_EQ(fileBytes(), before);
  }
  ASSERT_EQ(host_.boxes().size(), lines.size());
  for (const std::string& box : boxes()) EXPECT_EQ(box, std::string("Command Line Usage|") + kUsageText);
}

TEST_F(SerialSetupTest, AParameterFileThatCannotBeWrittenIsToldAndEndsWithOne) {
  plat::Syscalls calls = plat::realSyscalls();
  calls.write = [](int, const void*, size_t) -> long { return errno = EIO, -1; };
  calls.pwrite = [](int, const void*, size_t, int64_t) -> long { return errno = EIO, -1; };
  for (const bool silent : {true, false}) {
    SCOPED_TRACE(silent ? "command line" : "dialog");
    store(9, 'Z', 2400);
    if (!silent) host_.scriptDialog(kOkOnly);
    plat::ScopedSyscalls faults(calls);
    EXPECT_EQ(RunSerialSetup(silent ? std::vector<std::string>{"3", "913", "115200"} : std::vector<std::string>{},
                             folders_),
              1);
    ASSERT_FALSE(host_.boxes().empty());
    EXPECT_EQ(boxes().back(), "Error!|Cannot write " + parameterFile() + ".");
  }
}

TEST_F(SerialSetupTest, DialogOpensOnTheStoredValuesAndOkWritesTheChoice) {
  store(3, 'H', 0xFFFF);
  host_.scriptDialog(kOkOnly);
  EXPECT_EQ(RunSerialSetup({}, folders_), 0);
  const ui::ShownDialog& d = host_.dialogs().back();
  EXPECT_EQ(d.initial.at(DeviceButton("KX-913/915B")).check, ui::BST_CHECKED);  // 'H' is the 913/915 button
  EXPECT_EQ(d.initial.at(PortControl(2)).check, ui::BST_CHECKED);
  EXPECT_EQ(d.initial.at(BaudButton(115200)).check, ui::BST_CHECKED);
  EXPECT_FALSE(d.initial.at(BaudButton(2400)).enabled);
  EXPECT_FALSE(d.initial.at(BaudButton(921600)).enabled);
  EXPECT_TRUE(d.initial.at(BaudButton(230400)).enabled);
  EXPECT_EQ(stored().code, 'G');
  EXPECT_EQ(stored().port, 3);
  EXPECT_EQ(stored().baudCode, 0xFFFF);

  // An unknown code and an unknown rate open on "KX-431RS" and 4800.
  store(3, 'q', 1234);
  host_.scriptDialog(kOkOnly);
  RunSerialSetup({}, folders_);
  EXPECT_EQ(host_.dialogs().back().initial.at(DeviceButton("KX-431RS")).check, ui::BST_CHECKED);
  EXPECT_EQ(host_.dialogs().back().initial.at(BaudButton(4800)).check, ui::BST_CHECKED);
  EXPECT_FALSE(host_.dialogs().back().initial.at(BaudButton(19200)).enabled);
  EXPECT_EQ(stored().code, '6');
  EXPECT_EQ(stored().baudCode, 4800);
}

TEST_F(SerialSetupTest, CancelChangesNoFile) {
  store(3, 'G', 0xFFFF);
  std::ofstream(folders_.system + "/KX103NT.so") << "library";
  const std::string before = fileBytes();
  host_.scriptDialog(Script(kSerialConfigTemplate, {Click(PortControl(11)), Click(DeviceButton("KX-418")), "Cancel"}));
  RunSerialSetup({}, folders_);
  EXPECT_EQ(fileBytes(), before);
  EXPECT_TRUE(fs::exists(folders_.system + "/KX103NT.so"));
}

TEST_F(SerialSetupTest, ChangeOfPortRenamesThePerPortCopies) {
  store(3, 'G', 0xFFFF);
  std::ofstream(folders_.system + "/KX103NT.so") << "library";
  std::ofstream(folders_.system + "/KXCOM103") << "server";
  std::ofstream(folders_.current + "/kvrdk103") << "writer";
  host_.scriptDialog(Script(kSerialConfigTemplate, {Click(PortControl(11)), "OK"}));
  RunSerialSetup({}, folders_);
  EXPECT_TRUE(fs::exists(folders_.system + "/KX112NT.so"));
  EXPECT_TRUE(fs::exists(folders_.system + "/KXCOM112"));
  EXPECT_TRUE(fs::exists(folders_.current + "/kvrdk112"));
  EXPECT_FALSE(fs::exists(folders_.system + "/KX103NT.so"));
  EXPECT_EQ(stored().port, 12);
  EXPECT_TRUE(host_.boxes().empty());

  // The server copy missing: the library moves, the rest keep their names, the port is stored.
  fs::remove(folders_.system + "/KXCOM112");
  host_.scriptDialog(Script(kSerialConfigTemplate, {Click(PortControl(4)), "OK"}));
  RunSerialSetup({}, folders_);
  EXPECT_TRUE(fs::exists(folders_.system + "/KX105NT.so"));
  EXPECT_TRUE(fs::exists(folders_.current + "/kvrdk112"));
  EXPECT_EQ(boxes(), std::vector<std::string>{
                         "Warning|Failed to rename KXCOM112.exe to KXCOM105.exe, you may have to reinstall Kivrel "
                         "from VORNA CD"});
  EXPECT_EQ(stored().port, 5);
}

// A port above COM16 (the device manager stores a USB instrument's port as it finds it) has no
// button: OK keeps it, and a port then chosen takes the copies of that port, not those of an
// instrument not yet set up (port 00).
TEST_F(SerialSetupTest, APortAboveCom16IsKeptAndItsCopiesFollowAChoice) {
  store(20, 'G', 9600);
  std::ofstream(folders_.system + "/KX120NT.so") << "port 20";
  std::ofstream(folders_.system + "/KX100NT.so") << "not set up";
  host_.scriptDialog(Script(kSerialConfigTemplate, {Click(BaudButton(38400)), "OK"}));
  RunSerialSetup({}, folders_);
  EXPECT_EQ(stored().port, 20) << "the port the dialog could not show";
  EXPECT_EQ(stored().baudCode, 38400);
  EXPECT_TRUE(host_.boxes().empty());

  std::ofstream(folders_.system + "/KXCOM120") << "server 20";
  std::ofstream(folders_.current + "/kvrdk120") << "writer 20";
  host_.scriptDialog(Script(kSerialConfigTemplate, {Click(PortControl(2)), "OK"}));
  RunSerialSetup({}, folders_);
  EXPECT_EQ(stored().port, 3);
  const auto text = [](const std::string& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  EXPECT_EQ(text(folders_.system + "/KX103NT.so"), "port 20");
  EXPECT_EQ(text(folders_.system + "/KXCOM103"), "server 20");
  EXPECT_EQ(text(folders_.current + "/kvrdk103"), "writer 20");
  EXPECT_EQ(text(folders_.system + "/KX100NT.so"), "not set up");
  EXPECT_TRUE(host_.boxes().empty());
}

TEST_F(SerialSetupTest, MissingParameterFileEndsWithoutChanges) {
  EXPECT_EQ(RunSerialSetup({"3", "913", "4800"}, folders_), 1);
  EXPECT_EQ(boxes(), std::vector<std::string>{"Error!|DIZERARO.BIN is not found in the current directory"});
  EXPECT_TRUE(fs::exists(folders_.current + "/KxSetup.log"));
}

// A parameter file that is there but cannot serve is told for what it is, at once (a pipe is
// not waited on), with the command line and with the dialog, and nothing is written.
TEST_F(SerialSetupTest, AParameterFileThatCannotServeIsToldForWhatItIs) {
  // No permission to read it (the tests may run with every permission: the refusal is made here).
  plat::Syscalls refusing = plat::realSyscalls();
  refusing.open = [](const char* path, int flags, unsigned mode) -> int {
    if (std::strstr(path, "DIZERARO")) return errno = EACCES, -1;
    return plat::realSyscalls().open(path, flags, mode);
  };
  struct Case {
    const char* what;
    std::function<void(const std::string& path)> make;
    std::string text;  // after "DIZERARO.BIN in the current directory "
    bool refused = false;
  };
  const auto bytes = [](std::size_t n) {
    return [n](const std::string& path) { std::ofstream(path, std::ios::binary) << std::string(n, '\x11'); };
  };
  const std::vector<Case> cases = {
      {"a folder", [](const std::string& path) { fs::create_directory(path); }, "is a folder, not a parameter file"},
      {"a pipe", [](const std::string& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); },
       "is a pipe or a device, not a parameter file"},
      {"empty", bytes(0), "is empty"},
      {"cut short", bytes(955), "is cut short: its 955 bytes do not reach the serial settings"},
      {"unreadable", bytes(2734), "cannot be read: " + plat::SystemErrorText(plat::ERROR_ACCESS_DENIED), true},
  };
  for (const Case& c : cases) {
    for (const bool silent : {true, false}) {
      SCOPED_TRACE(std::string(c.what) + (silent ? ", command line" : ", dialog"));
      fs::remove_all(folder_ / "cur");
      fs::create_directories(folders_.current);
      c.make(parameterFile());
      const std::size_t told = host_.boxes().size();
      std::optional<plat::ScopedSyscalls> faults;
      if (c.refused) faults.emplace(refusing);
      EXPECT_EQ(RunSerialSetup(silent ? std::vector<std::string>{"3", "913", "4800"} : std::vector<std::string>{},
                               folders_),
                1);
      faults.reset();
      ASSERT_EQ(host_.boxes().size(), told + 1);
      EXPECT_EQ(boxes().back(), "Error!|DIZERARO.BIN in the current directory " + c.text);
      if (c.refused) {
        EXPECT_EQ(fileBytes(), std::string(2734, '\x11')) << "nothing written";
      }
    }
  }
}

}  // namespace
}  // namespace kx::setup
