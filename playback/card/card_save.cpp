// File Save of a card recording: completion by recording state, found marks into the trailer,
// the header with its end mark.
#include "playback/card/card_save.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "common/file_trailer.h"
#include "playback/card/card_header.h"
#include "playback/card/card_refresh.h"
#include "playback/card/card_time.h"
#include "playback/card/circular_reader.h"
#include "playback/card/event_search.h"
#include "playback/export/convert_driver.h"
#include "playback/file/file_access.h"
#include "playback/file/message_boxes.h"
#include "playback/file/side_files.h"
#include "playback/save/header_writer.h"
#include "playback/save/viewed_file_replace.h"
#include "playback/save/save_strings.h"
#include "ui/window/message_box.h"
#include "ui/window/messages.h"

namespace kx::pb::card {
namespace {

constexpr std::uint64_t kCardEndMarkAt = kCardHeaderSize - 2;

void SetRecordingState(OpenFileState& state, std::uint8_t rs) {
  state.image[65] = static_cast<std::uint8_t>((state.image[65] & ~kCardStateMask) | rs);
}
void SetWritePosition(OpenFileState& state, std::uint32_t scan) {
  state.setField<std::uint16_t>(kCardWritePositionOffset, static_cast<std::uint16_t>(scan));
  state.setField<std::uint16_t>(kCardWritePositionOffset + 2, static_cast<std::uint16_t>(scan >> 16));
}

class CardSave {
 public:
  CardSave(OpenFileState& state, CardEdition& edition, const CardSaveContext& context)
      : state_(state), edition_(edition), card_(edition.card()), context_(context) {}

  int run() {
    remembered_ = state_.accessMode;
    if (TakeWriteAccess(state_) != 0) return 1;
    if (const int result = save()) return result;
    if (remembered_ != kModeDenyWriteWrite && ReopenDataFileReadOnly(state_) != 0) return 1;
    return 0;
  }

  // The found marks alone, for a rewrite of the trailer.
  int saveFoundMarks() {
    const std::uint8_t rs = RecordingState(state_);
    const bool complete = state_.dataBytes() != 0 && (rs == kCardComplete || rs == kCardCircularComplete);
    if (card_.eventSearchMode != kMarksSearched || !complete) return 0;
    remembered_ = state_.accessMode;
    if (TakeWriteAccess(state_) != 0) return 1;
    if (writeFoundMarks(false) != 0) return 1;
    if (remembered_ != kModeDenyWriteWrite && ReopenDataFileReadOnly(state_) != 0) return 1;
    return 0;
  }

 private:
  int back() {
    if (remembered_ != kModeDenyWriteWrite) ReopenDataFileReadOnly(state_);
    return 1;
  }
  int cannot(PbString message) {
    MessageByIdWithText(state_.owner, message, state_.fileName);
    return back();
  }
  void refresh() {
    const std::uint32_t orderChanges = card_.orderChanges;
    edition_.RefreshFile(state_);
    seenSize_ = state_.fileHandle.size();
    if (card_.orderChanges != orderChanges) followNewOrder();
  }
  // The instrument completed the ring since the view to store was taken in its stored order: the
  // cursor and the time marker go with their scans.
  void followNewOrder() {
    const SavedView* taken = rotatedView_ ? &*rotatedView_ : context_.view;
    if (!taken || state_.N == 0) return;
    SavedView view = *taken;
    const std::int64_t N = state_.N;
    view.cursorScan = static_cast<std::uint32_t>(CircularSampleOf(state_, std::int64_t{view.cursorScan} * N) / N);
    view.markerScan = static_cast<std::uint32_t>(CircularSampleOf(state_, std::int64_t{view.markerScan} * N) / N);
    rotatedView_ = view;
  }

  int save() {
    const std::uint8_t rs = RecordingState(state_);
    const bool headerOnly = state_.dataBytes() != 0 && (rs == kCardComplete || rs == kCardCircularComplete) &&
                            card_.eventSearchMode == kMarksFromTrailer;
    if (!headerOnly) {
      if (!(rs == kCardCircularComplete && card_.eventSearchMode != kMarksFromTrailer)) refresh();
      const std::uint8_t now = RecordingState(state_);
      if (state_.dataBytes() == 0 || now == kCardGrowing || now == kCardWrapping) {
        const int answer = AskByIdWithTexts(state_.owner, SaveText::acquisitionComplete,
                                            ui::MB_YESNOCANCEL | ui::MB_ICONQUESTION, {});
        if (answer == ui::IDCANCEL || answer == 0) return back();
        refresh();
        if (state_.accessMode != kModeDenyWriteWrite) return 1;  // the refresh lost write access
        if (answer == ui::IDYES && complete() != 0) return back();
      }
      // Marks go after the data of a complete recording only: behind a recording that is still
      // written they would lie where the instrument writes next.
      const std::uint8_t after = RecordingState(state_);
      const bool complete = state_.dataBytes() != 0 && (after == kCardComplete || after == kCardCircularComplete);
      if (card_.eventSearchMode == kMarksSearched && complete) return writeFoundMarks(true);
      if (cutAfterTrailer_ && cutAfterTrailer() != 0) return 1;
    }
    return writeHeader();
  }

  // The completion the user confirmed, by the recording state: 0, or 1 after its message.
  int complete() {
    const std::uint8_t rs = RecordingState(state_);
    const std::uint64_t scanBytes = state_.scanBytes;
    if (rs == kCardWrapping) {
      if (state_.dataBytes() == 0) state_.setField<std::uint32_t>(8, static_cast<std::uint32_t>(state_.endOfData - state_.dataStart));
      const std::int64_t words = state_.dataBytes() / 2;
      if (context_.cursorSample < 0 || context_.cursorSample > words - 1) {
        MessageById(state_.owner, kTextCursorOutside);
        return 1;
      }
      const std::uint64_t S = state_.dataBytes() / scanBytes;
      const auto W = static_cast<std::uint32_t>(context_.cursorSample / state_.N);
      const double interval = state_.sampleInterval();
      const auto shift = static_cast<std::uint32_t>(std::trunc((S - W) * interval));  // the older part's length
      const std::uint32_t start = state_.startTime() - shift;
      const std::uint32_t stop = start + static_cast<std::uint32_t>(std::trunc((S - 1) * interval)) + 1;
      state_.setField<std::uint32_t>(36, start);
      state_.setField<std::uint32_t>(40, stop);
      SetWritePosition(state_, W);
      SetRecordingState(state_, kCardCircularComplete);
      // The marks were found in the stored order; the complete ring reads from W on.
      if (card_.eventSearchMode == kMarksSearched) RebaseFoundMarks(state_.markImage, S, W, shift);
      // The view follows, the stored one and the one still shown: the cursor's scan is now the
      // first, the time marker stays on its scan in the new order.
      const std::int64_t N = state_.N;
      if (context_.view) {
        rotatedView_ = *context_.view;
        rotatedView_->cursorScan = 0;
        rotatedView_->markerScan = static_cast<std::uint32_t>(CircularSampleOf(state_, context_.view->markerScan * N) / N);
      }
      state_.view.markerSample = CircularSampleOf(state_, state_.view.markerSample);
    } else if (rs == kCardGrowing) {
      state_.setField<std::uint32_t>(8, static_cast<std::uint32_t>(state_.trailerStart - state_.headerSize()));
      SetWritePosition(state_, 0);
      SetRecordingState(state_, kCardComplete);
      KeepStopAfterLastScan(state_, card_);
      cutAfterTrailer_ = true;
    } else if (state_.dataBytes() == 0) {
      state_.setField<std::uint32_t>(8, static_cast<std::uint32_t>(state_.endOfData - state_.dataStart));
    }
    return 0;
  }

  // The found marks at the trailer's start, before the annotation block and whatever follows it
  // (read first: with no marks in the header they lie where the marks go), then the header
  // (`wholeHeader`) or only the marks' count in it, into a copy of the file that then takes its
  // place. When no copy can be made or put there (a full disk, another window holding the file)
  // they go into the file itself, only in an order that reads whole at every step
  // (writeInPlace). An empty list writes no entry: a file without marks gets no mark.
  int writeFoundMarks(bool wholeHeader) {
    std::string trailer;
    if (const int failed = foundMarksTrailer(trailer)) return failed;
    const auto markBytes = static_cast<std::uint32_t>(4 * state_.markImage.size());
    std::uint64_t end = state_.trailerStart + trailer.size();
    if (cutAfterTrailer_) {
      // A completed growing file ends with its trailer; it is not cut when its length moved since
      // it was last read (someone wrote it meanwhile).
      if (state_.fileHandle.size() != seenSize_) return cannot(PbString::cannotWrite);
      end = state_.trailerStart + markBytes + state_.annotationBytes();
    }
    markBytesBefore_ = state_.eventMarkBytes();
    state_.setField<std::uint32_t>(12, markBytes);
    if (wholeHeader) prepareHeader();
    const auto header = [&](plat::File& out) {
      return wholeHeader ? writeHeaderTo(out) : WriteFileAt(out, 12, &markBytes, 4) && out.flush();
    };
    const std::uint32_t mode = state_.accessMode;
    const ViewedFileReplace replaced = ReplaceViewedFile(state_, [&](plat::File& out) -> std::optional<PbString> {
      if (const std::optional<PbString> failure = CopyViewedBytes(state_, 0, out, 0, state_.trailerStart)) return failure;
      if (!WriteFileAt(out, state_.trailerStart, trailer.data(), trailer.size()) || !CutFileAt(out, end) || !header(out))
        return PbString::cannotWrite;
      return std::nullopt;
    });
    if (!replaced.replaced) {
      // The handle let the file go for a rename that was refused and could not have it back.
      if (state_.accessMode != mode) return notWritten();
      if (!writeInPlace(trailer, markBytes, end, header)) {
        MessageByIdWithText(state_.owner, PbString::cannotWrite, state_.fileName);
        return notWritten();
      }
    }
    state_.markEntryCount = markBytes / 4;  // read from the trailer from now on
    card_.eventSearchMode = kMarksInSamplesSaved;
    card_.trailerMarksEdited = false;
    if (wholeHeader) finishSave();
    return 0;
  }

  // The found marks written into the viewed file itself: a program that opens the file after any
  // of these writes reads it as the header on disk then says, so each step leaves the file whole
  // as it was or as the save makes it. The header read first tells what a reader takes now: a
  // recording whose length is not final reads every scan the file holds (its length is made
  // final first, with no trailer counts: the same scans, nothing after them); a growing one or a
  // ring reads up to its write position or its length. Past those, the trailer and the cut go
  // first and the header that reads them last. A complete recording whose trailer already holds
  // marks or annotations reads them where they lie: the new marks can take the place of old ones
  // of the same count in one write, and otherwise are not written in place (the marks stay in the
  // samples, where the next open finds them again). False when nothing or not all was written.
  bool writeInPlace(const std::string& trailer, std::uint32_t markBytes, std::uint64_t end,
                    const std::function<bool(plat::File&)>& header) {
    plat::File& file = state_.fileHandle;
    std::vector<std::uint8_t> disk(DATA_FILE_HEADER_BYTES);
    if (ReadAt(file, 0, disk.data(), disk.size()) != static_cast<std::int64_t>(disk.size())) return false;
    const std::uint32_t dataBytes = loadLe<std::uint32_t>(disk, 8).value_or(0);
    const std::uint32_t marks = loadLe<std::uint32_t>(disk, 12).value_or(0);
    const std::uint16_t notes = loadLe<std::uint16_t>(disk, 16).value_or(0);
    const std::uint32_t writing = loadLe<std::uint32_t>(disk, kCardWritePositionOffset).value_or(0);
    const std::uint8_t rs = disk[65] & kCardStateMask;
    const std::uint64_t T = state_.trailerStart;
    if (dataBytes != 0 && (rs == kCardComplete || rs == kCardCircularComplete) && marks + notes != 0) {
      if (marks != markBytes) return false;
      return WriteFileAt(file, T, trailer.data(), markBytes) && file.flush() && header(file);
    }
    if (dataBytes == 0 && rs != kCardGrowing) {
      // A complete ring read in its stored order until now would change order with its length.
      if (rs == kCardCircularComplete && writing != 0) return false;
      std::uint8_t counts[10] = {};
      const auto length = static_cast<std::uint32_t>(T - state_.headerSize());
      for (int b = 0; b < 4; ++b) counts[b] = static_cast<std::uint8_t>(length >> (8 * b));
      if (!WriteFileAt(file, 8, counts, sizeof counts) || !file.flush()) return false;
    }
    return WriteFileAt(file, T, trailer.data(), trailer.size()) && CutFileAt(file, end) && file.flush() && header(file);
  }
  // The window goes on with the file as it still is: its mark count, and the annotations the
  // header's packing let go read again from where they lie.
  int notWritten() {
    state_.setField<std::uint32_t>(12, markBytesBefore_);
    if (state_.annotationBytes() != 0 && state_.annotationText.empty()) ReadAnnotationText(state_, true);
    return back();
  }

  // The trailer with the found marks: the entries, then the bytes that follow the marks' place now.
  int foundMarksTrailer(std::string& trailer) {
    const std::int64_t size = state_.fileHandle.size();
    if (size < 0) return cannot(PbString::cannotSeek);
    const std::uint64_t from = state_.trailerStart + state_.eventMarkBytes();
    std::string rest(size > static_cast<std::int64_t>(from) ? static_cast<std::size_t>(size - from) : 0, '\0');
    if (ReadAt(state_.fileHandle, from, rest.data(), rest.size()) != static_cast<std::int64_t>(rest.size())) {
      return cannot(PbString::cannotRead);
    }
    trailer.assign(4 * state_.markImage.size(), '\0');
    for (std::size_t i = 0; i < state_.markImage.size(); ++i) {
      const auto e = static_cast<std::uint32_t>(state_.markImage[i]);
      for (int b = 0; b < 4; ++b) trailer[4 * i + b] = static_cast<char>(e >> (8 * b));
    }
    trailer += rest;
    return 0;
  }

  int cutAfterTrailer() {
    if (state_.fileHandle.size() != seenSize_) return cannot(PbString::cannotWrite);
    const std::uint64_t end = state_.trailerStart + state_.eventMarkBytes() + state_.annotationBytes();
    if (!CutFileAt(state_.fileHandle, end) || !state_.fileHandle.flush()) return cannot(PbString::cannotWrite);
    return 0;
  }

  int writeHeader() {
    prepareHeader();
    if (!writeHeaderTo(state_.fileHandle)) {
      ReportDataBlockError(state_, 4);
      return back();
    }
    finishSave();
    return 0;
  }

  // The display state and the times into the header image.
  void prepareHeader() {
    // The annotation text is read again from the saved trailer (the view's options leave the
    // recording state as it is).
    state_.annotationText.clear();
    CloseViewedFile(state_, rotatedView_ ? &*rotatedView_ : context_.view, true);
    // A recording the instrument still writes keeps "no stop time yet": the one the program made
    // up for it would bound the stamps of its marks at the next open, and stay behind the scans
    // written after. A count of ring lengths the stop held is in the start time written with it.
    // It keeps the instrument's write position too: the one the window reads by may lie behind
    // it (scans not in the file yet) or be none (a ring without a length, read as stored).
    const std::uint8_t now = RecordingState(state_);
    if (state_.dataBytes() == 0 || now == kCardGrowing || now == kCardWrapping) {
      if (!StatesStopTime(card_.storedStop)) state_.setField<std::uint32_t>(40, 0);
      SetWritePosition(state_, card_.storedWritePosition);
    }
  }

  bool writeHeaderTo(plat::File& out) {
    const std::uint16_t mark = HEADER_END_MARK;
    const std::uint64_t markAt = state_.headerSize() == kCardHeaderSize ? kCardEndMarkAt : DATA_FILE_HEADER_BYTES + 36ull * state_.R;
    return WriteHeaderAndRecords(out, state_.image, state_.N) == 0 && WriteFileAt(out, markAt, &mark, 2) && out.flush();
  }

  // The open file as the save left it.
  void finishSave() {
    const std::int64_t size = state_.fileHandle.size();
    if (size >= 0) {
      state_.trailerStart = static_cast<std::uint64_t>(size);
      SetCardEndOfData(state_, card_, static_cast<std::uint64_t>(size));
    }
    card_.lastRecordingState = RecordingState(state_);
    const std::uint8_t rs = card_.lastRecordingState;
    if (state_.dataBytes() != 0 && rs != kCardGrowing && rs != kCardWrapping) ReadAnnotationText(state_, true);
    ++state_.indexGeneration;  // time positions start again from the times just written
  }

  OpenFileState& state_;
  CardEdition& edition_;
  CardFileState& card_;
  std::optional<SavedView> rotatedView_;  // the view of a ring made complete, in its new order
  const CardSaveContext& context_;
  std::uint32_t remembered_ = kModeSharedRead;
  std::int64_t seenSize_ = -1;
  bool cutAfterTrailer_ = false;
  std::uint32_t markBytesBefore_ = 0;  // the mark count of the file before the found marks
};

}  // namespace

int SaveCardFile(OpenFileState& state, CardEdition& edition, const CardSaveContext& context) {
  if (!state.newHeader || !IsCardFile(state) || !edition.card().cardHeader) return SaveDataFile(state, context.ordinary);
  return CardSave(state, edition, context).run();
}

int SaveFoundMarks(OpenFileState& state, CardEdition& edition) {
  if (!IsCardFile(state) || !edition.card().cardHeader) return 0;
  const CardSaveContext context;
  return CardSave(state, edition, context).saveFoundMarks();
}

}  // namespace kx::pb::card
