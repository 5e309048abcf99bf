// The sample block reader.
#include "playback/file/sample_reader.h"

#include <cstring>

#include "playback/file/file_access.h"
#include "playback/file/packed_reader.h"

namespace kx::pb {

// Rounds a sample word's file offset down to a block boundary and fills one buffer half from
// there. With data at 1024 and 32768-byte blocks, word 20000 lies at 41024 and loads the block at
// 32768.
std::int64_t ReadSampleBlock(OpenFileState& state, SampleBlockBuffer& buffer, std::int64_t readerSample, int half) {
  const int h = half ? 1 : 0;
  HeldForAccess held(state);
  const std::int64_t size = buffer.blockSize;
  const std::int64_t at = static_cast<std::int64_t>(state.dataStart) + 2 * readerSample;
  const std::int64_t start = (at >= 0 ? at / size : (at - size + 1) / size) * size;
  // Set before the read, so a block at a valid offset that fails stays recorded with zeroed bytes,
  // and SampleWordAt does not load it again for each further word.
  buffer.blockStart[h] = start;
  std::uint8_t* out = buffer.half(h);
  if (start < 0 || PackedSeek(state, start, plat::SeekFrom::Begin) < 0) {
    std::memset(out, 0, static_cast<std::size_t>(size));
    ReportDataBlockError(state, start);
    return -1;
  }
  const std::int64_t got = PackedRead(state, out, static_cast<std::size_t>(size));
  if (got < size) {
    std::memset(out + std::max<std::int64_t>(got, 0), 0, static_cast<std::size_t>(size - std::max<std::int64_t>(got, 0)));
    if (got < 0 || start + got < static_cast<std::int64_t>(state.endOfData)) {
      ReportDataBlockError(state, start + std::max<std::int64_t>(got, 0));
      return -1;
    }
  }
  return got;
}

}  // namespace kx::pb
