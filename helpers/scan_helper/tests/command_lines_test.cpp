// The helper programs and the simulator answer a wrong command line with a line on standard error
// and a non-zero exit instead of ending, or running on, without a word.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/folders.h"
#include "platform/process.h"

namespace {

// Runs each helper program as a real child process with a bad command line and compares its exit
// code and its logged output with a table. Bin finds the programs in the folder KX_BIN_DIR names,
// or in the current folder when it is unset.
std::string Bin(const std::string& name) {
  const char* bin = std::getenv("KX_BIN_DIR");
  return std::string(bin ? bin : ".") + "/" + name;
}

// One pass per table row: spawn, wait, compare, clean up. The expected code depends on the
// program: a usage error is 1 for the KV and KX helpers but 2 for kxsim.
TEST(HelperCommandLines, AWrongCommandLineIsToldAndEndsTheProgram) {
  struct Case {
    std::vector<std::string> argv;
    int exitCode;
    const char* said;
  };
  // The file must not exist: the argument count is then right and the load itself fails, giving 2.
  const std::string noLibrary = "/nonexistent/KX1A2NT.so";
  for (const Case& c : {
           Case{{"KVRDK100"}, 1, "usage: KVRDK"},
           Case{{"KVRDK100", "a", "b"}, 1, "usage: KVRDK"},
           Case{{"KVRDK100", "/x/K.so"}, 2, "names no driver instance"},
           Case{{"KXCMP100"}, 1, "usage: KXCMP"},
           Case{{"KXCMP100", "/x/K.so"}, 2, "names no driver instance"},
           Case{{"KXSCN100"}, 1, "usage: KXSCN100"},
           Case{{"KXSCN100", noLibrary}, 2, "cannot load the driver library"},
           Case{{"kxsim"}, 2, "usage: kxsim"},
           Case{{"kxsim", "X", "COM250"}, 2, "usage: kxsim"},
           Case{{"kxsim", ":", "COM250", "--rate", "abc"}, 2, "usage: kxsim"},
           Case{{"kxsim", ":", "COM250", "--rate", "-5"}, 2, "usage: kxsim"},
           Case{{"kxsim", ":", "COM250", "--channels"}, 2, "usage: kxsim"},
           Case{{"kxsim", ":", "COM250", "--channels", "2.5"}, 2, "usage: kxsim"},
           Case{{"kxsim", "d", "COM250", "--modules", "x"}, 2, "usage: kxsim"},
           Case{{"kxsim", "d", "COM250", "--first"}, 2, "usage: kxsim"},
           Case{{"kxsim", "unit", "x"}, 2, "usage: kxsim"},
           Case{{"kxsim", "unit", "70000"}, 2, "usage: kxsim"},
           Case{{"kxsim", "unit", "1", "2"}, 2, "usage: kxsim"},
       }) {
    std::string line;
    for (const std::string& a : c.argv) line += a + " ";
    SCOPED_TRACE(line);
    std::vector<std::string> argv = c.argv;
    // Replaced only after the trace text is built, so a failure message shows the short program
    // name.
    argv[0] = Bin(argv[0]);
    const std::string log = plat::TempFolder() + "kx_command_line_" + std::to_string(plat::GetCurrentProcessId()) + ".txt";
    // A log left by an earlier row or run could otherwise satisfy the text search.
    std::remove(log.c_str());
    plat::SpawnOptions options;
    options.detached = false;
    options.logFile = log;
    const auto p = plat::SpawnProcess(argv, options);
    ASSERT_TRUE(p);
    const bool ended = plat::WaitForProcess(*p, 30000) == plat::WAIT_OBJECT_0;
    // A program still running after 30 seconds is ended before the assertion below, which leaves
    // the test at once and would let it run on.
    if (!ended) {
      plat::TerminateProcessChecked(*p);
      plat::WaitForProcess(*p, 30000);
    }
    ASSERT_TRUE(ended) << "the program ran on";
    EXPECT_EQ(static_cast<int>(plat::GetExitCodeProcess(*p)), c.exitCode);
    std::ifstream in(log);
    std::stringstream said;
    said << in.rdbuf();
    // A substring is enough, so the rest of the message may change freely.
    EXPECT_NE(said.str().find(c.said), std::string::npos) << said.str();
    std::remove(log.c_str());
  }
}

}  // namespace
