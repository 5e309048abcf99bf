// The demo as a user runs it: interrupted mid-run it ends everything it started (the server
// among them, reaped), leaves no instance copies behind, and the next run works.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "testing/server/acquisition_double.h"
#include "platform/folders.h"
#include "platform/process.h"

namespace {

namespace fs = std::filesystem;

constexpr plat::DWORD kBoundMs = 60000;

std::string ReadAll(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Runs the demo with TMPDIR set to a folder of the test's own, so that what a run leaves behind
// there shows.
class DemoRun : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* given = std::getenv("TMPDIR");
    savedTmp_ = given ? given : "";
    std::string pattern = (fs::temp_directory_path() / "kxdemo-test-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
    ::setenv("TMPDIR", folder_.c_str(), 1);
  }
  void TearDown() override {
    if (demo_.pid > 0 && plat::IsProcessAlive(demo_)) plat::TerminateProcessChecked(demo_);
    if (demo_.pid > 0) plat::WaitForProcess(demo_, kBoundMs), plat::GetExitCodeProcess(demo_);
    if (savedTmp_.empty()) ::unsetenv("TMPDIR"); else ::setenv("TMPDIR", savedTmp_.c_str(), 1);
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
  }

  // Starts kxdemo with the given arguments, its output in <folder>/<log>.
  void start(const std::vector<std::string>& args, const std::string& log) {
    std::vector<std::string> argv{plat::ProgramFolder() + "kxdemo"};  // built next to the tests
    argv.insert(argv.end(), args.begin(), args.end());
    logPath_ = folder_ + "/" + log;
    plat::SpawnOptions options;
    options.logFile = logPath_;
    auto demo = plat::SpawnProcess(argv, options);
    ASSERT_TRUE(demo.has_value());
    demo_ = *demo;
  }
  // The demo's exit code once it ended (WAIT_TIMEOUT when it did not within the bound).
  plat::DWORD waitEnd() {
    if (plat::WaitForProcess(demo_, kBoundMs) != plat::WAIT_OBJECT_0) return plat::WAIT_TIMEOUT;
    const plat::DWORD code = plat::GetExitCodeProcess(demo_);
    demo_ = {};
    return code;
  }
  std::string output() const { return ReadAll(logPath_); }
  // What is left in the test's temporary folder besides the demo's output.
  std::vector<std::string> leftovers() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder_)) {
      if (entry.path().extension() != ".log") names.push_back(entry.path().filename().string());
    }
    return names;
  }

  std::string folder_, savedTmp_, logPath_;
  plat::ProcessRef demo_;
};

TEST_F(DemoRun, InterruptEndsTheServerAndTheNextRunWorks) {
  ASSERT_NO_FATAL_FAILURE(start({":", "600"}, "interrupted.log"));
  // Mid-run: the server runs and decoded samples are arriving.
  const std::regex row(R"(\n +2 +-?\d+ +-?\d+ +\d+\n)");
  ASSERT_TRUE(kx::testing::WaitUntil(kBoundMs, [&] { return std::regex_search(output(), row); })) << output();
  std::smatch pid;
  const std::string text = output();
  ASSERT_TRUE(std::regex_search(text, pid, std::regex(R"(running \(pid (\d+)\))"))) << text;
  const auto server = plat::ProcessRefFromPid(std::stoi(pid[1]));
  ASSERT_TRUE(server.has_value()) << "the server runs while samples arrive";

  ASSERT_EQ(::kill(demo_.pid, SIGINT), 0);
  EXPECT_EQ(waitEnd(), plat::DWORD{128 + SIGINT}) << output();
  EXPECT_FALSE(plat::IsProcessAlive(*server)) << "the server outlived the demo";
  EXPECT_NE(output().find("interrupted after"), std::string::npos) << output();
  EXPECT_TRUE(leftovers().empty()) << leftovers().front();

  ASSERT_NO_FATAL_FAILURE(start({":", "1"}, "next.log"));
  EXPECT_EQ(waitEnd(), plat::DWORD{0}) << output();
  EXPECT_TRUE(std::regex_search(output(), std::regex(R"(stopped after [0-9.]+ s: [1-9]\d* scans)")))
      << output();
  EXPECT_TRUE(leftovers().empty()) << leftovers().front();
}

}  // namespace
