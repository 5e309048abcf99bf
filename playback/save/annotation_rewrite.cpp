// The annotation block rewrite (see annotation_rewrite.h).
#include "playback/save/annotation_rewrite.h"

#include <algorithm>
#include <new>
#include <optional>
#include <vector>

#include "common/recording_format.h"
#include "platform/file.h"
#include "playback/file/file_access.h"
#include "playback/file/message_boxes.h"
#include "playback/save/header_writer.h"
#include "playback/save/viewed_file_replace.h"

namespace kx::pb {
namespace {

constexpr std::uint64_t kAnnotationCountAt = 16;

// The new trailer written over the old one in the file itself. A comment reference names its
// text's place from the annotation block's start, and a reader takes it only past the count in
// the header; the order keeps every reference readable at every step: a longer trailer puts its
// part past the file's end first, then the rest at once (the rebased references lie past the old
// count), then the count; a shorter one puts the count first (the old references lie past it),
// then the trailer at once, then cuts the file. Between the two writes of the block and its count
// the block's texts read in the other count; no write order avoids that in place.
bool WriteTrailerInPlace(plat::File& file, std::uint64_t trailerStart, std::uint64_t size, const std::string& trailer,
                         const std::uint8_t (&count)[2]) {
  const std::uint64_t end = trailerStart + trailer.size();
  if (end > size) {
    const std::size_t before = static_cast<std::size_t>(size - trailerStart);
    return WriteFileAt(file, size, trailer.data() + before, trailer.size() - before) && file.flush() &&
           WriteFileAt(file, trailerStart, trailer.data(), before) && file.flush() &&
           WriteFileAt(file, kAnnotationCountAt, count, sizeof count) && file.flush();
  }
  return WriteFileAt(file, kAnnotationCountAt, count, sizeof count) && file.flush() &&
         WriteFileAt(file, trailerStart, trailer.data(), trailer.size()) && file.flush() && CutFileAt(file, end) &&
         file.flush();
}

}  // namespace

int RewriteAnnotationBlock(OpenFileState& state, const std::string& block) {
  const std::string& name = state.fileName;
  // The entries are reloaded on their next use, after a failure as after a rewrite.
  state.markImage.clear();
  state.markImageLoaded = false;
  auto fail = [&](PbString message) {
    MessageByIdWithText(state.owner, message, name);
    return 1;
  };
  if (block.size() > 0xFFFF) return fail(PbString::cannotWrite);
  const std::uint64_t marks = state.eventMarkBytes(), annotations = state.annotationBytes();
  const std::uint64_t blockAt = state.trailerStart + marks;
  if (block.size() == annotations) {
    if (!WriteFileAt(state.fileHandle, blockAt, block.data(), block.size()) || !state.fileHandle.flush())
      return fail(PbString::cannotWrite);
  } else {
    const std::int64_t size = state.fileHandle.size();
    if (size < 0) return fail(PbString::cannotSeek);
    const std::uint64_t poolAt = blockAt + annotations;
    const std::uint64_t poolBytes = static_cast<std::uint64_t>(size) > poolAt ? static_cast<std::uint64_t>(size) - poolAt : 0;
    std::string entries, pool;
    try {
      entries.resize(static_cast<std::size_t>(marks));
      pool.resize(static_cast<std::size_t>(poolBytes));
    } catch (const std::bad_alloc&) {
      return fail(PbString::noMemoryForMarkImage);
    }
    if (ReadAt(state.fileHandle, state.trailerStart, entries.data(), entries.size()) != static_cast<std::int64_t>(entries.size()) ||
        ReadAt(state.fileHandle, poolAt, pool.data(), pool.size()) != static_cast<std::int64_t>(pool.size()))
      return fail(PbString::cannotRead);
    const auto shift = static_cast<std::int32_t>(static_cast<std::int64_t>(block.size()) - static_cast<std::int64_t>(annotations));
    const std::string trailer = EntryBytes(ShiftPoolReferences(EntriesOf(entries), static_cast<std::uint32_t>(annotations),
                                                               static_cast<std::uint32_t>(poolBytes), shift)) +
                                block + pool;
    // The new file: the old one's bytes before the trailer with the new annotation count, then
    // the trailer.
    const auto blockBytes = static_cast<std::uint16_t>(block.size());
    const std::uint8_t count[2] = {static_cast<std::uint8_t>(blockBytes & 0xFF), static_cast<std::uint8_t>(blockBytes >> 8)};
    const ViewedFileReplace replace = ReplaceViewedFile(state, [&](plat::File& out) -> std::optional<PbString> {
      if (const std::optional<PbString> failure = CopyViewedBytes(state, 0, out, 0, state.trailerStart)) return failure;
      if (!WriteFileAt(out, kAnnotationCountAt, count, sizeof count) ||
          !WriteFileAt(out, state.trailerStart, trailer.data(), trailer.size()))
        return PbString::cannotWrite;
      return std::nullopt;
    });
    if (!replace.replaced) {
      // Another window holds the file and keeps it from being replaced: written in place.
      if (!replace.heldElsewhere || state.accessMode != kModeDenyWriteWrite ||
          !WriteTrailerInPlace(state.fileHandle, state.trailerStart, static_cast<std::uint64_t>(size), trailer, count))
        return fail(replace.failure.value_or(PbString::cannotWrite));
    }
  }
  // Position tables keep the marks' comment references: they start again from the new entries.
  ++state.indexGeneration;
  state.setField<std::uint16_t>(kAnnotationCountAt, static_cast<std::uint16_t>(block.size()));
  state.annotationText = block + '\0';
  state.annotationChanged = true;
  return 0;
}

}  // namespace kx::pb
