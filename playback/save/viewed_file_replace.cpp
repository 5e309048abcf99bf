// Replacing the viewed file whole (see viewed_file_replace.h).
#include "playback/save/viewed_file_replace.h"

#include <algorithm>
#include <vector>

#include "platform/last_error.h"
#include "platform/staged_copy.h"
#include "playback/file/file_access.h"
#include "playback/save/header_writer.h"

namespace kx::pb {

namespace {

// Bounds the buffer whatever the count: 2.5 MiB goes over in pieces of 1, 1 and 0.5 MiB.
constexpr std::size_t kCopyChunk = std::size_t{1} << 20;

}  // namespace

std::optional<PbString> CopyViewedBytes(OpenFileState& state, std::uint64_t from, plat::File& out, std::uint64_t to,
                                        std::uint64_t count) {
  // A zero count gives an empty buffer, skips the loop and succeeds.
  std::vector<std::uint8_t> chunk(static_cast<std::size_t>(std::min<std::uint64_t>(kCopyChunk, count)));
  for (std::uint64_t done = 0; done < count;) {
    const std::size_t piece = static_cast<std::size_t>(std::min<std::uint64_t>(chunk.size(), count - done));
    // A short read fails as well; pieces already written stay in `out`.
    if (ReadAt(state.fileHandle, from + done, chunk.data(), piece) != static_cast<std::int64_t>(piece))
      return PbString::cannotRead;
    if (!WriteFileAt(out, to + done, chunk.data(), piece)) return PbString::cannotWrite;
    done += piece;
  }
  return std::nullopt;
}

ViewedFileReplace ReplaceViewedFile(OpenFileState& state,
                                    const std::function<std::optional<PbString>(plat::File&)>& fill) {
  ViewedFileReplace result;
  plat::StagedCopy copy(state.currentName());
  if (!copy.write([&](plat::File& out) {
        result.failure = fill(out);
        return !result.failure;
      })) {
    // `fill` reported nothing, so the copy itself failed; a message from `fill` is kept.
    if (!result.failure) result.failure = PbString::cannotWrite;
    return result;
  }
  const std::uint32_t mode = state.accessMode;
  // Closed only now because `fill` may read the old contents through this handle, as
  // CopyViewedBytes does.
  CloseHandle(state);
  result.replaced = copy.replace();
  // The error is read before the reopen, whose own system calls could overwrite it.
  result.heldElsewhere = !result.replaced && plat::GetLastError() == plat::ERROR_SHARING_VIOLATION;
  // Also reached when the rename was refused.
  ReopenDataFile(state, mode);
  return result;
}

}  // namespace kx::pb
