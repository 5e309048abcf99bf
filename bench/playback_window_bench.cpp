// The playback program's first screen on a large recording (1 GB by default, 8 channels, the
// cursor in the middle): from the creation of the main window (start-up with the parameter file
// and the file named on the command line, the display allocated and painted) to the first
// painted screen, beside reading the header and one screen of samples at the cursor with plain
// read() (counter first_screen_over_plain). The first screen reads only what it shows: the goal
// is that it never waits for the whole file, so the ratio stays small and does not grow with the
// file (compare --kx_megabytes=64 with the default). Both sides read from the page cache.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/folders.h"
#include "platform/process.h"
#include "playback/window/program/main_window.h"
#include "playback/window/program/menu_template.h"
#include "playback/window/program/placement.h"
#include "playback/window/program/program_state.h"
#include "playback/window/program/window_strings.h"
#include "megabytes_option.h"
#include "playback_recording.h"
#include "ui/host/scripted_host.h"
#include "ui/window/host.h"
#include "ui/window/message_queue.h"
#include "ui/window/window.h"

namespace {

using namespace kx;

std::uint64_t gMegabytes = 1024;
constexpr unsigned kChannels = 8;

struct Recording {
  Recording() : folder(plat::TempFolder() + "playback_window_bench_" + std::to_string(plat::GetCurrentProcessId())) {
    std::filesystem::create_directories(folder);
    bytes = (gMegabytes << 20);
    bytes -= bytes % (2 * kChannels);
    path = folder + "/BIG.KVR";
    bench::WriteRecording(path, bytes, kChannels);
    // The cursor in the middle of the data (header word 48: its scan).
    const std::uint32_t middle = static_cast<std::uint32_t>(bytes / (2 * kChannels) / 2);
    std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(48);
    f.write(reinterpret_cast<const char*>(&middle), 4);
    std::vector<char> block(1024, 0);
    std::ofstream(folder + "/DIZERARO.BIN", std::ios::binary).write(block.data(), 1024);
  }
  ~Recording() {
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }
  std::string folder, path;
  std::uint64_t bytes = 0;
};

Recording& TheRecording() {
  static Recording r;
  return r;
}

// The program's window up to its first painted screen; then closed.
void FirstScreen(ui::ScriptedHost& host) {
  pb::PlaybackProgram& p = pb::NewPlayback();
  p.arguments = {"BIG.KVR"};
  const ui::HWND window = ui::CreateWindow(pb::kPlaybackClass, pb::kPlaybackTitle, ui::WS_OVERLAPPEDWINDOW, 0, 0, 1100,
                                           700, 0, 0);
  ui::ShowWindow(window, ui::SW_SHOWNORMAL);
  pb::PlaceMainWindow(p, window);
  ui::UpdateWindow(window);
  benchmark::DoNotOptimize(p.display.rings.ringLeft);
  ui::DestroyWindow(window);
  ui::MSG msg;
  while (ui::PeekMessage(&msg, 0, 0, 0, ui::PM_REMOVE)) {
  }
  (void)host;
}

// The header and one screen of scans at the middle with plain read().
void PlainFirstScreen(const Recording& r, int columns) {
  std::vector<char> header(9516);
  const int fd = ::open(r.path.c_str(), O_RDONLY);
  benchmark::DoNotOptimize(::read(fd, header.data(), header.size()));
  const std::uint64_t screen = std::uint64_t{static_cast<unsigned>(columns)} * 2 * kChannels;
  std::vector<char> samples(screen);
  const std::uint64_t middle = (r.bytes / 2) - (r.bytes / 2) % (2 * kChannels);
  benchmark::DoNotOptimize(::pread(fd, samples.data(), samples.size(), static_cast<off_t>(middle)));
  ::close(fd);
}

void BM_FirstScreen(benchmark::State& state) {
  Recording& r = TheRecording();
  const std::filesystem::path saved = std::filesystem::current_path();
  std::filesystem::current_path(r.folder);
  ui::ScriptedHost host;
  ui::SetHost(&host);
  pb::RegisterPlaybackWindowStrings();
  pb::RegisterPlaybackMenu();
  pb::RegisterPlaybackClass();
  FirstScreen(host);  // page cache and allocations warm
  int columns = 0;
  double programSeconds = 0, plainSeconds = 0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    FirstScreen(host);
    programSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    columns = std::max(columns, pb::Playback().display.layout.W);
    start = std::chrono::steady_clock::now();
    PlainFirstScreen(r, std::max(columns, 1024));
    plainSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  state.counters["first_screen_ms"] = 1000 * programSeconds / static_cast<double>(state.iterations());
  state.counters["plain_ms"] = 1000 * plainSeconds / static_cast<double>(state.iterations());
  state.counters["first_screen_over_plain"] = plainSeconds > 0 ? programSeconds / plainSeconds : 0;
  state.counters["file_MB"] = static_cast<double>(r.bytes >> 20);
  ui::SetHost(nullptr);
  std::filesystem::current_path(saved);
}
BENCHMARK(BM_FirstScreen)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

int main(int argc, char** argv) { return kx::bench::RunWithMegabytesOption(argc, argv, gMegabytes); }
