// End-to-end recording: the simulated instrument at a high scan rate, the server, the compressor,
// the disk writer and the acquisition program KX361ANT (script host) recording for a long run;
// the finished file is read back and every scan checked against the ramp the instrument sends.
// Counters say what happened beside what was asked: scans per second the line carried (the
// instrument's own count over the recording) and scans per second stored in the file, beside the
// asked rate; scans lost (breaks in the ramp plus the server's gap count); and the CPU share and
// wake-ups per second of the server, the disk writer, the compressor and the program over the
// recording. The program is closed as a user closes it (the exit question answered); every
// process of the road is ended before its folders are removed. --kx_seconds (default 20) and
// --kx_rate (scans per second asked of the instrument, default 4000) set the run.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "acquisition/tests/support/instrument_setup.h"
#include "bench/process_usage.h"
#include "testing/server/acquisition_double.h"
#include "testing/server/server_session.h"
#include "common/control_block.h"
#include "common/object_names.h"
#include "platform/dynamic_library.h"
#include "platform/file.h"
#include "platform/folders.h"
#include "platform/process.h"
#include "platform/shared_memory.h"
#include "platform/ticks.h"
#include "sim/family_profile.h"
#include "sim/port_runner.h"
#include "ui/window/message_queue.h"
#include "ui/window/messages.h"

namespace {

using namespace kx;

int gSeconds = 20;
double gRate = 4000;

std::uint32_t U(const std::string& b, std::size_t at, int bytes) {
  std::uint32_t v = 0;
  for (int i = 0; i < bytes; ++i) v |= static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + i])) << (8 * i);
  return v;
}

// A process of the road: its id (from the driver's process table, or the program's own) and its
// usage when the recording began.
struct RoadProcess {
  const char* name;
  std::optional<plat::ProcessRef> ref;
  bench::Usage atStart;
};

// Ends a process that did not end by itself within `waitMs` (checked against its recorded
// identity first) and reaps it when it is our child.
void EndProcess(const std::optional<plat::ProcessRef>& ref, std::uint32_t waitMs) {
  if (!ref) return;
  if (plat::WaitForProcess(*ref, waitMs) != plat::WAIT_OBJECT_0) {
    std::fprintf(stderr, "recording_road_bench: process %d did not end; ending it\n", ref->pid);
    plat::TerminateProcessChecked(*ref);
    plat::WaitForProcess(*ref, 10000);
  }
  plat::GetExitCodeProcess(*ref);
}

void BM_RecordingRoad(benchmark::State& st) {
  for (auto _ : st) {
    std::optional<sim::PortRunner> runner;
    const int port = testing::RunOnFreePort(runner, testing::SessionPort(11), *sim::profileFor('-'));
    if (port < 0) return st.SkipWithError("no simulated port");
    runner->with([](sim::Instrument& i) {
      i.setScanRate(gRate);
      for (std::uint32_t c = 0; c < 8; ++c) i.waves().set(c, sim::Waveform{sim::WaveKind::Ramp, 16384, 1024, 0});
      return 0;
    });
    const testing::InstanceFolder instance = testing::PrepareInstance(port, false);
    const std::string code(instance.code.text());
    const char* bin = std::getenv("KX_BIN_DIR");
    const std::string build = bin && *bin ? std::string(bin) + "/" : plat::ProgramFolder();
    plat::CopyFile(build + "KVRDK100", instance.folder + "KVRDK" + code, false);
    plat::CopyFile(build + "KXCMP100", instance.folder + "KXCMP" + code, false);
    const std::string folder = plat::TempFolder() + "kx-recording-bench-" + std::to_string(plat::GetCurrentProcessId()) + "/";
    plat::CreateDirectory(folder);
    acq::test::InstrumentSetup setup;
    setup.letter = '-';
    setup.comPort = static_cast<std::uint8_t>(port);
    const auto parameters = acq::test::ParameterFileFor(setup);
    std::ofstream(folder + "DIZERARO.BIN", std::ios::binary)
        .write(reinterpret_cast<const char*>(parameters.data()), static_cast<std::streamsize>(parameters.size()));
    const std::string dataFile = folder + "RUN1.KVR";
    ::setenv("KX_UI_HOST", "script", 1);
    ::setenv("KX_UI_BOX_RECORD", (folder + "boxes.txt").c_str(), 1);
    ::setenv("KX_UI_DIALOG_ANSWERS", "EXITSVBOX:1", 1);  // OK to the exit question
    plat::SpawnOptions options;
    options.workingDir = folder;
    // Room for the whole run: the size argument in kilobytes.
    const std::uint64_t kilobytes = static_cast<std::uint64_t>(gRate * gSeconds * 4 * 1.5 / 1024) + 1024;
    auto program = plat::SpawnProcess({build + "KX361ANT", "-DKX" + code + "NT.DLL", dataFile, std::to_string(kilobytes)},
                                      options);
    if (!program) return st.SkipWithError("cannot start KX361ANT");
    plat::SharedMapping disk;
    testing::WaitUntil(30000, [&] {
      disk = plat::SharedMapping::openExisting(objectName(kDiskBufferName, instance.code));
      return disk && controlBlockOf(disk.data())->acqWindow != 0 && atomicWriteIndex(*controlBlockOf(disk.data())).load() != 0;
    });
    if (!disk) return st.SkipWithError("the program did not start scanning");
    AcquisitionControlBlock& cb = *controlBlockOf(disk.data());
    const std::uint32_t window = cb.acqWindow;
    plat::Library driver = plat::Library::Load(instance.libraryPath);
    auto slot = reinterpret_cast<std::int32_t (*)(std::uint32_t)>(driver.GetProcAddress("GetDevProcess"));
    auto pidIn = [&](std::uint32_t s) { return slot ? plat::ProcessRefFromPid(slot(s)) : std::nullopt; };
    testing::WaitUntil(30000, [&] { return pidIn(3).has_value(); });  // the disk writer started
    RoadProcess processes[] = {{"server", pidIn(1), {}}, {"writer", pidIn(3), {}}, {"compressor", pidIn(2), {}},
                               {"program", program, {}}};
    auto sent = [&] { return runner->with([](sim::Instrument& i) { return i.scansEmitted(); }); };

    ui::PostMessage(window, ui::WM_COMMAND, 105, 0);
    testing::WaitUntil(30000, [&] { return (atomicControlFlags(cb).load() & 3) == ControlFlag::RECORDING; });
    const std::uint64_t begin = plat::GetTickCount64();
    const std::uint64_t sentAtStart = sent();
    for (RoadProcess& p : processes) p.atStart = p.ref ? bench::UsageOfProcess(p.ref->pid) : bench::Usage{};
    plat::Sleep(static_cast<std::uint32_t>(gSeconds) * 1000);
    const double recorded = (plat::GetTickCount64() - begin) / 1000.0;
    const std::uint64_t sentDuring = sent() - sentAtStart;
    for (RoadProcess& p : processes) {
      const bench::UsageRate rate =
          bench::RateBetween(p.atStart, p.ref ? bench::UsageOfProcess(p.ref->pid) : bench::Usage{}, recorded);
      st.counters[std::string(p.name) + "_cpu"] = rate.cpuShare;
      st.counters[std::string(p.name) + "_wakeups_per_s"] = rate.wakeUpsPerS;
    }
    ui::PostMessage(window, ui::WM_COMMAND, 103, 0);
    testing::WaitUntil(60000, [&] { return recordingPathText(cb).empty(); });
    const std::uint32_t gaps = atomicGapCount(cb).load();
    disk.close();
    driver.close();
    // Closed as a user closes it; the server, compressor and disk writer end with it.
    ui::PostMessage(window, ui::WM_CLOSE, 0, 0);
    EndProcess(program, 30000);
    for (int i = 0; i < 3; ++i) EndProcess(processes[i].ref, 10000);  // the helpers

    std::ifstream in(dataFile, std::ios::binary);
    const std::string b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::uint64_t scans = 0, breaks = 0;
    if (b.size() >= 112) {
      const std::uint32_t headerSize = U(b, 6, 2), dataBytes = U(b, 8, 4);
      const unsigned channels = U(b, 0, 2) & 0x1F;
      scans = channels ? dataBytes / (2 * channels) : 0;
      for (std::uint64_t s = 1; s < scans; ++s) {
        const int before = static_cast<std::int16_t>(U(b, headerSize + (s - 1) * 2 * channels, 2)) & ~3;
        const int now = static_cast<std::int16_t>(U(b, headerSize + s * 2 * channels, 2)) & ~3;
        if (((now - before) % 32768 + 32768) % 32768 != 32) ++breaks;
      }
    }
    st.counters["asked_scans_per_s"] = gRate;
    st.counters["line_scans_per_s"] = sentDuring / recorded;
    st.counters["stored_scans_per_s"] = scans / recorded;
    st.counters["lost_scans"] = static_cast<double>(breaks) + gaps;
    st.counters["breaks"] = static_cast<double>(breaks);
    st.counters["server_gaps"] = gaps;
    runner.reset();
    testing::RemoveInstanceFolder(instance);
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }
}
BENCHMARK(BM_RecordingRoad)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--kx_seconds=", 13) == 0) gSeconds = std::atoi(argv[i] + 13);
    if (std::strncmp(argv[i], "--kx_rate=", 10) == 0) gRate = std::atof(argv[i] + 10);
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}
