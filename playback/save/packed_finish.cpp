// The tail scan of a packed file finished by the playback program.
#include "playback/save/packed_finish.h"

#include <vector>

#include "playback/file/file_access.h"
#include "playback/file/message_boxes.h"
#include "playback/file/packed_layout.h"
#include "playback/save/header_writer.h"

namespace kx::pb {
namespace {

// File offset of channel i's word k in the stream.
std::uint64_t WordPosition(const OpenFileState& state, unsigned i, std::uint64_t k) {
  const std::vector<unsigned>& d = state.packed.divisors;
  // The 0-based scan that completes word k. With divisors {1, 2}, word 0 of channel 1 ends at scan
  // 1: one word lies before that scan and channel 0's word comes first within it, so the offset is
  // headerSize + 4.
  const std::uint64_t end = (k + 1) * d[i] - 1;
  std::uint64_t at = state.headerSize() + PackedStreamBytesBefore(state.packed, end);
  for (unsigned j = 0; j < i; ++j) {
    if (end % d[j] == d[j] - 1) at += 2;
  }
  return at;
}

}  // namespace

int FinishPackedFile(OpenFileState& state) {
  const unsigned N = state.N;
  const std::uint64_t f = state.packed.scans;
  std::vector<unsigned>& d = state.packed.divisors;
  if (d.size() != N) {
    d.assign(N, 1);
    // At least 1, since the divisors are used in divisions and remainders below.
    for (unsigned i = 0; i < N; ++i) d[i] = std::max<unsigned>(1, state.record(i).packedDivisor);
  }
  std::uint64_t L = state.headerSize() + PackedStreamBytesBefore(state.packed, f);
  for (unsigned i = 0; i < N; ++i) {
    // Divisors {1, 2} and 3 scans hold 4 words; only channel 0 is complete, so L is headerSize +
    // 6. With no scans there is no word to take back.
    if (f % d[i] == 0 && f > 0) L -= 2;
  }
  std::vector<std::int16_t> tail(N, 0);
  for (unsigned i = N; i-- > 0;) {
    const std::uint64_t stored = f / d[i];
    const bool complete = f % d[i] == 0;
    // The tail word stays 0, and stored - 1 would wrap around.
    if (stored == 0) continue;
    const std::uint64_t at = WordPosition(state, i, stored - 1);
    if (state.fileHandle.seek(static_cast<std::int64_t>(at)) < 0) {
      MessageByIdWithText(state.owner, PbString::cannotSeek, state.fileName);
      return 1;
    }
    std::int16_t word = 0;
    if (ReadAt(state.fileHandle, at, &word, 2) != 2) {
      MessageByIdWithText(state.owner, PbString::cannotRead, state.fileName);
      return 1;
    }
    // This word also stays in the stream with its flags, so the tail's copy carries none.
    if (!complete) word = static_cast<std::int16_t>(word & ~kSampleFlagBits);
    tail[i] = word;
  }
  // The tail overwrites the complete channels' last words, which is why all reads come first. The
  // state's sizes change only once the write, cut and flush have succeeded.
  if (!WriteFileAt(state.fileHandle, L, tail.data(), 2 * tail.size()) || !CutFileAt(state.fileHandle, L + 2ull * N) ||
      !state.fileHandle.flush()) {
    MessageByIdWithText(state.owner, PbString::cannotWrite, state.fileName);
    return 1;
  }
  // Counts a word per channel in every scan, as if unpacked: 12 bytes in the example above,
  // against 10 packed bytes in the file.
  state.setField<std::uint32_t>(8, static_cast<std::uint32_t>(2ull * N * f));
  state.endOfData = state.dataStart + state.scanBytes * f;
  state.packed.packedBytes = L + 2ull * N - state.headerSize();
  state.storedDataBytes = state.packed.packedBytes;
  state.trailerStart = L + 2ull * N;
  return 0;
}

}  // namespace kx::pb
