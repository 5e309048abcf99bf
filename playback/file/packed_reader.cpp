// Packed files read as full-rate data: each read rebuilds its scans from the stored words around
// them (see packed_reader.h for the rules).
#include "playback/file/packed_reader.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "playback/file/file_access.h"
#include "playback/file/packed_layout.h"

namespace kx::pb {
namespace {

struct ChannelWords {
  std::uint64_t first = 0;           // k of words[0]
  std::vector<std::int16_t> words;   // stored words first, first + 1, ...
};

// Stored words available per channel: all ceil(S / d) of a finished file, the complete ones of an
// unfinished file.
std::uint64_t WordCount(const PackedLayout& p, unsigned d) {
  return p.finished ? (p.scans + d - 1) / d : p.scans / d;
}

// The scan at which word k of a channel with divisor d is placed.
std::uint64_t Placed(const PackedLayout& p, unsigned d, std::uint64_t k) {
  const std::uint64_t centre = k * d + d / 2;
  if (p.finished && k + 1 == WordCount(p, d)) return std::min(centre, p.scans - 1);
  return centre;
}

int RoundedQuotient(std::int64_t numerator, std::int64_t denominator) {
  if (numerator >= 0) return static_cast<int>((2 * numerator + denominator) / (2 * denominator));
  return -static_cast<int>((-2 * numerator + denominator) / (2 * denominator));
}

// Reads the stored words each channel needs for virtual scans [a, b): false when the stream of a
// finished file is cut short.
bool GatherWords(OpenFileState& state, std::uint64_t a, std::uint64_t b, std::vector<ChannelWords>& out) {
  const PackedLayout& p = state.packed;
  const unsigned N = state.N;
  const std::uint64_t H = state.headerSize();
  out.assign(N, ChannelWords{});
  std::vector<std::uint64_t> last(N);
  std::uint64_t fromScan = UINT64_MAX, toScan = 0;  // interval ends of the stream words needed
  for (unsigned i = 0; i < N; ++i) {
    const unsigned d = p.divisors[i];
    const std::uint64_t count = WordCount(p, d);
    if (count == 0) continue;
    const std::uint64_t lo = a / d > 0 ? a / d - 1 : 0;
    const std::uint64_t hi = std::min(count - 1, b / d + 1);
    out[i].first = std::min(lo, hi);
    last[i] = hi;
    out[i].words.assign(hi - out[i].first + 1, 0);
    // A finished file holds each channel's last word in the tail scan, not in the stream.
    const bool tailNeeded = p.finished && hi + 1 == count;
    const std::int64_t streamHi = static_cast<std::int64_t>(hi) - (tailNeeded ? 1 : 0);
    if (streamHi >= static_cast<std::int64_t>(out[i].first)) {
      fromScan = std::min(fromScan, out[i].first * d + d - 1);
      toScan = std::max(toScan, static_cast<std::uint64_t>(streamHi) * d + d - 1);
    }
  }
  if (fromScan <= toScan) {
    const std::uint64_t begin = PackedStreamBytesBefore(p, fromScan);
    const std::uint64_t end = PackedStreamBytesBefore(p, toScan + 1);
    std::vector<std::int16_t> stream((end - begin) / 2);
    const std::int64_t got = ReadAt(state.fileHandle, H + begin, stream.data(), end - begin);
    if (got < 0) return false;
    const std::size_t present = static_cast<std::size_t>(got) / 2;
    if (present < stream.size() && p.finished) return false;
    std::size_t at = 0;
    for (std::uint64_t s = fromScan; s <= toScan && at < present; ++s) {
      for (unsigned i = 0; i < N && at < present; ++i) {
        const unsigned d = p.divisors[i];
        if (s % d != d - 1) continue;
        const std::uint64_t k = s / d;
        const bool tail = p.finished && k + 1 == WordCount(p, d);
        if (tail) continue;  // a finished file keeps each channel's last word in the tail scan
        const std::int16_t w = stream[at++];
        if (k >= out[i].first && k <= last[i] && !out[i].words.empty()) out[i].words[k - out[i].first] = w;
      }
    }
  }
  if (p.finished) {
    for (unsigned i = 0; i < N; ++i) {
      const std::uint64_t count = WordCount(p, p.divisors[i]);
      if (count == 0 || last[i] + 1 != count) continue;
      std::int16_t w = 0;
      if (ReadAt(state.fileHandle, p.streamEnd + 2ull * i, &w, 2) != 2) return false;
      out[i].words.back() = w;
    }
  }
  return true;
}

// The rebuilt sample of a channel at virtual scan s.
std::int16_t Rebuilt(const PackedLayout& p, unsigned d, const ChannelWords& cw, std::uint64_t s) {
  const std::uint64_t count = WordCount(p, d);
  if (count == 0 || cw.words.empty()) return 0;
  if (d == 1) return cw.words[std::min<std::uint64_t>(s, count - 1) - cw.first];
  std::uint64_t k = s > d / 2 ? (s - d / 2 + d - 1) / d : 0;
  if (k > count - 1) k = count - 1;
  const std::uint64_t placed = Placed(p, d, k);
  const std::int16_t word = cw.words[k - cw.first];
  if (s > placed) return static_cast<std::int16_t>(word & ~3);  // after the channel's last word
  const std::uint64_t j = placed - s;
  const int flags = word & 3;
  int outFlags = 0;
  if (j == 0) outFlags = flags == 1 ? 3 : flags;
  if (j == 1 && flags == 1) outFlags = 2;
  const int v = word >> 2;
  int value = v;
  if (k > 0) {
    const std::uint64_t before = Placed(p, d, k - 1);
    const std::int64_t A = static_cast<std::int64_t>(placed - before);
    const int vp = cw.words[k - 1 - cw.first] >> 2;
    value = RoundedQuotient(static_cast<std::int64_t>(v) * A + static_cast<std::int64_t>(j) * (vp - v), A);
  }
  return static_cast<std::int16_t>(value * 4 + outFlags);
}

// Rebuilds the virtual data bytes [from, from + count) (offsets from headerSize) into `out`.
bool RebuildData(OpenFileState& state, std::uint64_t from, std::size_t count, std::uint8_t* out) {
  const PackedLayout& p = state.packed;
  const unsigned N = state.N;
  const std::uint64_t firstWord = from / 2, endWord = (from + count + 1) / 2;
  const std::uint64_t a = firstWord / N, b = std::min(p.scans, (endWord + N - 1) / N);
  std::vector<ChannelWords> words;
  if (!GatherWords(state, a, b, words)) return false;
  std::vector<std::int16_t> scans((b - a) * N);
  for (std::uint64_t s = a; s < b; ++s)
    for (unsigned i = 0; i < N; ++i) scans[(s - a) * N + i] = Rebuilt(p, p.divisors[i], words[i], s);
  const std::uint64_t skip = from - a * 2 * N;
  std::memcpy(out, reinterpret_cast<const std::uint8_t*>(scans.data()) + skip, count);
  return true;
}

}  // namespace

std::int64_t PackedSeek(OpenFileState& state, std::int64_t offset, plat::SeekFrom method) {
  PackedLayout& p = state.packed;
  if (!p.packed) {
    // PackedRead reads at the offset asked for, so a plain seek from the start needs no call of
    // its own (the block reader then costs one system call per block).
    const std::int64_t at = method == plat::SeekFrom::Begin && offset >= 0 && state.fileHandle
                                ? offset
                                : state.fileHandle.seek(offset, method);
    p.lastOffset = at;
    return at;
  }
  std::int64_t base = 0;
  if (method == plat::SeekFrom::Current) base = p.lastOffset;
  if (method == plat::SeekFrom::End) base = static_cast<std::int64_t>(p.virtualSize);
  const std::int64_t target = base + offset;
  if (target < 0 || target > static_cast<std::int64_t>(p.virtualSize)) return -1;
  p.lastOffset = target;
  return target;
}

std::int64_t PackedRead(OpenFileState& state, void* destination, std::size_t count) {
  PackedLayout& p = state.packed;
  if (!p.packed) {
    if (!destination) return static_cast<std::int64_t>(count);
    const std::int64_t got = ReadAt(state.fileHandle, static_cast<std::uint64_t>(p.lastOffset), destination, count);
    if (got > 0) p.lastOffset += got;
    return got;
  }
  std::vector<std::uint8_t> discard;
  auto* out = static_cast<std::uint8_t*>(destination);
  if (!out) {
    discard.resize(count);
    out = discard.data();
  }
  const std::uint64_t H = state.headerSize();
  std::uint64_t at = static_cast<std::uint64_t>(p.lastOffset);
  const std::uint64_t end = std::min<std::uint64_t>(at + count, p.virtualSize);
  std::size_t done = 0;
  while (at < end) {
    std::size_t piece;
    if (at < H) {  // header bytes as they stand
      piece = static_cast<std::size_t>(std::min(end, H) - at);
      if (ReadAt(state.fileHandle, at, out + done, piece) != static_cast<std::int64_t>(piece)) return -1;
    } else if (at < p.virtualDataEnd) {
      piece = static_cast<std::size_t>(std::min(end, p.virtualDataEnd) - at);
      if (!RebuildData(state, at - H, piece, out + done)) return -1;
    } else {  // the trailer keeps its distance from the end
      const std::uint64_t real = at - p.virtualDataEnd + H + p.packedBytes;
      piece = static_cast<std::size_t>(end - at);
      const std::int64_t got = ReadAt(state.fileHandle, real, out + done, piece);
      if (got < 0) return -1;
      if (static_cast<std::size_t>(got) < piece) {
        done += static_cast<std::size_t>(got);
        break;
      }
    }
    done += piece;
    at += piece;
  }
  p.lastOffset += static_cast<std::int64_t>(done);
  return static_cast<std::int64_t>(done);
}

}  // namespace kx::pb
