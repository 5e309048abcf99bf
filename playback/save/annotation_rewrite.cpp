// The annotation block rewrite (see annotation_rewrite.h).
#include "playback/save/annotation_rewrite.h"

#include <sys/stat.h>

#include <algorithm>
#include <new>
#include <optional>
#include <vector>

#include "common/recording_format.h"
#include "platform/file.h"
#include "playback/file/file_access.h"
#include "playback/file/message_boxes.h"
#include "playback/save/header_writer.h"

namespace kx::pb {
namespace {

constexpr std::size_t kCopyChunk = std::size_t{1} << 20;
constexpr std::uint64_t kAnnotationCountAt = 16;

// The new file beside `path`: the old one's bytes before the trailer, then `trailer`, with the
// annotation count at offset 16 set; synced and closed. Nothing, or the message of the failure.
std::optional<PbString> WriteReplacement(plat::File& old, const std::string& replacement, std::uint64_t trailerStart,
                          const std::string& trailer, std::uint16_t annotationBytes) {
  plat::File out =
      plat::File::Open(replacement, plat::FileAccess::Write, plat::FileShare::None, plat::FileDisposition::CreateAlways);
  if (!out) return PbString::cannotWrite;
  // The new file keeps the old one's permissions.
  struct stat st {};
  if (::fstat(old.fd(), &st) != 0 || ::fchmod(out.fd(), st.st_mode & 07777) != 0) return PbString::cannotWrite;
  std::vector<std::uint8_t> chunk(static_cast<std::size_t>(std::min<std::uint64_t>(kCopyChunk, trailerStart)));
  for (std::uint64_t at = 0; at < trailerStart;) {
    const std::size_t piece = static_cast<std::size_t>(std::min<std::uint64_t>(chunk.size(), trailerStart - at));
    if (ReadAt(old, at, chunk.data(), piece) != static_cast<std::int64_t>(piece)) return PbString::cannotRead;
    if (!WriteFileAt(out, at, chunk.data(), piece)) return PbString::cannotWrite;
    at += piece;
  }
  const std::uint8_t count[2] = {static_cast<std::uint8_t>(annotationBytes & 0xFF),
                                 static_cast<std::uint8_t>(annotationBytes >> 8)};
  if (!WriteFileAt(out, kAnnotationCountAt, count, sizeof count) ||
      !WriteFileAt(out, trailerStart, trailer.data(), trailer.size()) || !out.flush() || !out.close())
    return PbString::cannotWrite;
  return std::nullopt;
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
    const std::string& path = state.openRecord.fullPath.empty() ? name : state.openRecord.fullPath;
    const std::string replacement = path + ".new";
    const std::optional<PbString> failure = WriteReplacement(state.fileHandle, replacement, state.trailerStart, trailer,
                                               static_cast<std::uint16_t>(block.size()));
    if (failure) {
      plat::DeleteFile(replacement);
      return fail(*failure);
    }
    // The program's own handle refuses deletion, and a file held that way is not replaced: the
    // handle lets the file go for the replace and is opened again, in the same mode, on whichever
    // file then bears the name.
    const std::uint32_t mode = state.accessMode;
    CloseHandle(state);
    const bool replaced = plat::MoveFileEx(replacement, path, plat::MOVEFILE_REPLACE_EXISTING);
    if (!replaced) plat::DeleteFile(replacement);
    ReopenDataFile(state, mode);
    if (!replaced) return fail(PbString::cannotWrite);
  }
  // Position tables keep the marks' comment references: they start again from the new entries.
  ++state.indexGeneration;
  state.setField<std::uint16_t>(kAnnotationCountAt, static_cast<std::uint16_t>(block.size()));
  state.annotationText = block + '\0';
  state.annotationChanged = true;
  return 0;
}

}  // namespace kx::pb
