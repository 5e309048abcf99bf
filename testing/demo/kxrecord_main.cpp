// kxrecord [seconds]: the recording road in one command. It starts the simulated instrument on a
// COM port, prepares a driver instance with the disk writer and the compressor beside it, writes
// a parameter file and starts the real acquisition program KX361ANT on it (its window under the
// Qt host when a display is there, else headless under the script host). Through the program's
// own commands it records for the given seconds with a mark and a commented mark, closes the
// file and ends the program; then it reads the file back and says what it holds and where it is.
//
// kxrecord --stay: the same set-up for trying the programs by hand. KX361ANT runs on the
// simulated instrument with the XY viewer PAIRVIEW attached to its instance and the toolbox
// ZEZADOD it starts beside it, until the program's window is closed (or a signal comes); the
// viewer and the toolbox end with it.
//
// Ctrl-C (SIGINT), SIGTERM and SIGHUP end the run early: the program is asked to close (and is
// ended, identity-checked, when it does not), its server and helpers end with it, the simulated
// instrument stops and the instance copies go; then kxrecord ends by the signal it got.
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "acquisition/ids/command_ids.h"
#include "acquisition/tests/support/instrument_setup.h"
#include "addons/zezadod/toolbox.h"
#include "addons/zezadod/toolbox_app.h"
#include "testing/server/acquisition_double.h"
#include "testing/server/server_session.h"
#include "common/control_block.h"
#include "common/object_names.h"
#include "platform/dynamic_library.h"
#include "platform/file.h"
#include "platform/folders.h"
#include "platform/process.h"
#include "platform/shared_memory.h"
#include "platform/termination_signals.h"
#include "platform/ticks.h"
#include "sim/family_profile.h"
#include "sim/port_runner.h"
#include "ui/bus/message_bus.h"
#include "ui/window/message_queue.h"
#include "ui/window/messages.h"
#include "ui/window/window.h"

namespace {

constexpr std::uint32_t kAnswerMs = 30000;
std::atomic<int> gSignal{0};
bool Interrupted() { return gSignal.load() != 0; }

// The program this run started, once started: a wait ends early when it has gone.
const plat::ProcessRef* gProgram = nullptr;
bool ProgramGone() { return gProgram != nullptr && !plat::IsProcessAlive(*gProgram); }

int Fail(const std::string& what) {
  std::fprintf(stderr, "kxrecord: %s\n", what.c_str());
  return 1;
}

// Polls `done` every 20 ms until it holds, a signal came, the program ended or timeoutMs passed.
template <typename F>
bool Await(std::uint32_t timeoutMs, F done) {
  const std::uint64_t end = plat::GetTickCount64() + timeoutMs;
  while (!Interrupted() && !ProgramGone() && plat::GetTickCount64() < end) {
    if (done()) return true;
    plat::Sleep(20);
  }
  return !Interrupted() && done();
}

// Sleeps `ms` unless a signal comes or the program ends first.
void Pause(std::uint32_t ms) {
  const std::uint64_t end = plat::GetTickCount64() + ms;
  while (!Interrupted() && !ProgramGone() && plat::GetTickCount64() < end) plat::Sleep(20);
}

std::uint32_t U32(const std::string& b, std::size_t at) {
  std::uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + i])) << (8 * i);
  return v;
}

// What the program showed (its message record) and whether it still runs, for a failure's message.
std::string ProgramState(const std::string& folder, const plat::ProcessRef& program) {
  std::ifstream in(folder + "messages.txt");
  const std::string said((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return "the program " +
         (plat::IsProcessAlive(program) ? std::string("runs") : "ended with " + std::to_string(plat::GetExitCodeProcess(program))) +
         "; its messages (" + folder + "messages.txt): \"" + said + "\"";
}

// The program this run started: asked to close at the end, ended when it does not go.
class StartedProgram {
 public:
  ~StartedProgram() { end(); }
  void started(plat::ProcessRef p) { process_ = p; }
  void window(std::uint32_t w) { window_ = w; }
  bool end() {
    if (process_.pid <= 0) return true;
    if (window_) ui::PostMessage(window_, ui::WM_CLOSE, 0, 0);
    bool ended = plat::WaitForProcess(process_, Interrupted() ? 3000 : kAnswerMs) == plat::WAIT_OBJECT_0;
    if (!ended && plat::TerminateProcessChecked(process_)) plat::WaitForProcess(process_, kAnswerMs);
    const auto code = plat::GetExitCodeProcess(process_);  // reaps it
    process_ = {};
    return ended && code == 0;
  }

 private:
  plat::ProcessRef process_;
  std::uint32_t window_ = 0;
};

// --stay: PAIRVIEW on the program's instance (it finds the driver library in the instance folder
// the environment names) and ZEZADOD, which the program starts itself (View > ZezaDod), then a
// wait until the program ends; both end with it.
int Stay(const std::string& build, const std::string& code, const std::string& folder, StartedProgram& program,
         const plat::ProcessRef& started, std::uint32_t window) {
  plat::SpawnOptions options;
  options.workingDir = folder;
  StartedProgram viewer;
  const auto process = plat::SpawnProcess({build + "PAIRVIEW", "-DKX" + code + "NT.DLL"}, options);
  if (!process) return Fail("cannot start PAIRVIEW");
  viewer.started(*process);
  std::printf("PAIRVIEW started (pid %d)\n", process->pid);
  ui::PostMessage(window, ui::WM_COMMAND, kx::acq::kCmdToolbar, 0);
  // By its class: the toolbox's title follows the acquisition window's between its paints.
  if (!Await(kAnswerMs, [] { return ui::FindWindow(kx::zezadod::kFrameClass, "") != 0; }))
    return Interrupted() ? 1 : Fail("the program did not start ZEZADOD; " + ProgramState(folder, started));
  std::printf("ZEZADOD started (View > ZezaDod)\n");
  std::printf("close KX361ANT's window to end (or Ctrl-C)\n");
  while (!Interrupted() && plat::WaitForProcess(started, 200) == plat::WAIT_TIMEOUT) {
  }
  const bool ended = program.end();
  const bool viewerEnded = viewer.end();
  if (Interrupted()) return 1;
  std::printf("KX361ANT %s\n", ended ? "ended" : "did not end cleanly");
  return ended && viewerEnded ? 0 : 1;
}

int Run(int seconds, bool stay) {
  const std::uint8_t family = '-';
  const auto profile = kx::sim::profileFor(family);
  // Another run or a test may hold a simulated port: the first free one from this process's own on.
  std::optional<kx::sim::PortRunner> runner;
  const int port = kx::testing::RunOnFreePort(runner, 80 + plat::GetCurrentProcessId() % 10, *profile);
  if (port < 0) return Fail("cannot create a simulated COM port");
  kx::sim::PortRunner& instrument = *runner;
  // The instrument sends its whole rate at 4800 baud (two bytes of ten bits a sample: 240 samples
  // per second, 120 scans of 2 channels), and the parameter file gives the program that rate, so
  // that the file's time axis is the one the samples were taken on.
  constexpr std::uint32_t scansPerSecond = 4800 / 20 / 2;
  kx::acq::test::InstrumentSetup setup;
  setup.letter = family;
  setup.comPort = static_cast<std::uint8_t>(port);
  setup.sampleInterval = 1.0 / scansPerSecond;
  instrument.with([](kx::sim::Instrument& i) { i.setScanRate(scansPerSecond); });
  std::printf("simulated %s on %s\n", profile->model, instrument.portName().c_str());

  struct RemovedAtEnd {
    std::string folder;
    ~RemovedAtEnd() {
      std::error_code ignored;
      std::filesystem::remove_all(folder, ignored);
    }
  };
  const kx::testing::InstanceFolder instance = kx::testing::PrepareInstance(port, false);
  const RemovedAtEnd removed{instance.folder};
  const std::string code(instance.code.text());
  const char* bin = std::getenv("KX_BIN_DIR");
  const std::string build = bin && *bin ? std::string(bin) + "/" : plat::ProgramFolder();
  plat::CopyFile(build + "KVRDK100", instance.folder + "KVRDK" + code, false);
  plat::CopyFile(build + "KXCMP100", instance.folder + "KXCMP" + code, false);

  const std::string folder = std::filesystem::absolute("kxrecord-" + std::to_string(plat::GetCurrentProcessId())).string() + "/";
  std::filesystem::create_directories(folder);
  auto parameters = kx::acq::test::ParameterFileFor(setup);
  // The default header image as a configured instrument has it: one waveform per strip, one slot,
  // one strip and compression 1, which the recording carries and the playback program needs.
  constexpr std::size_t kImage = 2048;
  parameters[kImage + 24] = 1;
  parameters[kImage + 25] = 1;
  parameters[kImage + 26] = 1;
  parameters[kImage + 44] = 1;
  std::ofstream(folder + "DIZERARO.BIN", std::ios::binary)
      .write(reinterpret_cast<const char*>(parameters.data()), static_cast<std::streamsize>(parameters.size()));
  const std::string dataFile = folder + "RUN1.KVR";

  const bool display = std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY");
  if (!display) ::setenv("KX_UI_HOST", "script", 1);
  ::setenv("KX_UI_BOX_RECORD", (folder + "messages.txt").c_str(), 1);
  // Headless, the exit question at the end is answered OK (on a display the person answers).
  ::setenv("KX_UI_DIALOG_ANSWERS", "EXITSVBOX:1", 1);
  plat::SpawnOptions options;
  options.workingDir = folder;
  StartedProgram program;
  // The size word (360 KB) names the file's size, so that no File Size dialog waits at the start.
  const auto started = plat::SpawnProcess({build + "KX361ANT", "-DKX" + code + "NT.DLL", dataFile, "360"}, options);
  if (!started) return Fail("cannot start KX361ANT");
  program.started(*started);
  gProgram = &*started;
  std::printf("KX361ANT started (pid %d, %s)\n", started->pid, display ? "its window on the display" : "headless");

  plat::SharedMapping disk;
  if (!Await(kAnswerMs, [&] {
        disk = plat::SharedMapping::openExisting(kx::objectName(kx::kDiskBufferName, instance.code));
        return disk && kx::controlBlockOf(disk.data())->acqWindow != 0 &&
               kx::atomicWriteIndex(*kx::controlBlockOf(disk.data())).load() != 0;
      })) {
    return Interrupted() ? 1 : Fail("the program did not start scanning; " + ProgramState(folder, *started));
  }
  kx::AcquisitionControlBlock& cb = *kx::controlBlockOf(disk.data());
  const std::uint32_t window = cb.acqWindow;
  program.window(window);
  if (stay) {
    disk.close();
    const int result = Stay(build, code, folder, program, *started, window);
    instrument.stop();
    return result;
  }
  const auto flags = [&] { return kx::atomicControlFlags(cb).load(); };

  const std::uint64_t begin = plat::GetTickCount64();
  ui::PostMessage(window, ui::WM_COMMAND, kx::acq::kCmdRecord, 0);
  if (!Await(kAnswerMs, [&] { return (flags() & kx::ControlFlag::RECORDING) && !(flags() & kx::ControlFlag::ARM); })) {
    return Interrupted() ? 1 : Fail("recording did not start; " + ProgramState(folder, *started));
  }
  std::printf("recording to %s\n", dataFile.c_str());
  Pause(static_cast<std::uint32_t>(seconds) * 1000 / 3);
  ui::PostMessage(window, ui::WM_COMMAND, kx::acq::kCmdInsertMark, 0);
  Pause(static_cast<std::uint32_t>(seconds) * 1000 / 3);
  plat::Library driver = plat::Library::Load(instance.libraryPath);
  if (auto setText = driver ? driver.proc<void (*)(const char*, std::uint32_t)>("kx_set_dlg_text") : nullptr) {
    setText("demo comment", 0);
    ui::PostMessage(window, ui::RegisterWindowMessage("KivrelSlave"), kx::acq::kCmdInsertCommentedMark, 0);
  }
  Pause(static_cast<std::uint32_t>(seconds) * 1000 / 3);
  if (ProgramGone()) return Fail("the program ended while recording; " + ProgramState(folder, *started));
  ui::PostMessage(window, ui::WM_COMMAND, kx::acq::kCmdClose, 0);
  const bool closed = Await(kAnswerMs, [&] { return kx::recordingPathText(cb).empty(); });
  const double elapsed = static_cast<double>(plat::GetTickCount64() - begin) / 1000.0;
  const std::uint32_t gaps = kx::atomicGapCount(cb).load();
  driver.close();
  disk.close();
  const bool ended = program.end();
  instrument.stop();
  if (Interrupted()) return 1;
  if (!closed) return Fail("the file was not closed (messages: " + folder + "messages.txt)");

  std::ifstream in(dataFile, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (bytes.size() < 112) return Fail("the data file is missing or short: " + dataFile);
  const unsigned channels = static_cast<unsigned char>(bytes[0]) & 0x1F;
  const std::uint32_t dataBytes = U32(bytes, 8), markBytes = U32(bytes, 12);
  std::printf("recorded %.1f s: %u scans of %u channels, %u event-mark entries, %u gaps, %zu bytes\n", elapsed,
              channels ? dataBytes / (2 * channels) : 0, channels, markBytes / 4, gaps, bytes.size());
  std::printf("data file: %s\n", dataFile.c_str());
  std::printf("KX361ANT %s\n", ended ? "ended" : "did not end cleanly");
  return ended ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  std::signal(SIGPIPE, SIG_IGN);
  plat::WatchTerminationSignals([](plat::TerminationSignal s) { gSignal = static_cast<int>(s); }, true);
  const bool stay = argc > 1 && std::string(argv[1]) == "--stay";
  const int result = Run(argc > 1 && !stay ? std::max(3, std::atoi(argv[1])) : 6, stay);
  if (Interrupted()) plat::EndProcessBySignal(static_cast<plat::TerminationSignal>(gSignal.load()));
  return result;
}
