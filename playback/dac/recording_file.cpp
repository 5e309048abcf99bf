// The open recording as analog-output playback reads and marks it.
#include "playback/dac/recording_file.h"

#include <algorithm>
#include <cstring>

#include "playback/file/file_access.h"
#include "playback/file/recording_order_range.h"

namespace kx::pb::dac {

// Gives playback byte access to the open recording, reading through a block buffer and editing
// single sample words. Positions may run once past the end of a ring's data, and StoredPosition
// folds them back before the file is touched. An edit begins at the first ReadWord or WriteWord,
// which reopens the file for writing, and lasts until EndEdit returns it to read-only.
RecordingFile::RecordingFile(MarkEditContext& marks, std::uint32_t blockSize) : marks_(marks) {
  blocks_.setSmallBlocks(blockSize == kSmallBlockBytes);
}

DacFileShape RecordingFile::shape() const {
  const OpenFileState& f = file();
  return {static_cast<std::uint32_t>(f.dataStart), f.N, static_cast<std::uint32_t>(f.endOfData), f.packed.packed};
}

ScanRange RecordingFile::PlayedScans(std::int64_t cursorSample, std::int64_t markerSample, int compression) const {
  return RecordingOrderScans(file(), cursorSample, markerSample, compression);
}

bool RecordingFile::RangeGoesRound(std::int64_t cursorSample, std::int64_t markerSample) const {
  return RingWordsBetween(file(), cursorSample, markerSample) != 0;
}

// Zero stands for a file that does not go round, and callers test it as a flag.
std::uint64_t RecordingFile::RingBytes() const {
  const OpenFileState& f = file();
  return EditionOf(f).wrapsLongOperations(f) ? f.totalScans() * f.scanBytes : 0;
}

std::uint32_t RecordingFile::StoredPosition(std::uint32_t position) const {
  const std::uint64_t ring = RingBytes();
  // At most one ring length is taken off: with data from 512 and a ring of 8000, position 8520 is
  // stored at 520.
  return ring && position >= file().dataStart + ring ? static_cast<std::uint32_t>(position - ring) : position;
}

std::int64_t RecordingFile::ReadBlock(std::uint32_t position, std::uint8_t* out, std::uint32_t size) {
  OpenFileState& f = file();
  // A ring's positions go once round its data; any other file's end at the end of the data.
  const std::uint64_t ring = RingBytes(), wrapAt = f.dataStart + ring;
  const std::uint64_t limit = ring ? wrapAt + ring : f.endOfData;
  const std::uint32_t end = static_cast<std::uint32_t>(std::min<std::uint64_t>(std::uint64_t{position} + size, limit));
  std::uint32_t at = position;
  // The block reader loads whole aligned blocks (mapped by the edition); copy what was asked.
  while (at < end) {
    const std::uint32_t from = StoredPosition(at);
    // A piece stops at the ring's end because the bytes after it come from the data's start: with
    // the wrap at 8512, 100 bytes from 8500 are 12 there and 88 from 512.
    const std::uint64_t pieceEnd = ring && at < wrapAt ? std::min<std::uint64_t>(end, wrapAt) : end;
    const std::int64_t sample = (static_cast<std::int64_t>(from) - static_cast<std::int64_t>(f.dataStart)) / 2;
    if (ReadSampleBlock(f, blocks_, sample, 0) < 0) return -1;
    const std::int64_t in = from - blocks_.blockStart[0];
    const std::uint32_t n = static_cast<std::uint32_t>(
        std::min<std::uint64_t>(pieceEnd - at, blocks_.blockSize - static_cast<std::uint64_t>(in)));
    std::memcpy(out + (at - position), blocks_.half(0) + in, n);
    at += n;
  }
  // Less than the size when the limit cut the request, and 0 for a position at or past the limit.
  return at - position;
}

std::optional<std::int16_t> RecordingFile::ReadWord(std::uint32_t position) {
  OpenFileState& f = file();
  if (!editing_) {
    ReopenDataFile(f, kModeDenyWriteWrite);
    if (f.accessMode != kModeDenyWriteWrite) return std::nullopt;
    editing_ = true;
    writtenBefore_ = marks_.wordsWritten;
  }
  std::uint8_t bytes[2];
  if (ReadAt(f.fileHandle, EditionOf(f).physicalOffset(f, StoredPosition(position)), bytes, 2) != 2) {
    // The edit is closed here, so WriteMark can return on a missing word without calling EndEdit.
    EndEdit();
    ReportDataBlockError(f, StoredPosition(position));
    return std::nullopt;
  }
  return static_cast<std::int16_t>(bytes[0] | (bytes[1] << 8));
}

bool RecordingFile::WriteWord(std::uint32_t position, std::int16_t word) {
  OpenFileState& f = file();
  // ClearMarks writes without a ReadWord before it, so the edit may have to begin here.
  if (!editing_) {
    ReopenDataFile(f, kModeDenyWriteWrite);
    if (f.accessMode != kModeDenyWriteWrite) return false;
    editing_ = true;
    writtenBefore_ = marks_.wordsWritten;
  }
  const std::uint32_t stored = StoredPosition(position);
  const unsigned channel = static_cast<unsigned>(((stored - f.dataStart) / 2) % f.N);
  blocks_.invalidate();  // a block read before the write would show the old word
  // The scan's start and the channel are passed apart: with data from 512 and 4 channels, 526 is
  // channel 3 of the scan at 520.
  return WriteSampleWord(marks_, stored - 2 * channel, channel, word, true);
}

void RecordingFile::EndEdit() {
  // ClearMarks calls this even when it wrote nothing. The word count taken as the edit began keeps
  // the edition from being told of an edit without writes.
  if (!editing_) return;
  editing_ = false;
  ReopenDataFileReadOnly(file());
  // Marks the playback wrote into the samples: a mark list found in them follows.
  if (marks_.wordsWritten != writtenBefore_ && file().edition) file().edition->MarksEdited(file());
}

DacMarkButtons MarkButtonsFor(unsigned channel, bool packed) {
  // Packed data turns all three off; channel 0 turns off only the first.
  return {channel != 0 && !packed, !packed, !packed};
}

}  // namespace kx::pb::dac
