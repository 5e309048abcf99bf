// Layout values of packed data files.
#include "playback/file/packed_layout.h"

#include <algorithm>

namespace kx::pb {
namespace {

std::vector<unsigned> Divisors(const OpenFileState& state) {
  std::vector<unsigned> d(state.N);
  // A packedDivisor of 0 counts as 1, so the later divisions by these values never divide by zero.
  for (unsigned i = 0; i < state.N; ++i) d[i] = std::max<unsigned>(1, state.record(i).packedDivisor);
  return d;
}

std::uint64_t CeilDiv(std::uint64_t a, std::uint64_t b) { return (a + b - 1) / b; }

}  // namespace

// Dividing down counts only intervals that closed before this scan: with divisors 1 and 4, scan 3
// has 3 words (6 bytes) before it, scan 4 has 5 (10 bytes).
std::uint64_t PackedStreamBytesBefore(const PackedLayout& layout, std::uint64_t scan) {
  std::uint64_t words = 0;
  for (unsigned d : layout.divisors) words += scan / d;
  return 2 * words;
}

double PackedRateFactor(const OpenFileState& state) {
  double sum = 0;
  for (unsigned d : Divisors(state)) sum += 1.0 / d;
  return sum > 0 ? state.N / sum : 1.0;
}

// Needs packedRateFactor and N set beforehand.
void ComputePackedDataEnd(OpenFileState& state, std::uint64_t fileSize) {
  const std::uint64_t present = fileSize > state.dataStart ? (fileSize - state.dataStart) & ~1ull : 0;
  state.trailerStart = state.dataStart + present;
  const std::vector<unsigned> d = Divisors(state);
  const double virtualScans =
      static_cast<double>(state.trailerStart - state.headerSize()) * state.packedRateFactor / (2.0 * state.N);
  // Starts above the estimate and steps down until the whole words fit. With divisors 1 and 4, 10
  // bytes present and dataStart equal to headerSize, the estimate is 4, f starts at 6 and stops at
  // 4.
  std::uint64_t f = static_cast<std::uint64_t>(virtualScans) + 2;
  auto packedBytes = [&](std::uint64_t scans) {
    std::uint64_t words = 0;
    for (unsigned di : d) words += scans / di;
    return 2 * words;
  };
  while (f > 0 && packedBytes(f) > present) --f;
  std::uint64_t h = f;
  for (unsigned di : d) {
    const std::uint64_t words = f / di;
    // Counts scans up to the centre of the channel's last complete interval. For f = 4, divisor 1
    // reaches 4 and divisor 4 reaches 3, so h is 3; a channel without a complete word makes h 0.
    const std::uint64_t reached = words == 0 ? 0 : (words - 1) * di + di / 2 + 1;
    h = std::min(h, reached);
  }
  state.packed.scans = f;
  state.packed.packedBytes = packedBytes(f);
  state.storedDataBytes = state.packed.packedBytes;
  state.endOfData = state.dataStart + state.scanBytes * h;
  state.packed.virtualDataEnd = state.dataStart + state.scanBytes * f;
}

void SetupPackedFile(OpenFileState& state) {
  PackedLayout& p = state.packed;
  const std::uint64_t size = state.fileHandle ? static_cast<std::uint64_t>(std::max<std::int64_t>(0, state.fileHandle.size()))
                                              : p.realSize;
  if (!state.isPacked()) {
    p = PackedLayout{};
    state.storedDataBytes = state.dataBytes() & ~1u;
    return;
  }
  // An unfinished file takes its scan count from an earlier ComputePackedDataEnd.
  const std::uint64_t unfinishedScans = p.scans;
  p.packed = true;
  p.divisors = Divisors(state);
  p.realSize = size;
  p.finished = !state.unfinished();
  if (p.finished) {
    p.scans = state.dataBytes() / state.scanBytes;
    std::uint64_t words = 0;
    // Rounds up because a last, incomplete interval still has a word: 6 scans at divisors 1 and 4
    // give 6 + 2 words.
    for (unsigned d : p.divisors) words += CeilDiv(p.scans, d);
    p.packedBytes = 2 * words;
    p.streamEnd = state.headerSize() + p.packedBytes - (p.scans ? state.scanBytes : 0);
    p.virtualDataEnd = state.headerSize() + state.scanBytes * p.scans;
  } else {
    p.scans = unfinishedScans;
    p.packedBytes = PackedStreamBytesBefore(p, p.scans);
    p.streamEnd = state.headerSize() + p.packedBytes;
    p.virtualDataEnd = state.headerSize() + state.scanBytes * p.scans;
  }
  state.storedDataBytes = p.packedBytes;
  // Stays 0 for a shorter file, where the unsigned subtraction would wrap.
  const std::uint64_t beyond = size > state.headerSize() + p.packedBytes ? size - state.headerSize() - p.packedBytes : 0;
  p.virtualSize = p.virtualDataEnd + beyond;
}

}  // namespace kx::pb
