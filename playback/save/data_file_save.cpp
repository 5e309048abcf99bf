// SaveDataFile: header, trailer from the side files, packed finish, older-header conversion.
#include "playback/save/data_file_save.h"

#include <algorithm>
#include <new>
#include <string>
#include <vector>

#include "common/recording_format.h"
#include "platform/file.h"
#include "playback/file/file_access.h"
#include "playback/file/growing_file.h"
#include "playback/file/header_reader.h"
#include "playback/file/message_boxes.h"
#include "playback/file/side_files.h"
#include "playback/save/packed_finish.h"
#include "playback/save/save_strings.h"
#include "playback/save/viewed_file_replace.h"
#include "ui/window/message_box.h"
#include "ui/window/messages.h"

namespace kx::pb {
namespace {

std::uint64_t EndMarkAt(const OpenFileState& state) { return DATA_FILE_HEADER_BYTES + 36ull * state.R; }

// The header (N records) and the end mark, synced: 0, or the failing position.
std::int64_t WriteHeader(OpenFileState& state, std::vector<std::uint8_t>& image) {
  if (WriteHeaderAndRecords(state.fileHandle, image, state.N) != 0) return 4;
  const std::uint16_t mark = HEADER_END_MARK;
  if (!WriteFileAt(state.fileHandle, EndMarkAt(state), &mark, 2)) return static_cast<std::int64_t>(EndMarkAt(state));
  if (!state.fileHandle.flush()) return 4;
  return 0;
}

// A side file read whole; nothing after its message (1 with its path, or 435 without memory).
std::optional<std::string> ReadSide(OpenFileState& state, SideFile& side) {
  if (!side.present()) return std::string();
  const std::int64_t size = side.handle.size();
  if (size < 0) {
    MessageByIdWithText(state.owner, PbString::cannotRead, side.path);
    return std::nullopt;
  }
  std::string bytes;
  try {
    bytes.resize(static_cast<std::size_t>(size));
  } catch (const std::bad_alloc&) {
    MessageByIdWithText(state.owner, SaveText::noMemoryForMarks, std::to_string(size / 4));
    return std::nullopt;
  }
  if (ReadAt(side.handle, 0, bytes.data(), bytes.size()) != size) {
    MessageByIdWithText(state.owner, PbString::cannotRead, side.path);
    return std::nullopt;
  }
  return bytes;
}

struct Trailer {
  std::string bytes;
  std::uint32_t eventMarkBytes = 0;
  std::uint16_t annotationBytes = 0;
};

// The trailer of the side files for `scans` whole scans: the entries that agree with the samples
// (a mark beyond them, a reference whose text never reached .KVN and what follows an
// inconsistent entry are left out, as at the acquisition program's own close), the annotation
// block with one text per channel, and the comment pool with the predefined texts inserted.
std::optional<Trailer> SideFileTrailer(OpenFileState& state, std::uint64_t scans) {
  const std::optional<std::string> kve = ReadSide(state, state.kve);
  if (!kve) return std::nullopt;
  const std::optional<std::string> kvn = ReadSide(state, state.kvn);
  if (!kvn) return std::nullopt;
  std::string block;
  if (state.kvu.present()) {
    if (ReadAnnotationText(state, true) != 0) return std::nullopt;
    block = state.annotationText.substr(0, std::min<std::size_t>(state.annotationText.size(), state.annotationSideBytes));
  }
  try {
    Trailer t;
    const std::string annotations = AnnotationBlock(AnnotationTexts(block, state.N));
    const std::vector<EventMarkEntry> entries = EntriesOf(*kve);
    const SideEntryWalk walk = WalkSideEntries(entries, *kvn, scans);
    const TrailerParts parts =
        AssembleTrailer(walk.kept, CompleteCommentTexts(*kvn), static_cast<std::uint32_t>(annotations.size()));
    t.bytes = EntryBytes(parts.entries) + annotations + parts.pool;
    t.eventMarkBytes = static_cast<std::uint32_t>(4 * parts.entries.size());
    t.annotationBytes = static_cast<std::uint16_t>(annotations.size());
    return t;
  } catch (const std::bad_alloc&) {
    MessageById(state.owner, SaveText::noMemoryForComments);
    return std::nullopt;
  }
}

// Side files left beside a file whose trailer is written (a finishing stopped after its finished
// header): the trailer holds what they held. One another program holds open is left to it.
void DeleteSideFilesLeftBeside(const OpenFileState& state) {
  for (const std::string_view extension : kSideFileExtensions) {
    plat::DeleteFile(SideFilePath(state.openRecord.fullPath, extension));
  }
}

// Closes and deletes the side files the trailer was made from (one that could not be opened is
// left where it is).
void DeleteSideFiles(OpenFileState& state) {
  for (SideFile* side : {&state.kve, &state.kvn, &state.kvu}) {
    if (!side->present()) continue;
    if (!side->handle.close()) MessageByIdWithText(state.owner, PbString::cannotClose, side->path);
    plat::DeleteFile(side->path);
  }
  state.markImageLoaded = false;
  state.markImage.clear();
}

class Save {
 public:
  Save(OpenFileState& state, const SaveContext& context) : state_(state), context_(context) {}

  int run() {
    remembered_ = state_.accessMode;
    if (TakeWriteAccess(state_) != 0) return 1;
    const int result = !state_.newHeader ? convertOlderHeader() : saveCurrent();
    if (result != 0) return result;
    if (remembered_ != kModeDenyWriteWrite && ReopenDataFileReadOnly(state_) != 0) return 1;
    return 0;
  }

 private:
  int failAt(std::int64_t position) {
    ReportDataBlockError(state_, position);
    return back();
  }
  int back() {
    if (remembered_ != kModeDenyWriteWrite) ReopenDataFileReadOnly(state_);
    return 1;
  }

  int saveCurrent() {
    bool finishing = false;
    if (state_.unfinished()) {
      RefreshGrowingFile(state_);
      if (state_.unfinished()) {
        const int answer = AskByIdWithTexts(state_.owner, SaveText::acquisitionComplete,
                                            ui::MB_YESNOCANCEL | ui::MB_ICONQUESTION, {});
        if (answer == ui::IDCANCEL || answer == 0) return back();
        RefreshGrowingFile(state_);
        finishing = answer == ui::IDYES && state_.unfinished();
      }
    } else {
      // A finishing that stopped before its trailer: the length was settled then, the side
      // files still hold the marks.
      finishing = state_.trailerInSideFiles();
    }
    if (state_.accessMode != kModeDenyWriteWrite) return 1;  // the refresh lost write access
    if (finishing) return finish();
    CloseViewedFile(state_, context_.view, false);
    if (const std::int64_t at = WriteHeader(state_, state_.image)) return failAt(at);
    if (!state_.readsSideFiles()) DeleteSideFilesLeftBeside(state_);
    return 0;
  }

  int finish() {
    if (state_.isPacked() && state_.unfinished()) {
      if (FinishPackedFile(state_) != 0) return back();
    }
    const std::uint64_t samples = state_.isPacked() ? state_.field<std::uint32_t>(8)
                                                    : WholeScanBytes(state_.endOfData - state_.dataStart, state_.N);
    const std::uint64_t scans = samples / state_.scanBytes;
    const std::uint64_t stored = state_.isPacked() ? state_.storedDataBytes : samples;
    if (context_.positions && scans > 0) {
      const std::uint64_t last = context_.positions->SampleToTime(static_cast<std::int64_t>((scans - 1) * state_.N));
      state_.setField<std::uint32_t>(40, static_cast<std::uint32_t>(last >> 32) + 1);
    }
    const std::optional<Trailer> trailer = SideFileTrailer(state_, scans);
    if (!trailer) return back();
    // The sample length first, without trailer counts: the side files still hold the marks.
    std::vector<std::uint8_t> closing = state_.image;
    storeLe<std::uint32_t>(closing, 8, static_cast<std::uint32_t>(samples));
    storeLe<std::uint32_t>(closing, 12, 0);
    storeLe<std::uint16_t>(closing, 16, 0);
    if (const std::int64_t at = WriteHeader(state_, closing)) return failAt(at);
    const std::uint64_t trailerAt = state_.headerSize() + stored;
    if (!WriteFileAt(state_.fileHandle, trailerAt, trailer->bytes.data(), trailer->bytes.size()) ||
        !CutFileAt(state_.fileHandle, trailerAt + trailer->bytes.size()) || !state_.fileHandle.flush()) {
      MessageByIdWithText(state_.owner, PbString::cannotWrite, state_.fileName);
      return back();
    }
    state_.setField<std::uint32_t>(8, static_cast<std::uint32_t>(samples));
    state_.setField<std::uint32_t>(12, trailer->eventMarkBytes);
    state_.setField<std::uint16_t>(16, trailer->annotationBytes);
    state_.trailerStart = trailerAt;
    state_.storedDataBytes = stored;
    CloseViewedFile(state_, context_.view, true);
    if (const std::int64_t at = WriteHeader(state_, state_.image)) return failAt(at);
    DeleteSideFiles(state_);
    // The open file now reads its marks, comments and annotations from the trailer.
    CheckTrailerMarks(state_);
    ++state_.indexGeneration;
    ReadAnnotationText(state_, true);
    return 0;
  }

  int convertOlderHeader() {
    const std::uint64_t samples = WholeScanBytes(state_.endOfData - state_.dataStart, state_.N);
    std::vector<EventMarkEntry> scans;
    for (const std::uint64_t offset : state_.oldMarkOffsets) {
      // Empty entries inside the table, and marks past the samples, mark nothing.
      if (offset < state_.dataStart || offset >= state_.dataStart + samples) continue;
      scans.push_back(static_cast<EventMarkEntry>((offset - state_.dataStart) / state_.scanBytes));
    }
    // Marks without stamps: -scan. A mark at scan 0 (-0) would take the entry after it as its
    // stamp, so it is written stamped at the start time (+0 s). Alone, that pair is the eight-byte
    // trailer that readers take as a time base and no marks; an empty comment after it keeps the
    // mark a mark for every reader, also through an append and the next close.
    std::vector<EventMarkEntry> entries;
    for (const EventMarkEntry scan : scans) {
      if (scan != 0) entries.push_back(-scan);
      else entries.insert(entries.end(), {0, 0});
    }
    // One empty annotation per channel: a finished file's annotation block is never empty.
    const std::string annotations(state_.N, '\0');
    const std::vector<EventMarkEntry> marks = entries;
    std::string pool;
    KeepLoneStartMark(entries, static_cast<std::uint32_t>(annotations.size()), pool);
    const std::string trailer = EntryBytes(entries) + annotations + pool;
    const std::uint64_t trailerAt = kOldHeaderDataStart + samples;
    std::uint16_t word0 = static_cast<std::uint16_t>(state_.N);
    if (context_.olderRateFromDecadeCode) word0 |= state_.R <= kSmallHeaderRecords ? 0x20 : 0x100;
    if (context_.olderRateValue & 0x10000) word0 |= 0x8000;
    std::vector<std::uint8_t>& image = state_.image;
    state_.R = kSmallHeaderRecords;
    storeLe<std::uint16_t>(image, 0, word0);
    storeLe<std::uint16_t>(image, 2, static_cast<std::uint16_t>(context_.olderRateValue));
    image[4] = kChannelTableOffset;
    image[5] = kChannelRecordSize;
    storeLe<std::uint16_t>(image, 6, static_cast<std::uint16_t>(headerSizeFor(state_.R)));
    storeLe<std::uint32_t>(image, 8, static_cast<std::uint32_t>(samples));
    storeLe<std::uint32_t>(image, 12, static_cast<std::uint32_t>(4 * entries.size()));
    storeLe<std::uint16_t>(image, 16, static_cast<std::uint16_t>(annotations.size()));
    CloseViewedFile(state_, context_.view, true);
    storeLe<std::uint16_t>(image, EndMarkAt(state_), HEADER_END_MARK);
    // The converted file is written whole beside the old one and takes its name in one rename:
    // the old header is the only place that holds its marks and its sample length, so no order
    // of writes into the file itself leaves it whole at every step.
    switch (replaceWithConverted(image, samples, trailer)) {
      case Replaced::yes:
        // Side files an in-place conversion stopped before its header left beside the file.
        DeleteSideFilesLeftBeside(state_);
        return convertedInto(trailerAt, samples);
      case Replaced::notWritten: return back();
      case Replaced::refused: break;
    }
    // Another program holds the file open and keeps it from being replaced: converted in place.
    if (state_.accessMode != kModeDenyWriteWrite) return 1;
    return convertInPlace(marks, annotations);
  }

  // In place, no order of writes into the file turns it into the converted one whole at every
  // step: the older header finds its samples up to the file's end, where the trailer goes, and
  // the current one finds the marks only in the trailer. So the marks go into side files beside it
  // first; one write of the header then makes it a recording in progress whose marks are in its
  // side files, and the finishing of such a recording writes the trailer and removes them.
  int convertInPlace(std::vector<EventMarkEntry> entries, const std::string& annotations) {
    // A lone stamped mark at scan 0 reads as the time base: an empty comment keeps it a mark.
    std::string comments;
    if (entries.size() == 2 && entries[0] == 0) {
      entries.push_back(sideFileCommentReference(0));
      comments.push_back('\0');
    }
    const std::pair<std::string_view, std::string> sides[] = {
        {kEventSideFileExtension, EntryBytes(entries)}, {kCommentSideFileExtension, comments},
        {kAnnotationSideFileExtension, annotations}};
    for (const auto& [extension, bytes] : sides) {
      const std::string path = SideFilePath(state_.openRecord.fullPath, extension);
      plat::File side = plat::File::Open(path, plat::FileAccess::ReadWrite, plat::FileShare::Read,
                                         plat::FileDisposition::CreateAlways);
      if (!side || !WriteFileAt(side, 0, bytes.data(), bytes.size()) || !side.flush() || !side.close()) {
        MessageByIdWithText(state_.owner, PbString::cannotWrite, path);
        return back();
      }
    }
    std::vector<std::uint8_t>& image = state_.image;
    storeLe<std::uint32_t>(image, 8, 1);
    storeLe<std::uint32_t>(image, 12, 0);
    storeLe<std::uint16_t>(image, 16, 0);
    if (!WriteFileAt(state_.fileHandle, 0, image.data(), headerSizeFor(state_.R)) || !state_.fileHandle.flush())
      return failAt(0);
    state_.newHeader = true;
    OpenSideFiles(state_);
    return finish();
  }

  enum class Replaced { yes, notWritten, refused };

  // The converted file (header, the whole scans copied from the viewed file, trailer) in the
  // viewed file's place; the handle then holds the converted file for writing. notWritten after
  // its message (the file is as it was); refused when the file cannot be replaced.
  Replaced replaceWithConverted(const std::vector<std::uint8_t>& image, std::uint64_t samples,
                                const std::string& trailer) {
    const ViewedFileReplace replace = ReplaceViewedFile(state_, [&](plat::File& out) -> std::optional<PbString> {
      if (!WriteFileAt(out, 0, image.data(), headerSizeFor(state_.R))) return PbString::cannotWrite;
      if (const std::optional<PbString> failure = CopyViewedBytes(state_, kOldHeaderDataStart, out, kOldHeaderDataStart, samples))
        return failure;
      if (!WriteFileAt(out, kOldHeaderDataStart + samples, trailer.data(), trailer.size())) return PbString::cannotWrite;
      return std::nullopt;
    });
    if (replace.failure) {
      MessageByIdWithText(state_.owner, *replace.failure, state_.fileName);
      return Replaced::notWritten;
    }
    return replace.replaced ? Replaced::yes : Replaced::refused;
  }

  // The open file reads as the converted one: its samples up to the trailer, its marks and
  // annotations from the trailer.
  int convertedInto(std::uint64_t trailerAt, std::uint64_t samples) {
    state_.newHeader = true;
    state_.trailerStart = trailerAt;
    state_.endOfData = trailerAt;
    state_.storedDataBytes = samples;
    CheckTrailerMarks(state_);
    ++state_.indexGeneration;
    ReadAnnotationText(state_, true);
    return 0;
  }

  OpenFileState& state_;
  const SaveContext& context_;
  std::uint32_t remembered_ = kModeSharedRead;
};

}  // namespace

int TakeWriteAccess(OpenFileState& state) {
  if (state.accessMode == kModeDenyWriteWrite) return 0;
  state.fileValidBeforeWrite = state.fileValid;
  if (state.openRecord.fixedDisk && state.fileHandle) {
    if (!state.fileHandle.close()) {
      MessageByIdWithText(state.owner, PbString::cannotClose, state.fileName);
      return 1;
    }
    state.handleHeld = 0;
  }
  ReopenDataFile(state, kModeDenyWriteWrite);
  return state.accessMode == kModeDenyWriteWrite ? 0 : 1;
}

int SaveDataFile(OpenFileState& state, const SaveContext& context) { return Save(state, context).run(); }

}  // namespace kx::pb
