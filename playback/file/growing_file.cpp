// The refresh of a file that is still being recorded.
#include "playback/file/growing_file.h"

#include "playback/file/file_access.h"
#include "playback/file/header_reader.h"
#include "playback/file/message_boxes.h"
#include "playback/file/packed_layout.h"
#include "playback/file/program_exception.h"
#include "playback/file/side_files.h"

namespace kx::pb {
namespace {

constexpr std::uint64_t kStopTimeAt = 40;

// The trailer of a recording finished since the last look replaces the side files.
void TakeFinishedFile(OpenFileState& state) {
  if (state.isPacked()) {
    if (state.fileHandle.size() < 0) RaiseProgramException(kExceptionFileLost);
    SetupPackedFile(state);
  } else {
    state.storedDataBytes = state.dataBytes() & ~1u;
  }
  if (CheckDataLengths(state) != 0) RaiseProgramException(kExceptionFileLost);
  // The writer's close stamped the recording's stop time: shown from now on, and kept by a save
  // of the view into the header.
  std::uint32_t stop = 0;
  if (ReadAt(state.fileHandle, kStopTimeAt, &stop, sizeof stop) == static_cast<std::int64_t>(sizeof stop)) {
    state.setField<std::uint32_t>(kStopTimeAt, stop);
  }
  state.endOfData = state.isPacked() ? state.headerSize() + static_cast<std::uint64_t>(state.dataBytes())
                                     : state.trailerStart;
  CheckTrailerMarks(state);
  ++state.indexGeneration;
  CloseSideFiles(state);
  state.markImageLoaded = false;
  state.markImage.clear();
  ReadAnnotationText(state, true);
}

int RefreshOnce(OpenFileState& state) {
  ReopenForRefresh(state);
  std::uint8_t counts[10];
  if (state.fileHandle.seek(8) < 0) {
    MessageByIdWithText(state.owner, PbString::cannotSeek, state.fileName);
    return kRefreshNothingNew;
  }
  if (ReadAt(state.fileHandle, 8, counts, sizeof counts) != static_cast<std::int64_t>(sizeof counts)) {
    for (std::size_t i = 8; i < 18; ++i) state.image[i] = 0;
    MessageByIdWithText(state.owner, PbString::cannotRead, state.fileName);
    return kRefreshNothingNew;
  }
  std::copy(counts, counts + sizeof counts, state.image.begin() + 8);
  const std::int64_t size = state.fileHandle.seek(0, plat::SeekFrom::End);
  if (size < 0) {
    MessageByIdWithText(state.owner, PbString::cannotSeek, state.fileName);
    return kRefreshNothingNew;
  }
  const std::uint64_t before = state.trailerStart, endBefore = state.endOfData;
  int result = kRefreshNothingNew;
  if (state.unfinished()) {
    if (state.isPacked()) {
      ComputePackedDataEnd(state, static_cast<std::uint64_t>(size));
      SetupPackedFile(state);
    } else {
      SetUnfinishedDataEnd(state, static_cast<std::uint64_t>(size));
    }
  } else if (!state.trailerInSideFiles()) {  // (a stopped finishing keeps its length and side files)
    TakeFinishedFile(state);
    result = kRefreshFinished;
  }
  // A block read before held the file's end as it was then (nothing, or a packed stream without
  // its tail): what is read from now on must come from the file again.
  if ((state.trailerStart > before || state.endOfData != endBefore || result == kRefreshFinished) && state.onDataGrew) {
    state.onDataGrew();
  }
  if (state.trailerStart > before) {
    ++state.indexGeneration;
    result = kRefreshGrew;
  }
  return result;
}

}  // namespace

void ReopenForRefresh(OpenFileState& state) {
  if (state.openRecord.fixedDisk) CloseHandle(state);
  if (state.accessMode & OF_READWRITE) {
    ReopenDataFile(state, kModeDenyWriteWrite);
    return;
  }
  ReopenSharedOrFail(state);
}

int RefreshGrowingFile(OpenFileState& state) {
  if (!state.newHeader) return kRefreshNothingNew;
  if (state.edition) {
    if (const std::optional<int> own = state.edition->RefreshFile(state)) return *own;
  }
  int result = RefreshOnce(state);
  if (AppendSideFileMarks(state) == 1) {
    ++state.indexGeneration;
    RefreshOnce(state);
    result = kRefreshGrew;
  }
  if (state.kvu.present() && ReadAnnotationText(state, false) != 0) result = kRefreshGrew;
  if (!state.openRecord.fixedDisk) CloseHandle(state);
  return result;
}

}  // namespace kx::pb
