// The circular mapping and the block reader of complete circular card recordings.
#include "playback/card/circular_reader.h"

#include <algorithm>
#include <cstring>

#include "playback/card/card_edition.h"
#include "playback/file/file_access.h"

namespace kx::pb::card {
namespace {

// Reads `count` bytes at physical `at`: the bytes read (0 on failure).
std::size_t ReadPiece(OpenFileState& state, std::uint64_t at, std::uint8_t* out, std::size_t count) {
  const std::int64_t got = ReadAt(state.fileHandle, at, out, count);
  const std::size_t n = got > 0 ? static_cast<std::size_t>(got) : 0;
  std::memset(out + n, 0, count - n);
  return n;
}

}  // namespace

std::uint64_t MapCircularOffset(const OpenFileState& state, std::uint64_t x) {
  if (RecordingState(state) != kCardCircularComplete) return x;
  const std::uint64_t y = x + static_cast<std::uint64_t>(WritePosition(state)) * state.scanBytes;
  return y >= state.trailerStart ? y - state.dataBytes() : y;
}

std::int64_t CircularSampleOf(const OpenFileState& state, std::int64_t stored) {
  const auto N = static_cast<std::int64_t>(state.N);
  const auto S = static_cast<std::int64_t>(state.scanBytes ? state.dataBytes() / state.scanBytes : 0);
  // Only a card recording reads in circular order (bits 6-7 of byte 65 and bytes 56-59 are
  // display and trigger fields of an ordinary data file).
  if (!IsCardFile(state) || RecordingState(state) != kCardCircularComplete || N == 0 || S == 0 || stored < 0)
    return stored;
  const std::int64_t W = WritePosition(state) % S;
  return ((stored / N % S) - W + S) % S * N + stored % N;
}

std::int64_t ReadCircularBlock(OpenFileState& state, std::int64_t start, std::uint8_t* out, std::size_t size) {
  if (start < 0) {  // before the file, as the standard reader reports it
    std::memset(out, 0, size);
    ReportDataBlockError(state, start);
    return -1;
  }
  const std::uint64_t header = state.headerSize(), end = state.trailerStart;
  const auto b = static_cast<std::uint64_t>(start);
  std::size_t done = 0;
  std::uint64_t at = 0;
  if (b < header) {  // the first block of the file: the header as it stands, then the oldest scan
    const std::size_t count = static_cast<std::size_t>(std::min<std::uint64_t>(size, header - b));
    const std::size_t n = ReadPiece(state, b, out, count);
    if (n < count) {
      std::memset(out + count, 0, size - count);
      ReportDataBlockError(state, static_cast<std::int64_t>(b + n));
      return -1;
    }
    done = count;
    at = header + static_cast<std::uint64_t>(WritePosition(state)) * state.scanBytes;
  } else {
    at = MapCircularOffset(state, b);
  }
  if (done == size) return static_cast<std::int64_t>(done);
  std::size_t rest = size - done;
  if (at < end && end - at < rest) {  // up to the physical end of the data, then from its start
    const std::size_t count = static_cast<std::size_t>(end - at);
    const std::size_t n = ReadPiece(state, at, out + done, count);
    if (n < count) {
      std::memset(out + done + count, 0, rest - count);
      ReportDataBlockError(state, static_cast<std::int64_t>(at + n));
      return -1;
    }
    done += count;
    rest -= count;
    at = header;
  }
  const std::size_t n = ReadPiece(state, at, out + done, rest);
  if (n < rest && at + n < state.endOfData) {
    ReportDataBlockError(state, static_cast<std::int64_t>(at + n));
    return -1;
  }
  return static_cast<std::int64_t>(done + n);
}

}  // namespace kx::pb::card
