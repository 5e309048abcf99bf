// The refresh of a card recording and the alarm handler.
#include "playback/card/card_refresh.h"

#include <algorithm>

#include "playback/card/card_header.h"
#include "playback/card/card_time.h"
#include "playback/file/file_access.h"
#include "playback/file/growing_file.h"
#include "playback/file/header_reader.h"
#include "playback/file/message_boxes.h"
#include "playback/file/program_exception.h"
#include "playback/file/side_files.h"

namespace kx::pb::card {
namespace {

struct HeaderPiece {
  std::size_t at, count;
};
// The counts (8-17), the start and stop times (36-43), the write position (56-59) and the byte
// that holds the recording state (65).
constexpr HeaderPiece kProgressFields[] = {{8, 10}, {36, 8}, {56, 4}, {65, 1}};

bool ReadProgressFields(OpenFileState& state) {
  for (const HeaderPiece& piece : kProgressFields) {
    std::uint8_t bytes[10];
    if (state.fileHandle.seek(static_cast<std::int64_t>(piece.at)) < 0) {
      MessageByIdWithText(state.owner, PbString::cannotSeek, state.fileName);
      return false;
    }
    if (ReadAt(state.fileHandle, piece.at, bytes, piece.count) != static_cast<std::int64_t>(piece.count)) {
      MessageByIdWithText(state.owner, PbString::cannotRead, state.fileName);
      return false;
    }
    std::copy(bytes, bytes + piece.count, state.image.begin() + static_cast<std::ptrdiff_t>(piece.at));
  }
  return true;
}

// A complete recording: its trailer is in use from now on.
int TakeCompleteFile(OpenFileState& state, CardFileState& card, std::uint64_t size) {
  state.storedDataBytes = state.dataBytes();
  if (CheckDataLengths(state) != 0) RaiseProgramException(kExceptionFileLost);
  state.endOfData = state.trailerStart;
  KeepWritePositionInData(state, size);
  CheckTrailerMarks(state);
  // Marks held in the samples keep their event list whether or not a trailer was written yet.
  if (card.eventSearchMode != kMarksFromTrailer) state.hasTrailerMarks = true;
  if (card.eventSearchMode == kMarksSearched && state.eventMarkBytes() != 0 && !card.trailerMarksEdited) {
    // The instrument wrote the trailer with the marks (and what they refer to): it is read from
    // now on, as an open of the complete file reads it, and never written over by the search's.
    card.eventSearchMode = kMarksInSamplesSaved;
    state.markImage.clear();
    state.markImageLoaded = false;
    card.searched = {};
  }
  ++state.indexGeneration;
  ReadAnnotationText(state, true);
  return -1;
}

// A complete ring with its length reads from its oldest scan on, at the write position; without
// a length it is the whole file in its stored order.
bool ReadsFromTheOldestScan(const OpenFileState& state) {
  return RecordingState(state) == kCardCircularComplete && state.dataBytes() != 0;
}

int RefreshOnce(OpenFileState& state, CardFileState& card) {
  const std::uint8_t was = RecordingState(state);
  const bool wasFromTheOldest = ReadsFromTheOldestScan(state);
  const std::uint32_t wasWritingAt = WritePosition(state), wasStart = state.startTime();
  if (!ReadProgressFields(state)) return 0;
  const std::int64_t sized = state.fileHandle.seek(0, plat::SeekFrom::End);
  if (sized < 0) {
    MessageByIdWithText(state.owner, PbString::cannotSeek, state.fileName);
    return 0;
  }
  const auto size = static_cast<std::uint64_t>(sized);
  card.storedStop = state.field<std::uint32_t>(40);
  card.storedWritePosition = WritePosition(state);
  RepairCardTimes(state, size);
  const std::uint64_t before = state.trailerStart;
  const std::uint8_t rs = RecordingState(state);
  int result = 0;
  if (state.dataBytes() != 0 && (rs == kCardComplete || rs == kCardCircularComplete)) {
    result = TakeCompleteFile(state, card, size);
  } else {
    if (rs == kCardGrowing) KeepWritePositionInData(state, size);  // inside the file before it sets the end
    state.endOfData = state.trailerStart = UnfinishedCardEnd(state, size);
    state.setField<std::uint32_t>(12, 0);
    state.setField<std::uint16_t>(16, 0);
    KeepWritePositionInData(state, size);
  }
  // A ring completed (with its length) reads from its oldest scan on, and one still wrapping has
  // scans written over (and perhaps a new start time for its stamps): the marks found before are
  // searched again.
  const bool reordered = ReadsFromTheOldestScan(state) && !wasFromTheOldest;
  if (reordered) ++card.orderChanges;
  const bool writtenOver = rs == kCardWrapping && (was != kCardWrapping || WritePosition(state) != wasWritingAt ||
                                                   state.startTime() != wasStart);
  if ((reordered || writtenOver) && card.eventSearchMode == kMarksSearched && state.markImageLoaded) {
    card.searched = {};
    SearchCardMarks(state, card);
    ++state.indexGeneration;
  }
  if (writtenOver && was == kCardWrapping) {
    // The instrument wrote on round the ring it was already writing round: the blocks read
    // before hold the scans it has since written over, and the times start again from the
    // header's start time.
    ++card.ringRewrites;
    ++state.indexGeneration;
    if (state.onDataGrew) state.onDataGrew();
  }
  if (state.trailerStart > before) {
    // Scans added to a straight recording may hold marks too (a ring is searched whole above).
    if (card.eventSearchMode == kMarksSearched && state.markImageLoaded && !(rs & kCardWrapping)) {
      SearchCardMarks(state, card);
    }
    ++state.indexGeneration;
    if (state.onDataGrew) state.onDataGrew();
    result = 1;
  }
  KeepStopAfterLastScan(state, card);
  return result;
}

}  // namespace

int RefreshCardFile(OpenFileState& state, CardFileState& card) {
  ReopenForRefresh(state);
  const int result = RefreshOnce(state, card);
  if (!state.openRecord.fixedDisk) CloseHandle(state);
  return result;
}

AlarmResponse OnAlarmMessage(OpenFileState& state, CardFileState& card, SampleBlockBuffer& buffer) {
  if (!state.fileValid) return AlarmResponse::none;
  RefreshGrowingFile(state);
  ++state.indexGeneration;  // the reference stamp starts again from the start time just read
  const std::uint8_t rs = RecordingState(state);
  if (rs == kCardCircularComplete && card.lastRecordingState != kCardCircularComplete) {
    buffer.blockStart[0] = kBlockEmpty;  // the circular order changes every block
    card.lastRecordingState = kCardCircularComplete;
    return AlarmResponse::relayout;
  }
  if (rs != kCardWrapping || rs == card.lastRecordingState) return AlarmResponse::redrawTimeField;
  buffer.blockStart[0] = kBlockEmpty;
  card.lastRecordingState = kCardWrapping;
  return AlarmResponse::reloadBlock;
}

}  // namespace kx::pb::card
