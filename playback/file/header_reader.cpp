// ReadFileHeader and its checks.
#include "playback/file/header_reader.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "playback/file/file_access.h"
#include "playback/file/message_boxes.h"
#include "playback/file/packed_layout.h"

namespace kx::pb {
namespace {

// Reads the header of an open data file into the state's image and works out from it where the
// samples end, where the trailer starts and how the view last stood. ReadFileHeader runs the steps
// in a fixed order, since each relies on fields the earlier ones have filled or checked: records
// before packed divisors, the end of the data before the display checks and the view. The state's
// trailerStart is shared by the steps: it comes in as the file size and is replaced by a real
// position on the way. A failed check hands its report's result straight back, leaving the later
// steps undone.
constexpr unsigned kLowestTableOffset = 100;
constexpr unsigned kLowestRecordSize = 30;
constexpr std::size_t kSlopeInRecord = 8;
constexpr std::size_t kDivisorInRecord = 31;

// Reads the fixed part from byte 4 and the N records; 0 or a report's result.
int ReadFixedPartAndRecords(OpenFileState& state, std::uint64_t fileSize) {
  // The table offset is read alone because it tells how long the fixed part is; it goes into the
  // image only once it is known to be in range.
  std::uint8_t tableOffset = 0;
  const std::int64_t got = ReadAt(state.fileHandle, 4, &tableOffset, 1);
  if (got != 1) return ReportReadError(state);
  if (tableOffset < kLowestTableOffset || tableOffset > DATA_FILE_HEADER_BYTES) {
    return ReportBadHeaderValue(state, 4);
  }
  state.image[4] = tableOffset;
  // An offset of 110 reads the 105 bytes 5 to 109. With an offset of 100 the fileFlags word at 100
  // is not read and keeps what the image held.
  const std::size_t rest = tableOffset - 5u;
  if (ReadAt(state.fileHandle, 5, state.image.data() + 5, rest) != static_cast<std::int64_t>(rest)) {
    return ReportReadError(state);
  }
  const unsigned recordSize = state.image[5];
  if (recordSize < kLowestRecordSize || recordSize > CHANNEL_RECORD_BYTES) return ReportBadHeaderValue(state, 5);
  // A scan needs a channel, and each channel its record below the first data byte.
  if (state.N == 0 || state.N > state.R) return ReportBadHeaderValue(state, 0);
  const std::uint32_t headerSize = state.headerSize();
  // The header must have room for the fixed part and N records: offset 110 with 4 records of 36
  // bytes needs at least 254. The product is taken in 64 bits.
  if (headerSize < static_cast<std::uint64_t>(recordSize) * state.N + tableOffset) {
    return ReportBadHeaderValue(state, 6);
  }
  const std::uint64_t recordsEnd = tableOffset + static_cast<std::uint64_t>(recordSize) * state.N;
  if (recordsEnd > fileSize) return ReportReadError(state);
  for (unsigned i = 0; i < state.N; ++i) {
    // Records lie recordSize apart in the file but CHANNEL_RECORD_BYTES apart in the image, so a
    // shorter record leaves the end of its slot as it was.
    std::uint8_t* slot = state.image.data() + DATA_FILE_HEADER_BYTES + CHANNEL_RECORD_BYTES * i;
    const std::uint64_t at = tableOffset + static_cast<std::uint64_t>(recordSize) * i;
    if (ReadAt(state.fileHandle, at, slot, recordSize) != static_cast<std::int64_t>(recordSize)) {
      return ReportReadError(state);
    }
    double slope = 0;
    std::memcpy(&slope, slot + kSlopeInRecord, sizeof slope);
    if (slope == 0.0 && !EditionOf(state).acceptsZeroSlope(state)) return ReportBadHeaderValue(state, at + kSlopeInRecord);
  }
  return 0;
}

// Packed files: every channel needs a divisor (rate factor, phases and positions divide by it).
int CheckPackedDivisors(OpenFileState& state) {
  if (!state.isPacked()) return 0;
  const unsigned tableOffset = state.image[4], recordSize = state.image[5];
  for (unsigned i = 0; i < state.N; ++i) {
    if (state.record(i).packedDivisor == 0) {
      // The offset reported is the one in the file, so it is worked out with the file's record
      // size and not the image's.
      return ReportBadHeaderValue(state, tableOffset + static_cast<std::uint64_t>(recordSize) * i + kDivisorInRecord);
    }
  }
  return 0;
}

// An edition's own answer comes first. Otherwise the end of an unfinished recording follows from
// the file size, and that of a finished one from the header's counts.
int ComputeEndOfData(OpenFileState& state, std::uint64_t fileSize) {
  if (state.edition) {
    if (const std::optional<int> own = state.edition->SetEndOfData(state, fileSize)) return *own;
  }
  if (state.unfinished()) {
    // Nothing but annotation bytes follows the header: with dataStart 1000, 24 annotation bytes
    // and a file of 1024, the data ends at 1000 and holds no scans. The first comparison keeps the
    // unsigned subtraction from wrapping.
    if (state.trailerStart >= state.dataStart &&
        state.trailerStart - state.dataStart == state.annotationBytes()) {
      state.endOfData = state.trailerStart - state.annotationBytes();
      return 0;
    }
    if (state.isPacked()) {
      ComputePackedDataEnd(state, fileSize);
    } else {
      SetUnfinishedDataEnd(state, fileSize);
    }
    // The min makes the length 0 when the end lies before dataStart, where a plain unsigned
    // subtraction would give a huge number.
    if (state.endOfData - std::min(state.endOfData, state.dataStart) > kMaxDataBytes) {
      return ReportBadHeaderValue(state, 8);
    }
    SetupPackedFile(state);
    // With the mark count cleared, CheckTrailerMarks finds no trailer entries and does not read at
    // trailerStart.
    state.setField<std::uint32_t>(12, 0);
    state.setField<std::uint16_t>(16, 0);
    return 0;
  }
  SetupPackedFile(state);
  if (const int bad = CheckDataLengths(state)) return bad;
  // For a packed file this is the end the data would have unpacked, while trailerStart follows the
  // stored bytes; in an ordinary file the two are the same.
  state.endOfData = state.isPacked() ? state.headerSize() + static_cast<std::uint64_t>(state.dataBytes())
                                     : state.trailerStart;
  return 0;
}

// Replaces channels the display does not show in the 32 waveform slots, bytes 68 to 99. With N and
// R 4 and 3 channels shown, a 3 in slot 1 becomes 4 and a 3 in slot 9 becomes 9, neither of them a
// channel of the scan.
void AssignWaveforms(OpenFileState& state) {
  const unsigned shown = EditionOf(state).displayChannels(state);
  for (unsigned k = 0; k < 32; ++k) {
    std::uint8_t& channel = state.image[68 + k];
    // A slot's own index stands for none only beyond the scan's channels: below them it would
    // draw a channel that is not displayed (a card recording's event-marker channel).
    if (channel >= shown) channel = static_cast<std::uint8_t>(k < state.N ? state.R : k);
  }
}

int CheckDisplayFields(OpenFileState& state) {
  const unsigned perStrip = state.image[24], slots = state.image[25] & 3, strips = state.image[26];
  if (perStrip != 1 && perStrip != 2) return ReportBadHeaderValue(state, 24);
  if (slots != 1 && slots != 2) return ReportBadHeaderValue(state, 25);
  // The product is held to the 32 waveform slots: 2 x 2 x 16 = 64 is refused although each factor
  // is in range.
  if (strips < 1 || strips > 16 || slots * perStrip * strips > 32) return ReportBadHeaderValue(state, 26);
  // Written as a negation so that a NaN interval is refused too.
  if (!(state.sampleInterval() > 0.0)) return ReportBadHeaderValue(state, 28);
  // The lowest compression code: minus the largest expansion whose columns stay addressable.
  const std::int64_t width = state.field<std::int16_t>(20);
  const std::uint64_t scans = state.totalScans();
  std::int64_t lowest = -10;
  // With 1,000,000,000 scans and a width of 1000 the quotient is 2, so -2 is the lowest code
  // accepted. The scan count needs endOfData to be set already.
  if (scans > 0) lowest = -std::min<std::int64_t>(10, (0x7FFFFFFDll - 3 * width) / static_cast<std::int64_t>(scans));
  const std::int32_t code = state.field<std::int32_t>(44);
  // Code -1 would mean one column per scan, which code 1 already stands for, and 0 would give an
  // expansion of 0.
  if (code < lowest || code == 0 || code == -1) return ReportBadHeaderValue(state, 44);
  return 0;
}

void RestoreViewState(OpenFileState& state) {
  ViewState& v = state.view;
  const std::int32_t code = state.field<std::int32_t>(44);
  // A column never stands for more scans than the whole file on one column of the display: the
  // display lowers a larger compression to that anyway, and a stored code can reach 2^31 - 1.
  const std::int64_t largest = std::min<std::int64_t>(std::numeric_limits<std::int32_t>::max(), static_cast<std::int64_t>(state.totalScans()) + 1);
  // Code 20 gives compression 20 and expansion 1; code -4 gives compression 1 and expansion 4.
  v.compression = code > 0 ? static_cast<std::int32_t>(std::min<std::int64_t>(code, largest)) : 1;
  v.expansion = code > 0 ? 1 : -code;
  v.palette = state.image[67] & 0x0F;
  const std::int64_t N = state.N;
  const std::int64_t dataLength = static_cast<std::int64_t>(state.endOfData - state.dataStart);
  v.totalSampleWords = dataLength / 2;
  // The first sample of the last scan: 80 data bytes in scans of 8 give 36, so with N 4 a stored
  // cursor at scan 25 (sample 100) is brought back to 36. Empty data gives 0.
  const std::int64_t lastScanSample = std::max<std::int64_t>(0, (dataLength - static_cast<std::int64_t>(state.scanBytes)) / 2);
  v.cursorSample = std::min<std::int64_t>(static_cast<std::int64_t>(state.field<std::uint32_t>(48)) * N, lastScanSample);
  v.cursorSubColumn = v.expansion / 2;
  v.markerSample = static_cast<std::int64_t>(state.field<std::uint32_t>(52)) * N;
  if (v.markerSample > v.totalSampleWords - N) v.markerSample = std::max<std::int64_t>(0, v.totalSampleWords - N);
  v.samplesPerColumn = static_cast<std::int64_t>(v.compression) * N;
  const std::int64_t columnBytes = 2 * v.samplesPerColumn;
  // Half the columns, counted with a partly filled last one: 80 bytes at 16 per column are 5
  // columns, halved to 2, so with 8 samples per column the middle is sample 16. Compression and N
  // are at least 1 here, so columnBytes is not 0.
  v.middleSample = dataLength > 0 ? (((dataLength - 1) / columnBytes + 1) / 2) * v.samplesPerColumn : 0;
  v.cursorColumn = state.field<std::int16_t>(22);
  v.displayOptions = state.image[64];
  v.displayOptions2 = state.image[65];
  v.selectedWaveform = state.image[66];
  v.paletteOptions = state.image[67];
  v.readoutMode = (v.displayOptions2 >> 2) & 3;
  v.columnMethod = (v.displayOptions2 >> 4) & 0x0F;
  v.timeReadout = (v.paletteOptions >> 4) & 3;
  v.liveDisplayMode = (state.fileFlags() >> 10) & 3;
  v.markerDisplayMode = (state.fileFlags() >> 12) & 3;
  v.scrollDirection = (v.paletteOptions & 0x40) ? -1 : 1;
  state.parameterDisplayOptions |= 0x01;
}

}  // namespace

// With dataStart 1000 and scans of 8 bytes, a file of 1029 bytes has 28 whole-word bytes of data
// and ends at 1024. A file no longer than its header gives dataStart.
std::uint64_t WholeScansEnd(const OpenFileState& state, std::uint64_t fileSize) {
  // The disk writer writes whole blocks, so the file usually ends inside a scan: its last channels
  // are not written yet. The data ends after the last scan every channel has reached, or every
  // position from there on (the cursor, the last scan, the times) would take one channel's sample
  // for another's.
  const std::uint64_t present = fileSize > state.dataStart ? (fileSize - state.dataStart) & ~1ull : 0;
  return state.dataStart + (state.scanBytes ? present - present % state.scanBytes : present);
}

void SetUnfinishedDataEnd(OpenFileState& state, std::uint64_t fileSize) {
  state.endOfData = state.trailerStart = WholeScansEnd(state, fileSize);
}

int ReadFileHeader(OpenFileState& state) {
  // Kept in a local because ComputeEndOfData overwrites trailerStart.
  const std::uint64_t fileSize = state.trailerStart;
  if (const int bad = ReadFixedPartAndRecords(state, fileSize)) return bad;
  if (state.fileFlags() & kFile16BitData) {
    MessageByIdWithText(state.owner, PbString::sixteenBitData, state.fileName);
    CloseHandle(state);
    state.fileValid = false;
    return 13;
  }
  if (const int bad = CheckPackedDivisors(state)) return bad;
  state.packedRateFactor = state.isPacked() ? PackedRateFactor(state) : 1.0;
  if (const int bad = ComputeEndOfData(state, fileSize)) return bad;
  AssignWaveforms(state);
  CheckTrailerMarks(state);
  if (const int bad = CheckDisplayFields(state)) return bad;
  RestoreViewState(state);
  return 0;
}

// The lengths are added up in file order, so the offset reported names the first count that does
// not fit: with H 1000, S 800, 16 mark bytes and 40 annotation bytes, a file of 1810 fails at 12
// and one of 1820 at 16. storedDataBytes must be set before the call.
int CheckDataLengths(OpenFileState& state) {
  const std::int64_t sized = state.fileHandle.size();
  const std::uint64_t size = sized > 0 ? static_cast<std::uint64_t>(sized) : 0;
  const std::uint64_t H = state.headerSize(), S = state.storedDataBytes;
  if (size < H + S) return ReportBadHeaderValue(state, 8);
  if (size < H + S + state.eventMarkBytes()) return ReportBadHeaderValue(state, 12);
  if (size < H + S + state.eventMarkBytes() + state.annotationBytes()) return ReportBadHeaderValue(state, 16);
  state.trailerStart = H + S;
  return 0;
}

void CheckTrailerMarks(OpenFileState& state) {
  const std::uint32_t bytes = state.eventMarkBytes();
  state.markEntryCount = bytes / 4;
  state.hasTrailerMarks = bytes > 3;
  state.timeBaseOffset = 0;
  // Exactly two entries may be a time base instead of marks: {0, 500} sets the offset to 500 and
  // clears hasTrailerMarks, though markEntryCount stays 2. A failed read is reported but does not
  // stop the open.
  if (bytes != 8) return;
  std::int32_t entries[2] = {0, 0};
  if (ReadAt(state.fileHandle, state.trailerStart, entries, sizeof entries) != static_cast<std::int64_t>(sizeof entries)) {
    ReportDataBlockError(state, static_cast<std::int64_t>(state.trailerStart));
    return;
  }
  if (entries[0] == 0) {
    state.hasTrailerMarks = false;
    state.timeBaseOffset = entries[1];
  }
}

}  // namespace kx::pb
