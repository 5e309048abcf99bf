// Packed files read as full-rate data.
#include "playback/file/packed_reader.h"

#include "playback/file/file_access.h"

namespace kx::pb {

std::int64_t PackedSeek(OpenFileState& state, std::int64_t offset, plat::SeekFrom method) {
  if (!state.packed.packed) {
    const std::int64_t at = state.fileHandle.seek(offset, method);
    state.packed.lastOffset = at;
    return at;
  }
  return -1;
}

std::int64_t PackedRead(OpenFileState& state, void* destination, std::size_t count) {
  if (!state.packed.packed) {
    if (destination) return ReadAt(state.fileHandle, static_cast<std::uint64_t>(state.packed.lastOffset), destination, count);
    return static_cast<std::int64_t>(count);
  }
  return -1;
}

}  // namespace kx::pb
