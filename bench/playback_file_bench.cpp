// The playback file layer's reading speed on a large recording (1 GB by default, 8 channels),
// written once into the temporary folder:
//   - ReadSampleBlock over every block of the samples beside a plain sequential read() of the
//     same bytes in blocks of the same size (counter block_over_plain; goal at least 0.8);
//   - the sample stepper's minimum and maximum of every channel over the whole file at the
//     whole-file compression (1000 columns) beside a plain C min/max loop (one word after the
//     other) over the same words read in the same blocks (counter stepper_over_plain; goal at
//     least 1 / 1.3).
//   - the time of a scan near the end and then of the first scan (End, then Home with the cursor
//     time shown) of a recording whose trailer holds 20000 marks without time stamps, one every 10
//     scans (counter seconds; goal below 0.5 s), and ten goes to the last scan's time from the
//     first scan (counter goto_seconds; goal below 0.5 s).
// Both sides read from the page cache after a first pass. --kx_megabytes sets the size.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "bench/megabytes_option.h"
#include "common/channel_record.h"
#include "common/data_file_header.h"
#include "platform/folders.h"
#include "platform/process.h"
#include "platform/ticks.h"
#include "playback/file/data_file_open.h"
#include "playback/file/sample_reader.h"
#include "playback/file/sample_stepper.h"
#include "playback/file/time_positions.h"
#include "playback_recording.h"

namespace {

using namespace kx;

std::uint64_t gMegabytes = 1024;
constexpr unsigned kChannels = 8;
constexpr std::uint32_t kColumns = 1000;

std::string RecordingPath() {
  return plat::TempFolder() + "playback_bench_" + std::to_string(plat::GetCurrentProcessId()) + ".KVR";
}

double Seconds(std::uint64_t startMs) { return std::max(0.001, (plat::GetTickCount64() - startMs) / 1000.0); }

// Bytes per second of plain read() in blocks; `visit` sees each block.
template <class Visit>
double PlainRead(const std::string& path, std::uint64_t from, std::uint64_t bytes, Visit visit) {
  std::vector<char> block(pb::kLargeBlockBytes);
  const int fd = ::open(path.c_str(), O_RDONLY);
  ::lseek(fd, static_cast<off_t>(from), SEEK_SET);
  const std::uint64_t start = plat::GetTickCount64();
  std::uint64_t done = 0;
  for (;;) {
    const long got = ::read(fd, block.data(), block.size());
    if (got <= 0) break;
    visit(block.data(), static_cast<std::size_t>(got));
    done += static_cast<std::uint64_t>(got);
    if (done >= bytes) break;
  }
  const double seconds = Seconds(start);
  ::close(fd);
  return done / seconds;
}

struct Recording {
  Recording() : path(RecordingPath()), bytes(gMegabytes << 20) {
    bytes -= bytes % (2 * kChannels);
    bench::WriteRecording(path, bytes, kChannels);
    PlainRead(path, 0, UINT64_MAX, [](const char*, std::size_t) {});  // into the page cache
  }
  ~Recording() { ::unlink(path.c_str()); }
  std::string path;
  std::uint64_t bytes;
};

void BM_ReadSampleBlockBesidePlainRead(benchmark::State& st) {
  Recording recording;
  pb::OpenFileState file;
  pb::OpenFileLayer(file, recording.path);
  for (auto _ : st) {
    const double plain = PlainRead(recording.path, file.dataStart, recording.bytes, [](const char*, std::size_t) {});
    pb::SampleBlockBuffer buffer;
    const std::uint64_t start = plat::GetTickCount64();
    std::uint64_t read = 0;
    for (std::int64_t sample = 0; sample < static_cast<std::int64_t>(recording.bytes / 2); sample += pb::kLargeBlockBytes / 2) {
      const std::int64_t got = pb::ReadSampleBlock(file, buffer, sample, 0);
      if (got <= 0) break;
      read += static_cast<std::uint64_t>(got);
    }
    const double block = read / Seconds(start);
    st.counters["block_MBps"] = block / 1e6;
    st.counters["plain_MBps"] = plain / 1e6;
    st.counters["block_over_plain"] = block / plain;
  }
}
BENCHMARK(BM_ReadSampleBlockBesidePlainRead)->Iterations(1)->Unit(benchmark::kSecond);

void BM_StepperMinMaxBesidePlainLoop(benchmark::State& st) {
  Recording recording;
  pb::OpenFileState file;
  pb::OpenFileLayer(file, recording.path);
  const std::uint64_t scans = file.totalScans();
  const std::int32_t K = static_cast<std::int32_t>((scans + kColumns - 1) / kColumns);
  for (auto _ : st) {
    // Plain: min and max of each channel per column of K scans over the same words, as a plain C
    // loop takes them: one word after the other, counting channels and scans.
    std::vector<std::int16_t> low(kChannels * kColumns, 0x7FFF), high(kChannels * kColumns, -0x7FFF);
    std::size_t channel = 0, columnBase = 0;
    std::int32_t scanInColumn = 0;
    const double plain = PlainRead(recording.path, file.dataStart, recording.bytes, [&](const char* p, std::size_t n) {
      const auto* w = reinterpret_cast<const std::int16_t*>(p);
      for (std::size_t i = 0; i < n / 2; ++i) {
        const std::size_t slot = columnBase + channel;
        const std::int16_t v = static_cast<std::int16_t>(w[i] >> 2);
        low[slot] = std::min(low[slot], v);
        high[slot] = std::max(high[slot], v);
        if (++channel == kChannels) {
          channel = 0;
          if (++scanInColumn == K) {
            scanInColumn = 0;
            columnBase += kChannels;
          }
        }
      }
    });
    benchmark::DoNotOptimize(low.data());
    std::vector<std::vector<std::int16_t>> minimum(kChannels, std::vector<std::int16_t>(kColumns)), maximum = minimum;
    pb::SampleBlockBuffer buffer;
    pb::SampleStepper stepper(file, buffer);
    pb::StepperState& s = stepper.state();
    s.compression = K;
    s.readerChannel = kChannels - 1;
    for (unsigned c = 0; c < kChannels; ++c) {
      s.rings.minimum.push_back(minimum[c].data());
      s.rings.maximum.push_back(maximum[c].data());
    }
    s.rings.columns = kColumns;
    const std::uint64_t start = plat::GetTickCount64();
    for (std::uint32_t column = 0; column < kColumns; ++column)
      for (unsigned c = 0; c < kChannels; ++c) stepper.NextSample();
    const double stepped = recording.bytes / Seconds(start);
    st.counters["stepper_MBps"] = stepped / 1e6;
    st.counters["plain_MBps"] = plain / 1e6;
    st.counters["stepper_over_plain"] = stepped / plain;
  }
}
BENCHMARK(BM_StepperMinMaxBesidePlainLoop)->Iterations(1)->Unit(benchmark::kSecond);

// Where a recording's samples start: after its header of 29 records.
std::uint64_t DataStart() { return headerSizeFor(kSmallHeaderRecords); }

// A recording of one channel with `marks` marks without stamps in its trailer (scans 10, 20, ...).
void WriteMarkedRecording(const std::string& path, std::uint32_t marks) {
  const std::uint64_t bytes = 2ull * (10ull * marks + 100);
  bench::WriteRecording(path, bytes, 1);
  std::vector<std::int32_t> entries;
  for (std::uint32_t k = 1; k <= marks; ++k) entries.push_back(-static_cast<std::int32_t>(10 * k));
  const int fd = ::open(path.c_str(), O_WRONLY);
  const std::uint32_t markBytes = static_cast<std::uint32_t>(4 * entries.size());
  if (::pwrite(fd, entries.data(), markBytes, static_cast<off_t>(DataStart() + bytes)) < 0 || ::pwrite(fd, &markBytes, 4, 12) < 0) {
    ::close(fd);
    return;
  }
  ::close(fd);
}

void BM_TimeOfTheFirstScanAfterTheLast(benchmark::State& st) {
  constexpr std::uint32_t kMarks = 20000;
  const std::string path = RecordingPath();
  WriteMarkedRecording(path, kMarks);
  for (auto _ : st) {
    pb::OpenFileState file;
    pb::OpenFileLayer(file, path);
    pb::TimePositions positions(file);
    const std::uint64_t start = plat::GetTickCount64();
    benchmark::DoNotOptimize(positions.SampleToTime(10ll * kMarks + 50));
    benchmark::DoNotOptimize(positions.SampleToTime(0));
    st.counters["seconds"] = Seconds(start);
    st.counters["marks"] = static_cast<double>(positions.EntryCount());
    const std::uint64_t last = positions.SampleToTime(10ll * kMarks + 99);
    const std::uint64_t goStart = plat::GetTickCount64();
    for (int i = 0; i < 10; ++i) benchmark::DoNotOptimize(positions.GoToTime(last, 0, {}, true));
    st.counters["goto_seconds"] = Seconds(goStart);
    pb::CloseFileLayer(file);
  }
  ::unlink(path.c_str());
}
BENCHMARK(BM_TimeOfTheFirstScanAfterTheLast)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) { return kx::bench::RunWithMegabytesOption(argc, argv, gMegabytes); }
