// Decoding throughput of each stream family, in samples per second, beside a plain memcpy of
// the same bytes (the physical limit of touching them once). The counter "x_memcpy" is the
// decoder's CPU time per byte over memcpy's CPU time per byte, memcpy being timed for as long
// as the decoding ran (a loop of a few milliseconds against one of seconds would measure mostly
// the clock and the machine's load).
//
// The bytes go through the decoder in reads of 6144 bytes, as the server reads them, with the
// idle bookkeeping between reads, so the ring wraps as in a long acquisition.
#include <benchmark/benchmark.h>

#include <time.h>

#include <cstring>
#include <vector>

#include "stream/recording_bookkeeping.h"
#include "stream/stream_decoder.h"
#include "sim/stream_encoder.h"

namespace {

using namespace kx::stream;

// CPU time of the calling thread, in nanoseconds.
double ThreadCpuNs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e9 + static_cast<double>(t.tv_nsec);
}

constexpr uint32_t kReadBytes = 6144;
constexpr uint32_t kScans = 8192;

struct FamilyCase {
  uint8_t code;
  uint16_t channels;
  kx::sim::StreamLayout layout;
  uint8_t mask;
};

struct Stream {
  std::vector<uint8_t> bytes;
  uint64_t samples = 0;
};

Stream Encode(const FamilyCase& f) {
  Stream s;
  std::vector<uint16_t> words(f.channels);
  for (uint32_t n = 0; n < kScans; ++n) {
    for (uint16_t c = 0; c < f.channels; ++c) {
      words[c] = kx::sim::quantizeWord(f.layout, f.mask, static_cast<int16_t>(n * 37 + c * 1000));
    }
    kx::sim::encodeScan(f.layout, f.mask, 0x04, words, s.bytes);
  }
  s.samples = uint64_t{kScans} * f.channels;
  return s;
}

struct Rig {
  std::vector<uint8_t> memory = std::vector<uint8_t>(kx::DISK_HEADER_BYTES, 0);
  std::vector<int16_t> ring = std::vector<int16_t>(kx::DISK_RING_SAMPLES, 0);
  StreamDecoder decoder;
  ControlBlock& cb() { return *kx::controlBlockOf(memory.data()); }

  explicit Rig(const FamilyCase& f) {
    ControlBlock& c = cb();
    c.scanChannels = f.channels;
    c.ringSamples = static_cast<uint16_t>((kx::DISK_RING_SAMPLES / f.channels) * f.channels);
    c.averageCount = 1;
    c.sampleFlagMask = 3;
    for (int j = 0; j < 4; ++j) c.channelGroupMasks[j] = 0xFF;
    DecoderSetup setup;
    setup.family = ProfileForDeviceCode(f.code);
    setup.methods.assign(256, kMethodSum);
    for (auto& b : setup.calibration.bytes) b = 0x40;  // some gain for the calibrated families
    decoder.attach(setup, c);
    c.controlFlags = kx::ControlFlag::RESTART;
  }

  void run(const std::vector<uint8_t>& bytes) {
    for (size_t at = 0; at < bytes.size(); at += kReadBytes) {
      const size_t n = std::min<size_t>(kReadBytes, bytes.size() - at);
      decoder.feed(cb(), ring.data(), std::span<const uint8_t>(bytes.data() + at, n));
      AfterParsedBlock(cb());
    }
  }
};

void DecodeFamily(benchmark::State& state, FamilyCase f) {
  const Stream s = Encode(f);
  Rig rig(f);
  std::vector<uint8_t> copy(s.bytes.size());
  const double decodeStart = ThreadCpuNs();
  for (auto _ : state) {
    rig.run(s.bytes);
    benchmark::DoNotOptimize(rig.ring.data());
  }
  const double decodeNs = ThreadCpuNs() - decodeStart;
  const double decodedBytes = static_cast<double>(s.bytes.size()) * static_cast<double>(state.iterations());
  // memcpy of the same bytes, over and over until it used as much CPU time as the decoding.
  const double copyStart = ThreadCpuNs();
  double copyNs = 0;
  double copiedBytes = 0;
  do {
    for (int i = 0; i < 64; ++i) {
      std::memcpy(copy.data(), s.bytes.data(), s.bytes.size());
      benchmark::DoNotOptimize(copy.data());
      benchmark::ClobberMemory();
    }
    copiedBytes += 64.0 * static_cast<double>(s.bytes.size());
    copyNs = ThreadCpuNs() - copyStart;
  } while (copyNs < decodeNs);
  state.SetItemsProcessed(static_cast<int64_t>(s.samples) * state.iterations());
  state.SetBytesProcessed(static_cast<int64_t>(s.bytes.size()) * state.iterations());
  state.counters["x_memcpy"] = copyNs > 0 && decodedBytes > 0 ? (decodeNs / decodedBytes) / (copyNs / copiedBytes) : 0;
  state.counters["gaps"] = rig.cb().gapCount;
}

void MemcpyBaseline(benchmark::State& state) {
  const Stream s = Encode({'6', 8, kx::sim::StreamLayout::Binary, 0xF8});
  std::vector<uint8_t> copy(s.bytes.size());
  for (auto _ : state) {
    std::memcpy(copy.data(), s.bytes.data(), s.bytes.size());
    benchmark::DoNotOptimize(copy.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(static_cast<int64_t>(s.samples) * state.iterations());
  state.SetBytesProcessed(static_cast<int64_t>(s.bytes.size()) * state.iterations());
}

using kx::sim::StreamLayout;
BENCHMARK_CAPTURE(DecodeFamily, binary_base_6, FamilyCase{'6', 8, StreamLayout::Binary, 0xF8});
BENCHMARK_CAPTURE(DecodeFamily, binary_t0_colon, FamilyCase{':', 8, StreamLayout::Binary, 0xF8});
BENCHMARK_CAPTURE(DecodeFamily, binary_91x_G_17ch, FamilyCase{'G', 17, StreamLayout::Binary, 0xFE});
BENCHMARK_CAPTURE(DecodeFamily, code5_16ch, FamilyCase{5, 16, StreamLayout::Code5, 0});
BENCHMARK_CAPTURE(DecodeFamily, code4_16ch, FamilyCase{4, 16, StreamLayout::Code4, 0});
BENCHMARK_CAPTURE(DecodeFamily, f_family_4ch, FamilyCase{'F', 4, StreamLayout::FFamily, 0});
BENCHMARK(MemcpyBaseline);

}  // namespace

BENCHMARK_MAIN();
