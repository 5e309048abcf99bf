// Opening and closing the viewed file in the file layer.
#include "playback/file/data_file_open.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "common/card_recording.h"
#include "common/recording_format.h"
#include "platform/staged_copy.h"
#include "playback/file/file_access.h"
#include "playback/file/header_reader.h"
#include "playback/file/message_boxes.h"
#include "playback/file/side_files.h"

namespace kx::pb {
bool HasCardHeaderMarks(const OpenFileState& state) {
  return state.headerSize() == CARD_HEADER_BYTES && state.image[4] == kChannelTableOffset &&
         state.image[5] == kChannelRecordSize;
}

namespace {

constexpr std::uint32_t kMaxRecordBytes = 36u * kReaderMaxRecords;  // 9144

void Reset(OpenFileState& state) {
  OpenFileState fresh;
  fresh.owner = state.owner;
  fresh.edition = state.edition;
  fresh.parameterDisplayOptions = state.parameterDisplayOptions;
  fresh.followMode = state.followMode;
  fresh.beforeDataBlockBox = std::move(state.beforeDataBlockBox);
  fresh.onDataGrew = std::move(state.onDataGrew);
  fresh.indexGeneration = state.indexGeneration + 1;
  fresh.image = std::move(state.image);  // keeps the parameter file's defaults of the image
  state = std::move(fresh);
}

bool IsCurrentHeader(const std::uint8_t* first, std::uint16_t endMark) {
  const std::uint16_t headerSize = static_cast<std::uint16_t>(first[6] | (first[7] << 8));
  return endMark == HEADER_END_MARK && first[4] == kChannelTableOffset && first[5] == kChannelRecordSize &&
         headerSize >= headerSizeFor(0) && headerSize - headerSizeFor(0) <= kMaxRecordBytes &&
         (headerSize - headerSizeFor(0)) % 36 == 0;
}

bool IsCardHeader(const std::uint8_t* first, std::uint16_t cardEndMark) {
  return (first[6] | (first[7] << 8)) == CARD_HEADER_BYTES && cardEndMark == HEADER_END_MARK;
}

// The older layout's input ranges (file bytes 1124-1155, 16 signed millivolt words) are each one
// of the ranges it knows. Its 500000 and 1000000 do not fit a 16-bit word and so never match; an
// unset range (0) is not one of them either.
bool HasOlderInputRanges(OpenFileState& state, std::uint64_t size) {
  constexpr std::int16_t kKnownRanges[] = {5000, 10000, 2500, 2048, 1280};
  std::int16_t ranges[16] = {};
  if (size < kOldHeaderDataStart ||
      ReadAt(state.fileHandle, kOldHeaderDataStart - sizeof ranges, ranges, sizeof ranges) != sizeof ranges) {
    return false;
  }
  return std::all_of(std::begin(ranges), std::end(ranges), [&](std::int16_t r) {
    return std::find(std::begin(kKnownRanges), std::end(kKnownRanges), r) != std::end(kKnownRanges);
  });
}

// The checks before a file the user chose to read as an older-layout file is read so: 0, or
// kOpenOlderRefused after message 14 (shorter than the header and one sample) or 464 (a
// memory-card header).
int CheckChosenOlderFile(OpenFileState& state, std::uint64_t size, const std::uint8_t* first) {
  if (size < kOldHeaderDataStart + 2) {
    MessageById(state.owner, PbString::tooShortForOlderHeader);
  } else if (HasCardHeaderMarks(state)) {
    MessageById(state.owner, PbString::cardRecording);
  } else {
    return 0;
  }
  CloseHandle(state);
  return kOpenOlderRefused;
}

// An older header: 29 records assumed, data from 1156. Its event-mark table holds 256 word
// offsets from byte 4: the table is kept up to its last nonzero entry, in bytes, and only when
// the first entry marks something. A header without samples opens (nothing to show yet). A
// memory-card recording that failed the header tests (cut inside its header, or damaged) is no
// older-layout file: it is refused as a card recording.
int ReadOlderHeader(OpenFileState& state, std::uint64_t size) {
  if (HasCardHeaderMarks(state)) {
    MessageByIdWithText(state.owner, PbString::cardRecording, state.fileName);
    CloseHandle(state);
    return kOpenCardFile;
  }
  state.R = kSmallHeaderRecords;
  state.dataStart = kOldHeaderDataStart;
  state.N = state.field<std::uint16_t>(0) & 0x1F;
  if (state.N == 0 || state.N > 16) return ReportBadHeaderValue(state, 0);
  state.scanBytes = 2ull * state.N;
  if (size < kOldHeaderDataStart) return ReportReadError(state);
  std::vector<std::uint32_t> table(kOldHeaderMarkOffsets);
  if (ReadAt(state.fileHandle, kOldHeaderMarkTableAt, table.data(), 4 * table.size()) !=
      static_cast<std::int64_t>(4 * table.size())) {
    return ReportReadError(state);
  }
  if (table.front() != 0) {
    const auto last = std::find_if(table.rbegin(), table.rend(), [](std::uint32_t e) { return e != 0; });
    for (auto it = table.begin(); it != last.base(); ++it) state.oldMarkOffsets.push_back(2ull * *it);
  }
  SetUnfinishedDataEnd(state, size);
  if (state.endOfData - state.dataStart > kMaxDataBytes) return ReportBadHeaderValue(state, 8);
  state.storedDataBytes = state.endOfData - state.dataStart;
  return 0;
}

}  // namespace

int OpenFileLayer(OpenFileState& state, const std::string& name, bool asOlderLayout) {
  Reset(state);
  state.fileName = name;
  std::error_code ignored;
  state.openRecord.fullPath = std::filesystem::absolute(name, ignored).lexically_normal().string();
  if (state.openRecord.fullPath.empty()) state.openRecord.fullPath = name;
  state.fileHandle = OpenWithRetry(name, state.openRecord, OF_SHARE_DENY_NONE, state.owner);
  if (!state.fileHandle) {
    if (!state.followMode) MessageByIdWithText(state.owner, PbString::cannotOpen, name);
    return kOpenFailed;
  }
  state.handleHeld = OF_SHARE_DENY_NONE;
  state.calibrationFileName = SideFilePath(state.openRecord.fullPath, ".CAL");
  const std::int64_t sized = state.fileHandle.size();
  const std::uint64_t size = sized > 0 ? static_cast<std::uint64_t>(sized) : 0;
  state.trailerStart = size;

  std::uint8_t* first = state.image.data();
  if (ReadAt(state.fileHandle, 0, first, 8) != 8 && !asOlderLayout) return ReportReadError(state);
  if (asOlderLayout) {
    if (const int refused = CheckChosenOlderFile(state, size, first)) return refused;
  }
  const std::uint16_t headerSize = state.headerSize();
  state.R = first[5] == kChannelRecordSize && headerSize >= headerSizeFor(0) && headerSize - headerSizeFor(0) <= kMaxRecordBytes
                ? (headerSize - headerSizeFor(0)) / 36
                : kSmallHeaderRecords;
  state.dataStart = headerSizeFor(state.R);
  std::uint16_t endMark = 0, cardEndMark = 0;
  ReadAt(state.fileHandle, state.dataStart - 2, &endMark, 2);
  ReadAt(state.fileHandle, CARD_HEADER_BYTES - 2, &cardEndMark, 2);
  if (IsCardHeader(first, cardEndMark)) {
    // A card recording: read by an edition that owns it, refused by any other.
    const bool owned = EditionOf(state).ownsFile(std::span<const std::uint8_t>(first, 8));
    const std::optional<int> own = owned && state.edition ? state.edition->OpenOwnFile(state) : std::nullopt;
    if (!own) {
      if (!owned) MessageByIdWithText(state.owner, PbString::cardRecording, name);
      CloseHandle(state);
      return kOpenCardFile;
    }
    if (*own != 0) return *own;
  } else if (state.newHeader = IsCurrentHeader(first, endMark); !state.newHeader) {
    if (!asOlderLayout && !HasOlderInputRanges(state, size)) {
      CloseHandle(state);
      return kOpenUnknownLayout;
    }
    if (const int bad = ReadOlderHeader(state, size)) return bad;
  } else {
    // A current header holds at least the records of the sixteen inputs of a small recording.
    if (state.R < kSmallHeaderRecords) return ReportBadHeaderValue(state, 0);
    state.N = recordedChannels(state.field<std::uint16_t>(0), state.R);
    state.scanBytes = 2ull * state.N;
    if (const int bad = ReadFileHeader(state)) return bad;
    if (state.isPacked() && !EditionOf(state).readsPackedFiles()) {
      MessageByIdWithText(state.owner, PbString::unpackFirst, name);
      CloseHandle(state);
      return 13;
    }
    // A recording in progress reads its marks from the side files; so does a file whose
    // finishing stopped before its trailer was written, until a save writes that trailer.
    if (EditionOf(state).usesSideFiles() &&
        (state.unfinished() || (state.trailerCountsMissing() && SideFilesBeside(state)))) {
      OpenSideFiles(state);
    }
  }
  if (state.newHeader && state.endOfData <= state.dataStart) {
    if (state.followMode) {
      CloseFileLayer(state);
      return kOpenNoDataFollowing;
    }
    MessageByIdWithText(state.owner, PbString::headerWithoutData, name);
    CloseFileLayer(state);
    return kOpenNoData;
  }
  state.fileValid = true;
  state.accessMode = kModeSharedRead;
  if (state.newHeader) ReadAnnotationText(state, true);
  if (!state.openRecord.fixedDisk) CloseHandle(state);
  // A save of the file or of its calibration file stopped before its staged copy was put in
  // place left that copy beside it: the file is as it was before that save, the copy is litter.
  plat::StagedCopy::RemoveLeftOver(state.currentName());
  if (!state.calibrationFileName.empty()) plat::StagedCopy::RemoveLeftOver(state.calibrationFileName);
  return 0;
}

void CloseFileLayer(OpenFileState& state) {
  CloseHandle(state);
  CloseSideFiles(state);
  state.fileValid = false;
  state.markImage.clear();
  state.markImageLoaded = false;
  state.annotationText.clear();
}

const FileEdition& EditionOf(const OpenFileState& state) {
  static const FileEdition standard;
  return state.edition ? *state.edition : standard;
}

double ScansFromStart(const OpenFileState& state, double scans) {
  return scans + static_cast<double>(ScanShift(state, static_cast<std::int64_t>(std::floor(scans))));
}

std::int64_t ScanShift(const OpenFileState& state, std::int64_t scan) {
  return EditionOf(state).ScansAfterStart(state, scan) - scan;
}

}  // namespace kx::pb
