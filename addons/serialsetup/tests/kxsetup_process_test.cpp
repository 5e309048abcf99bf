// KXSETUP as a process in a folder with a parameter file: the command line's values are written
// silently; a command line it cannot read shows the usage and changes nothing.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "platform/folders.h"
#include "platform/process.h"
#include "platform/tests/support/child_process.h"

namespace kx::setup {
namespace {

// Runs the built program as a child process in a temporary folder and compares the parameter file
// byte for byte with the expected contents. The fixture writes a new 2734-byte file for each test
// and keeps a copy to derive the expectation from. The child gets that folder as its working
// directory, because it looks for its file in the current folder, and its message boxes are
// checked through boxes.txt.
std::string contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class KxSetupProcess : public ::testing::Test {
 protected:
  KxSetupProcess() {
    // The filler 0x11 makes a stray write visible, and port 9 differs from the port 3 the test
    // stores.
    original_ = std::string(2734, '\x11');
    original_[952] = 9;
    std::ofstream(folder_ / "DIZERARO.BIN", std::ios::binary) << original_;
  }
  ~KxSetupProcess() override {
    ::unsetenv("KX_UI_HOST");
    ::unsetenv("KX_UI_BOX_RECORD");
  }

  // Runs the program to its end; its exit code.
  plat::DWORD run(const std::vector<std::string>& arguments) {
    const char* bin = std::getenv("KX_BIN_DIR");
    // The fallback adds no slash, so it relies on ProgramFolder() ending in one.
    std::vector<std::string> argv{(bin && *bin ? std::string(bin) + "/" : plat::ProgramFolder()) + "KXSETUP"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    ::setenv("KX_UI_HOST", "script", 1);
    ::setenv("KX_UI_BOX_RECORD", (folder_ / "boxes.txt").c_str(), 1);
    plat::SpawnOptions options = kxtest::attachedChild();
    options.workingDir = folder_.path();
    const auto program = plat::SpawnProcess(argv, options);
    EXPECT_TRUE(program);
    // EXPECT_TRUE does not stop the function, so without this return the wait would use a process
    // that never started.
    if (!program) return 0xFFFFFFFFu;
    if (plat::WaitForProcess(*program, 60000) != plat::WAIT_OBJECT_0) {
      ADD_FAILURE() << "KXSETUP did not end";
      kxtest::killAndReap(*program);
    }
    return plat::GetExitCodeProcess(*program);
  }

  kxtest::TempFolder folder_;
  std::string original_;
};

TEST_F(KxSetupProcess, CommandLineWritesTheValuesAndAnUnreadableOneNothing) {
  EXPECT_EQ(run({"3", "913", "115200"}), 0u);
  std::string expected = original_;
  // Port 3, 'G' for 913 and 0xFFFF for 115200; G is no hex digit, so it ends the \x03 escape.
  expected.replace(952, 4, std::string("\x03G\xFF\xFF", 4));
  EXPECT_EQ(contents(folder_ / "DIZERARO.BIN"), expected);

  EXPECT_EQ(run({"3", "913"}), 0u);
  EXPECT_EQ(contents(folder_ / "DIZERARO.BIN"), expected);
  EXPECT_NE(contents(folder_ / "boxes.txt").find("|Command Line Usage|KXSETUP <CommPort>"), std::string::npos);
  EXPECT_EQ(contents(folder_ / "KxSetup.log"), "") << "the log is opened and left empty";
}

}  // namespace
}  // namespace kx::setup
