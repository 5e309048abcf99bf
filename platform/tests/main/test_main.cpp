// The main of every test program: GoogleTest, run in a temporary folder of the test's own.
//
// Before anything else of the program runs (static objects included), a test process makes a
// fresh folder under the temporary folder it was given and makes that the temporary folder
// (TMPDIR) of everything it runs: the tests, the libraries they load and the programs they
// start. When the process ends the folder goes with all that is in it. CTest runs every test as
// a process of its own, so every test works in a folder of its own and leaves nothing behind.
//
// The folder also holds the test's configuration and runtime folders (port links, object table,
// message bus): named objects, COM port numbers and instance codes that two
// tests running at the same time happen to pick can then never meet.
//
// A test program started by a test (a child role, a process of a cross-process test) finds the
// folder of the test that started it and works there; only the process that made the folder
// removes it.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

constexpr const char* kFolderVariable = "KX_TEST_TMPDIR";

// The folder this process made, or empty.
std::string& madeFolder() {
  static std::string* folder = new std::string;   // outlives every static object
  return *folder;
}

__attribute__((constructor(101))) void enterOwnTemporaryFolder() {
  const char* inherited = std::getenv(kFolderVariable);
  const char* temporary = std::getenv("TMPDIR");
  if (inherited != nullptr && temporary != nullptr && std::string(inherited) == temporary) return;
  std::error_code error;
  std::filesystem::path base = std::filesystem::temp_directory_path(error);
  if (error) base = "/tmp";
  // Short: socket paths under it are limited to 107 characters.
  std::string pattern = (base / "kxt-XXXXXX").string();
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (::mkdtemp(buffer.data()) == nullptr) return;   // tests then use the given folder
  madeFolder() = buffer.data();
  ::setenv("TMPDIR", buffer.data(), 1);
  ::setenv(kFolderVariable, buffer.data(), 1);
  const std::string config = madeFolder() + "/cfg";
  const std::string runtime = madeFolder() + "/run";
  if (::mkdir(config.c_str(), 0700) == 0) ::setenv("KX_CONFIG_DIR", config.c_str(), 1);
  if (::mkdir(runtime.c_str(), 0700) == 0) ::setenv("KX_RUNTIME_DIR", runtime.c_str(), 1);
  ::unsetenv("KX_PORT_DIR");   // port links follow the configuration folder
}

// Processes that carry this test's folder in their environment and still run when the test
// ends: a program that a program of the test started (a playback program started by the
// acquisition program, a disk writer a failed test left stopped) is no child of the test, so
// nothing else ends it. Each is named on the error output, so the test's log shows what was left,
// and ended.
void endProcessesLeftBehind(const std::string& folder) {
  const std::string mark = std::string(kFolderVariable) + "=" + folder;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
    const std::string name = entry.path().filename().string();
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
    const pid_t pid = static_cast<pid_t>(std::stol(name));
    if (pid == ::getpid()) continue;
    std::ifstream environ(entry.path() / "environ", std::ios::binary);
    const std::string variables((std::istreambuf_iterator<char>(environ)), std::istreambuf_iterator<char>());
    std::size_t at = 0;
    bool ours = false;
    while (!ours && at < variables.size()) {
      const std::size_t end = variables.find('\0', at);
      ours = variables.compare(at, (end == std::string::npos ? variables.size() : end) - at, mark) == 0;
      at = end == std::string::npos ? variables.size() : end + 1;
    }
    if (!ours) continue;
    std::ifstream comm(entry.path() / "comm");
    std::string command;
    std::getline(comm, command);
    std::fprintf(stderr, "the test left process %d (%s) running: ended now\n", static_cast<int>(pid), command.c_str());
    ::kill(pid, SIGKILL);
  }
}

__attribute__((destructor(101))) void removeOwnTemporaryFolder() {
  if (madeFolder().empty()) return;
  endProcessesLeftBehind(madeFolder());
  std::error_code ignored;
  std::filesystem::remove_all(madeFolder(), ignored);
}

// Set up after the environments of the child roles: a child started in a role no test file
// knows gets here instead of running the whole suite as a child (which starts children again).
class UnknownChildRole : public ::testing::Environment {
 public:
  explicit UnknownChildRole(std::string role) : role_(std::move(role)) {}
  void SetUp() override {
    std::fprintf(stderr, "no test file has the child role \"%s\"\n", role_.c_str());
    std::fflush(nullptr);
    ::_exit(2);
  }

 private:
  std::string role_;
};

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (argc > 2 && std::string(argv[1]) == "--kx-child-role") {
    ::testing::AddGlobalTestEnvironment(new UnknownChildRole(argv[2]));
  }
  return RUN_ALL_TESTS();
}
