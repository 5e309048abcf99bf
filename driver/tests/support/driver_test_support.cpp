// Fixtures of the driver tests.
#include "driver/tests/support/driver_test_support.h"

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/process.h"
#include "platform/ticks.h"

namespace fs = std::filesystem;

namespace kx::drv::test {
namespace {

// Each test program gets its own runtime folder (named objects, shared memory, message bus), which
// the processes it starts inherit: tests that run at the same time never meet in an instance's
// names (kxDskBuf107, CirchdMutex107 ...). The folder is named after this process's identity
// (id and start time), never reused: a helper left running by an aborted earlier run whose
// process had the same id keeps its own folder and cannot take a hand-shake meant for this run.
struct IsolatedRuntime {
  IsolatedRuntime() {
    plat::ProcessRef self = plat::CurrentProcess();
    folder = (fs::temp_directory_path() /
              ("kxdrv-rt-" + std::to_string(self.pid) + "-" + std::to_string(self.startTime))).string();
    fs::create_directories(folder);
    fs::permissions(folder, fs::perms::owner_all);
    // The last argument replaces a value inherited from a parent process, so this process and
    // those it starts use this folder.
    setenv("KX_RUNTIME_DIR", folder.c_str(), 1);
  }
  ~IsolatedRuntime() {
    // The error_code overload keeps a failed removal from throwing out of the destructor, which
    // would terminate the program.
    std::error_code ignored;
    fs::remove_all(folder, ignored);
  }
  std::string folder;
};
// An object at namespace scope: its constructor runs before the test bodies, so the variable is
// set before they load a library or start a process.
const IsolatedRuntime kIsolatedRuntime;

}  // namespace

std::string BinDir() {
  const char* dir = std::getenv("KX_BIN_DIR");
  // Unset and empty both fall back to the current folder, so path is not empty when back() is
  // called on it.
  std::string path = dir && *dir ? dir : fs::current_path().string();
  return path.back() == '/' ? path : path + '/';
}

ScratchDir::ScratchDir() {
  static std::atomic<int> counter{0};
  auto base = fs::temp_directory_path() /
              ("kxdrv-" + std::to_string(plat::GetCurrentProcessId()) + "-" + std::to_string(counter++));
  // Process ids recur, so a folder of the same name may remain from a run that ended early.
  fs::remove_all(base);
  fs::create_directories(base);
  path_ = base.string() + "/";
}

ScratchDir::~ScratchDir() {
  std::error_code ignored;
  fs::remove_all(path_, ignored);
}

// folder must end in "/", as ScratchDir::path() does, because the name is simply appended. An
// existing target is replaced; a failed copy throws.
std::string CopyBuilt(const std::string& builtName, const std::string& folder, const std::string& name) {
  std::string target = folder + name;
  fs::copy_file(BinDir() + builtName, target, fs::copy_options::overwrite_existing);
  return target;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

void WriteFile(const std::string& path, const std::string& text) {
  // The temporary stream is closed at the end of this statement, so a reader that starts
  // afterwards does not depend on a later flush.
  std::ofstream(path) << text;
}

ProbeProcess::ProbeProcess(const std::string& outputFile, const std::vector<std::string>& steps)
    : output_(outputFile) {
  std::vector<std::string> argv{BinDir() + "driver_probe", outputFile};
  argv.insert(argv.end(), steps.begin(), steps.end());
  plat::SpawnOptions options;
  options.detached = false;
  process_ = plat::SpawnProcess(argv, options, nullptr);
}

ProbeProcess::~ProbeProcess() {
  if (process_ && plat::IsProcessAlive(*process_)) kill();
}

std::vector<std::string> ProbeProcess::lines() const {
  std::vector<std::string> result;
  std::stringstream text(ReadFile(output_));
  std::string line;
  while (std::getline(text, line)) result.push_back(line);
  return result;
}

std::string ProbeProcess::waitLine(const std::string& prefix, std::chrono::milliseconds timeout) {
  std::string found;
  WaitUntil([&] {
    for (const auto& line : lines()) {
      if (line.rfind(prefix, 0) == 0) {
        found = line;
        return true;
      }
    }
    return false;
  }, timeout);
  return found;
}

std::optional<plat::ProcessRef> ProbeProcess::slotProcess(uint32_t index) {
  // The trailing space keeps slot 1 from matching a line of slot 10. From "slot 1 4242" the substr
  // below leaves "4242".
  const std::string prefix = "slot " + std::to_string(index) + " ";
  const std::string line = waitLine(prefix);
  if (line.empty()) return std::nullopt;
  return plat::ProcessRefFromPid(std::stoi(line.substr(prefix.size())));
}

::testing::AssertionResult ScanHelperEndsWithItsOpener(ProbeProcess& opener) {
  if (opener.waitLine("open") != "open 0") return ::testing::AssertionFailure() << "the open failed";
  // The helper is looked up before the opener is killed; afterwards it may already have ended, and
  // its id would lead to no process.
  const auto helper = opener.slotProcess(1);
  if (!helper) return ::testing::AssertionFailure() << "no scan helper in slot 1";
  opener.kill();
  if (plat::WaitForProcess(*helper, 30000) == plat::WAIT_OBJECT_0) return ::testing::AssertionSuccess();
  plat::TerminateProcessChecked(*helper);
  return ::testing::AssertionFailure() << "the scan helper still ran";
}

bool ProbeProcess::waitExit() {
  return process_ && plat::WaitForProcess(*process_, 60000) == plat::WAIT_OBJECT_0;
}

void ProbeProcess::kill() {
  if (!process_) return;
  plat::TerminateProcessChecked(*process_);
  plat::WaitForProcess(*process_, 60000);
}

// canonical resolves links and relative parts, so different spellings of one library path lead to
// the same section; it throws if the file does not exist.
BlockView::BlockView(const std::string& libraryPath)
    : section_(plat::SharedSection::forFile(fs::canonical(libraryPath).string(), sizeof(SharedDriverBlock))) {
  if (section_) block_ = static_cast<SharedDriverBlock*>(section_.data());
  section_.endInit();
}

// The body runs before the members are destroyed, so the library is still loaded while its export
// is called. A copy that never loaded has no export to ask and leaves early.
LoadedCopy::~LoadedCopy() {
  auto getDevProcess = library ? bind<int32_t (*)(uint32_t)>("GetDevProcess") : nullptr;
  if (!getDevProcess) return;
  const int32_t self = plat::GetCurrentProcessId();
  for (uint32_t slot = 1; slot < 4; ++slot) {   // scan helper or server, compressor, disk writer
    int32_t pid = getDevProcess(slot);          // -1 unless the recorded process still runs
    // Skips empty slots and this process itself, which the code below would otherwise terminate
    // along with the whole test program.
    if (pid <= 0 || pid == self) continue;
    if (auto helper = plat::ProcessRefFromPid(pid)) {
      plat::TerminateProcessChecked(*helper);
      plat::WaitForProcess(*helper, 30000);
    }
  }
}

// Each copy is a file of its own, so the loader treats it as a separate library with its own
// globals, even next to other copies of the same build.
LoadedCopy LoadCopy(const std::string& builtName, const std::string& folder, const std::string& name) {
  LoadedCopy copy;
  copy.path = CopyBuilt(builtName, folder, name);
  copy.library = plat::Library::Load(copy.path);
  return copy;
}

}  // namespace kx::drv::test
