// The speed of Save As on a large recording (100 MB by default, 8 channels), written once into
// the temporary folder and read from the page cache:
//   - the sequential ASCII export beside a plain loop that converts the same words with the same
//     calibration, formats each with std::to_chars (scientific, 4 decimals) and a comma into a
//     buffer and writes it with write() (counter text_over_plain; goal at least 0.5);
//   - the binary export without header beside cp of the recording (counter binary_over_cp).
// --kx_megabytes sets the size.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <charconv>
#include <cstring>
#include <string>
#include <vector>

#include "bench/megabytes_option.h"
#include "bench/playback_recording.h"
#include "platform/folders.h"
#include "platform/process.h"
#include "platform/ticks.h"
#include "playback/export/convert_driver.h"
#include "playback/export/export_writers.h"
#include "playback/file/data_file_open.h"

namespace {

using namespace kx;

std::uint64_t gMegabytes = 100;
constexpr unsigned kChannels = 8;

std::string TempPath(const std::string& name) {
  return plat::TempFolder() + "playback_export_bench_" + std::to_string(plat::GetCurrentProcessId()) + name;
}

double Seconds(std::uint64_t startMs) { return std::max(0.001, (plat::GetTickCount64() - startMs) / 1000.0); }

struct Recording {
  Recording() : path(TempPath(".KVR")), bytes(gMegabytes << 20) {
    bytes -= bytes % (2 * kChannels);
    bench::WriteRecording(path, bytes, kChannels);
    pb::OpenFileLayer(file, path);
  }
  ~Recording() {
    pb::CloseFileLayer(file);
    ::unlink(path.c_str());
  }
  pb::ExportJob WholeFile(char format, const std::string& out) const {
    pb::ExportJob job;
    job.format = format;
    job.cursorSample = 0;
    job.markerSample = static_cast<std::int64_t>(file.totalScans() - 1) * kChannels;
    job.outputPath = out;
    return job;
  }
  std::string path;
  std::uint64_t bytes;
  pb::OpenFileState file;
};

// The plain side of the text export: the same values formatted with to_chars into a buffer.
double PlainText(const Recording& r, const std::string& out) {
  const double slope = r.file.record(0).calSlope, intercept = r.file.record(0).calIntercept;
  std::vector<char> block(pb::kLargeBlockBytes);
  std::vector<char> text(1 << 16);
  const int in = ::open(r.path.c_str(), O_RDONLY);
  const int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ::lseek(in, static_cast<off_t>(r.file.dataStart), SEEK_SET);
  const std::uint64_t start = plat::GetTickCount64();
  std::size_t used = 0;
  std::uint64_t done = 0;
  while (done < r.bytes) {
    const long got = ::read(in, block.data(), block.size());
    if (got <= 0) break;
    const auto* w = reinterpret_cast<const std::int16_t*>(block.data());
    for (long i = 0; i < got / 2; ++i) {
      if (text.size() - used < 32) {
        if (::write(fd, text.data(), used) < 0) break;
        used = 0;
      }
      const double value = slope * (w[i] >> 2) + intercept;
      char* p = std::to_chars(text.data() + used, text.data() + text.size(), value, std::chars_format::scientific, 4).ptr;
      *p++ = ',';
      used = static_cast<std::size_t>(p - text.data());
    }
    done += static_cast<std::uint64_t>(got);
  }
  if (::write(fd, text.data(), used) < 0) return 0;
  const double seconds = Seconds(start);
  ::close(fd);
  ::close(in);
  return seconds;
}

void BM_TextExportBesidePlainToChars(benchmark::State& st) {
  Recording recording;
  const std::string out = TempPath(".TXT");
  for (auto _ : st) {
    const double plain = PlainText(recording, out);
    const std::uint64_t start = plat::GetTickCount64();
    pb::WriteConvertedData(recording.file, recording.WholeFile(pb::kFormatAscii, out));
    const double exported = Seconds(start);
    st.counters["export_MBps"] = recording.bytes / exported / 1e6;
    st.counters["plain_MBps"] = recording.bytes / plain / 1e6;
    st.counters["text_over_plain"] = plain / exported;
  }
  ::unlink(out.c_str());
}
BENCHMARK(BM_TextExportBesidePlainToChars)->Iterations(1)->Unit(benchmark::kSecond);

void BM_BinaryExportBesideCp(benchmark::State& st) {
  Recording recording;
  const std::string out = TempPath(".BIN"), copy = TempPath(".CPY");
  for (auto _ : st) {
    plat::SpawnOptions options;
    options.detached = false;
    std::uint64_t start = plat::GetTickCount64();
    if (auto cp = plat::SpawnProcess({"/bin/cp", recording.path, copy}, options)) plat::WaitForProcess(*cp, plat::INFINITE);
    const double cp = Seconds(start);
    start = plat::GetTickCount64();
    pb::ConvertDataFile(recording.file, recording.WholeFile(pb::kFormatBinary, out));
    const double exported = Seconds(start);
    st.counters["export_MBps"] = recording.bytes / exported / 1e6;
    st.counters["cp_MBps"] = recording.bytes / cp / 1e6;
    st.counters["binary_over_cp"] = cp / exported;
  }
  ::unlink(out.c_str());
  ::unlink(copy.c_str());
}
BENCHMARK(BM_BinaryExportBesideCp)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) { return kx::bench::RunWithMegabytesOption(argc, argv, gMegabytes); }
