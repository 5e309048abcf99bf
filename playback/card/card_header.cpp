// The card header, the time repair, the write position and the end of the data of a card recording.
#include "playback/card/card_header.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "common/byte_order.h"
#include "playback/card/card_time.h"
#include "playback/card/event_search.h"
#include "playback/file/data_file_open.h"
#include "playback/file/file_access.h"
#include "playback/file/header_reader.h"
#include "playback/file/message_boxes.h"

namespace kx::pb::card {
namespace {

// Opens a card recording and settles what its header may leave open: channel numbers, count
// ranges, start and stop time, write position and the end of the data. OpenCardFile judges the raw
// header first and refuses what cannot be read, then fills the state, and searches the samples for
// marks last, when the scans are known. SetCardEndOfData keeps the stored stop time and write
// position in CardFileState before the repairs overwrite them in the image. The repairs change the
// header image in memory, so later readers of its fields see the repaired values.
constexpr std::uint16_t kCountRangeFullScale = 0x8000;
constexpr std::uint16_t kSpecialInput = 0x2000;  // record word 34 bit 13
constexpr std::size_t kChannelByte = 32;

// Calendar seconds kept inside what the header's 32-bit fields hold.
std::uint32_t Seconds(double value) {
  // Written as a negated comparison so that NaN also gives 0, as negative values do; converting
  // either to an unsigned integer would be undefined.
  if (!(value > 0)) return 0;
  return value >= 4294967295.0 ? 0xFFFFFFFFu : static_cast<std::uint32_t>(value);
}

// Channels whose number (byte 32 bits 0-4) is 0 are numbered by their position.
void NumberChannelsByPosition(OpenFileState& state) {
  for (unsigned i = 0; i < state.N; ++i) {
    std::uint8_t& number = state.image[DATA_FILE_HEADER_BYTES + CHANNEL_RECORD_BYTES * i + kChannelByte];
    // The first channel gets number 1. The digital flag in the same byte is kept, and a number
    // already there is left alone.
    if ((number & 0x1F) == 0) number = static_cast<std::uint8_t>((i + 1) | (number & kPhysicalChannelDigitalFlag));
  }
}

// Gain classes of the count-range block's words 36..39.
unsigned GainClass(double gain) {
  // Gains are compared exactly, so a value not listed, such as 1 or 5, falls into class 0.
  if (gain == 2 || gain == 10) return 1;
  if (gain == 4 || gain == 100) return 2;
  if (gain == 8 || gain == 1000) return 3;
  return 0;
}

// Low word first, the order in which WritePosition puts the two halves together.
void StoreWritePosition(OpenFileState& state, std::uint32_t scan) {
  state.setField<std::uint16_t>(kCardWritePositionOffset, static_cast<std::uint16_t>(scan));
  state.setField<std::uint16_t>(kCardWritePositionOffset + 2, static_cast<std::uint16_t>(scan >> 16));
}

int RefuseFile(OpenFileState& state, PbString message, int result) {
  MessageByIdWithText(state.owner, message, state.fileName);
  CloseHandle(state);
  state.fileValid = false;
  return result;
}

// Where the marks of the file come from; the search runs when they are in the samples only.
int TakeEventMarks(OpenFileState& state, CardFileState& card,
                   const std::function<std::unique_ptr<MarkSearchWatch>(ui::HWND)>& watchSearch) {
  // The storage flag counts only while the recording is not in the complete state; an event-marker
  // channel counts in every state.
  const bool inSamples = card.markerChannel || ((state.field<std::uint16_t>(108) & kStorageMarksInSamples) &&
                                                RecordingState(state) != kCardComplete);
  if (!inSamples) return 0;
  // When the trailer already has marks the samples are not searched at open; MarksEdited may
  // switch to the search later.
  card.eventSearchMode = state.eventMarkBytes() != 0 ? kMarksInSamplesSaved : kMarksSearched;
  state.hasTrailerMarks = true;
  if (card.eventSearchMode != kMarksSearched) return 0;
  std::unique_ptr<MarkSearchWatch> watch = watchSearch ? watchSearch(state.owner) : nullptr;
  // Without a watch the answer stays false and the search cannot be cancelled.
  const std::function<bool()> cancelled = [&] { return watch && watch->Cancelled(); };
  const int found = SearchCardMarks(state, card, cancelled);
  watch.reset();  // gone before any message
  if (found == 0) return 0;
  // A positive result is reported as a lack of memory; a negative one closes the file without a
  // message.
  if (found > 0) MessageById(state.owner, PbString::noMemoryForMarks);
  CloseFileLayer(state);
  return kOpenSearchFailed;
}

}  // namespace

void RepairCardTimes(OpenFileState& state, std::uint64_t fileSize) {
  const std::uint32_t start = state.startTime(), stop = state.field<std::uint32_t>(40);
  // Times are repaired in two cases: a recording not in the complete state whose stop field is no
  // time, or a missing start time. With both times present the header is left as it is.
  if (!((RecordingState(state) != kCardComplete && !StatesStopTime(stop)) || start == 0)) return;
  const double interval = state.sampleInterval();
  // The recording's length: its final one, or while it is not final (a data-byte count of 0) the
  // scans it holds so far; a length of 0 would put the stop time before the last scan.
  std::uint64_t scans = state.N ? state.dataBytes() / (2u * state.N) : 0;
  if (scans == 0 && state.scanBytes != 0) {
    // The comparison keeps the unsigned difference from wrapping when the file is shorter than its
    // header.
    scans = fileSize > state.dataStart ? (fileSize - state.dataStart) / state.scanBytes : 0;
    // A growing recording counts only the scans before its write position, even if the file is
    // already longer.
    if (RecordingState(state) == kCardGrowing) scans = std::min<std::uint64_t>(scans, WritePosition(state));
  }
  const double S = static_cast<double>(scans);
  const double D = S * interval;
  if (start != 0) {
    const double k = CardStopLengths(stop);
    // With start 10000, k = 2 and 100 scans at 0.5 s, D is 50 and the new start 9900. The stop
    // becomes 9900 + 49 + 1 = 9950, just after the last scan at 49.5 s.
    const std::uint32_t newStart = Seconds(static_cast<double>(start) - std::trunc(k * D));
    state.setField<std::uint32_t>(36, newStart);
    state.setField<std::uint32_t>(40, Seconds(static_cast<double>(newStart) + std::trunc((S - 1) * interval) + 1));
  } else {
    // Only the stop time is known, so the start is counted back from it. Rounding the length up
    // keeps the whole recording before the stop: 49.5 s takes off 50. A stop smaller than the
    // length gives 0.
    state.setField<std::uint32_t>(36, Seconds(static_cast<double>(stop) - std::ceil(D)));
  }
}

void KeepWritePositionInData(OpenFileState& state, std::uint64_t fileSize) {
  // The position cannot be checked without a scan size, and the divisions below need one.
  if (state.scanBytes == 0) return;
  const std::uint64_t fileScans = fileSize > state.dataStart ? (fileSize - state.dataStart) / state.scanBytes : 0;
  std::uint64_t W = std::min<std::uint64_t>(WritePosition(state), fileScans);
  const std::uint8_t rs = RecordingState(state);
  std::uint64_t ring = 0;
  if (rs == kCardCircularComplete) {
    ring = state.dataBytes() / state.scanBytes;
    if (ring == 0) W = 0;  // no ring to map: logical order is physical order
  } else if (rs == kCardWrapping) {
    // The length comes from totalScans(), which is why SetCardEndOfData calls this again once it
    // has set the end of the data.
    ring = state.totalScans();
  }
  // A position equal to the ring's length means the next scan goes to the start: 1000 in a ring of
  // 1000 becomes 0.
  if (ring != 0) W %= ring;
  StoreWritePosition(state, static_cast<std::uint32_t>(W));
}

std::uint64_t UnfinishedCardEnd(const OpenFileState& state, std::uint64_t fileSize) {
  const std::uint64_t present = WholeScansEnd(state, fileSize);
  const std::uint8_t rs = RecordingState(state);
  std::uint64_t end = present;
  // Tested as a bit, not for equality, so every state that contains it ends at the header's
  // data-byte count.
  if ((rs & kCardWrapping) && state.dataBytes() != 0) {
    end = state.headerSize() + static_cast<std::uint64_t>(state.dataBytes());
  } else if (rs == kCardGrowing) {
    end = state.dataStart + static_cast<std::uint64_t>(WritePosition(state)) * state.scanBytes;
  }
  // The header may promise more than the file holds: 4000 bytes stated with 3000 present end at
  // 3000.
  return std::min(end, present);
}

void DeriveCountRanges(const OpenFileState& state, CardFileState& card, const std::uint16_t* block) {
  // Every entry starts at full scale, so the channels skipped below and the entry after the last
  // one need no step of their own.
  card.countRange.fill(kCountRangeFullScale);
  for (unsigned i = 0; i < state.N && i < kCardChannelRecords; ++i) {
    const ChannelRecord r = state.record(i);
    // Marker words are no measured counts, and special inputs do not use the range block; both
    // stay unscaled.
    if ((card.markerChannel && i + 1 == state.N) || (r.channelMode & kSpecialInput)) continue;
    const unsigned c = r.physicalChannel & 0x1F;
    // When the range is taken by gain, the class picks the word: a gain of 100 is class 2 and
    // reads word 38.
    const std::uint16_t range = block[(c + 15) % 16] != 0 ? block[c] : block[36 + GainClass(channelGain(r))];
    // A word of 0 holds no count for the channel: it stays at the ordinary full scale rather
    // than scaling every value it has to 0.
    if (range != 0) card.countRange[i] = range;
  }
}

int SetCardEndOfData(OpenFileState& state, CardFileState& card, std::uint64_t fileSize) {
  const double interval = state.sampleInterval();
  // Checked first because the time repair multiplies by the interval; zero, negative, NaN and
  // infinite values all end here.
  if (!(interval > 0.0) || !std::isfinite(interval)) return ReportBadHeaderValue(state, 28);
  // These two copies must come before the calls below, which overwrite both fields in the image.
  // The mark search later needs the stop as stored.
  card.storedStop = state.field<std::uint32_t>(40);
  card.storedWritePosition = WritePosition(state);
  RepairCardTimes(state, fileSize);
  const std::uint8_t rs = RecordingState(state);
  KeepWritePositionInData(state, fileSize);
  // Only a finished recording with a byte count is taken at its word; all others have their end
  // worked out below.
  if (state.dataBytes() != 0 && (rs == kCardComplete || rs == kCardCircularComplete)) {
    state.storedDataBytes = state.dataBytes();
    if (const int bad = CheckDataLengths(state)) return bad;
    // trailerStart is read after the length check has passed, and the write position is then
    // checked again against the final lengths.
    state.endOfData = state.trailerStart;
    KeepWritePositionInData(state, fileSize);
    return 0;
  }
  // Nothing but annotations follows the header, so the end comes out at dataStart, with no scans.
  // The first comparison keeps the difference from wrapping.
  if (state.trailerStart >= state.dataStart && state.trailerStart - state.dataStart == state.annotationBytes()) {
    state.endOfData = state.trailerStart - state.annotationBytes();
    return 0;
  }
  if (rs == kCardGrowing) {
    // The write position was already limited to the scans in the file, so this end cannot lie past
    // it. At position 0 there is nothing to show and the file is refused.
    state.endOfData = state.trailerStart = state.dataStart + WritePosition(state) * state.scanBytes;
    if (state.endOfData == state.dataStart) return RefuseFile(state, PbString::headerWithoutData, kOpenNoData);
  } else if (rs == kCardWrapping && state.dataBytes() != 0) {
    // The ring's length is known: bytes the file holds after it are no scans.
    state.endOfData = state.trailerStart = UnfinishedCardEnd(state, fileSize);
  } else {
    SetUnfinishedDataEnd(state, fileSize);
  }
  // Cleared only on this path, where the end was worked out from the scans; the two returns above
  // leave the fields as stored.
  state.setField<std::uint32_t>(12, 0);
  state.setField<std::uint16_t>(16, 0);
  KeepWritePositionInData(state, fileSize);
  return 0;
}

int OpenCardFile(OpenFileState& state, CardFileState& card,
                 const std::function<std::unique_ptr<MarkSearchWatch>(ui::HWND)>& watchSearch) {
  // The edition keeps one CardFileState for all files it opens, so ranges, counters and search
  // progress of the one before must go first.
  card = CardFileState{};
  std::vector<std::uint8_t> bytes(CARD_HEADER_BYTES);
  // A short read counts as a failure too, because the record below is taken from the full header.
  if (ReadAt(state.fileHandle, 0, bytes.data(), bytes.size()) != static_cast<std::int64_t>(bytes.size())) {
    return ReportReadError(state);
  }
  const CardRecordingHeader header = *recordFromBytes<CardRecordingHeader>(bytes);
  if (!isCardHeader(header)) return RefuseFile(state, PbString::cardRecording, kOpenCardFile);
  state.newHeader = true;
  state.R = kCardChannelRecords;
  state.dataStart = kCardHeaderSize;
  state.N = cardChannelCount(header);
  state.scanBytes = 2ull * state.N;
  // Set before the header is read: until then CardOpen is false and CardEdition would give no card
  // answers, SetEndOfData among them.
  card.cardHeader = true;
  card.markerChannel = hasEventMarkerChannel(header);
  card.displayChannels = state.N - (card.markerChannel ? 1 : 0);
  if (header.fixed.fileFlags & kFilePacked) return RefuseFile(state, PbString::unpackFirst, 13);
  // At this point trailerStart still holds the size of the file; the end of the data is not known
  // yet.
  const std::uint64_t size = state.trailerStart;
  // A byte count of 0 can mean a recording in progress. With marks in the trailer, or only
  // annotations after the header, there are no scans to wait for.
  if (header.fixed.dataBytes == 0 &&
      (header.fixed.eventMarkBytes != 0 || size - kCardHeaderSize == header.fixed.annotationBytes)) {
    return RefuseFile(state, PbString::headerWithoutData, kOpenNoData);
  }
  if (const int bad = ReadFileHeader(state)) return bad;
  // Has to come before DeriveCountRanges, which looks up the range block by channel number.
  NumberChannelsByPosition(state);
  std::array<std::uint16_t, kCardCountRangeWords> block{};
  for (std::size_t i = 0; i < block.size(); ++i) {
    // The block is taken from the bytes read above; the buffer holds the full header, so the load
    // has a value for each word.
    block[i] = *loadLe<std::uint16_t>(bytes, offsetof(CardRecordingHeader, countRangeBlock) + 2 * i);
  }
  DeriveCountRanges(state, card, block.data());
  // Bits 4 and 5 of byte 65, next to the recording state in bits 6 and 7: 0x30 gives method 3.
  state.view.columnMethod = (state.image[65] >> 4) & 3;
  card.lastRecordingState = RecordingState(state);
  // On failure the file layer has already been closed, so the code is passed on with no further
  // use of the state.
  if (const int failed = TakeEventMarks(state, card, watchSearch)) return failed;
  KeepStopAfterLastScan(state, card);
  return 0;
}

}  // namespace kx::pb::card
