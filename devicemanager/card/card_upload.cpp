// The header patches and the block loop of a card range copy.
#include "devicemanager/card/card_upload.h"

#include <algorithm>
#include <cstddef>

#include "common/byte_order.h"
#include "common/card_recording.h"
#include "devicemanager/card/card_ring.h"

namespace kx::dm {
namespace {

std::span<const std::uint8_t> part(const CardBlock& block, std::size_t from, std::size_t count) {
  return std::span<const std::uint8_t>(block.data() + from, count);
}

// The selection's bytes on the card, in the order the copy holds them: one run of a recording in
// its stored order; a complete circular recording's selection in logical order, from the oldest
// scan at writePosition on past the end of the ring at its start; a ring still wrapping as
// card_ring.h lays it out (newer part, then older part).
struct Runs {
  std::uint32_t from[2] = {0, 0};
  std::uint32_t bytes[2] = {0, 0};
};

Runs RunsOf(std::span<const std::uint8_t> header, const CardFileInfo& info, const CardSelection& selection) {
  Runs runs;
  runs.from[0] = selection.startByte;
  runs.bytes[0] = selection.bytes;
  const std::uint8_t state = header[kCardRecordingStateOffset] & kCardStateMask;
  const std::uint32_t scanBytes = 2 * info.channels;
  const std::uint32_t scans = info.dataBytes / scanBytes;
  if (state == kCardCircularComplete && scans != 0) {
    const std::uint32_t low = *loadLe<std::uint16_t>(header, kCardWritePositionOffset);
    const std::uint32_t high = *loadLe<std::uint16_t>(header, kCardWritePositionOffset + 2);
    const std::uint64_t oldest = static_cast<std::uint64_t>((low | (high << 16)) % scans) * scanBytes;
    const std::uint32_t ring = scans * scanBytes;
    runs.from[0] = static_cast<std::uint32_t>((oldest + selection.startByte) % ring);
    runs.bytes[0] = std::min(selection.bytes, ring - runs.from[0]);
    runs.bytes[1] = selection.bytes - runs.bytes[0];
  } else if (const auto ring = WrappingRingOf(info)) {
    const RingCopy copy = WrappingRingCopy(*ring, info.channels, selection.startByte, selection.endByte);
    runs.from[0] = copy.first.from, runs.bytes[0] = copy.first.bytes;
    runs.from[1] = copy.second.from, runs.bytes[1] = copy.second.bytes;
  }
  return runs;
}

}  // namespace

void PatchCardHeader(std::span<std::uint8_t> header, const CardFileInfo& info, const CardSelection& selection,
                     bool wholeRemoteFile) {
  storeLe<std::uint32_t>(header, kCardDataBytesOffset, selection.bytes);
  // The copy holds samples only: a trailer the card file has after its data stays on the card.
  storeLe<std::uint32_t>(header, offsetof(CardRecordingHeader, fixed.eventMarkBytes), 0u);
  storeLe<std::uint16_t>(header, offsetof(CardRecordingHeader, fixed.annotationBytes), std::uint16_t{0});
  if (info.startTime != 0 && !info.remoteStorage)
    storeLe<std::uint32_t>(header, kCardStartTimeOffset, static_cast<std::uint32_t>(selection.firstScanUtc));
  if (!wholeRemoteFile) {
    storeLe<std::uint32_t>(header, kCardStopTimeOffset,
                           info.remoteStorage ? 0u : static_cast<std::uint32_t>(selection.endUtc));
    // A count of ring lengths the stop held goes with it: its copy keeps the start it moved back.
    if (info.remoteStorage) storeLe<std::uint32_t>(header, kCardStartTimeOffset, info.startTime);
  }
  const std::uint32_t scans = selection.bytes / (2 * info.channels);
  storeLe<std::uint32_t>(header, kCardTimeMarkerOffset, scans);
  // A circular recording's copy is written oldest scan first: its ring starts at scan 0.
  const bool circular = (header[kCardRecordingStateOffset] & kCardStateMask) == kCardCircularComplete;
  storeLe<std::uint32_t>(header, kCardWritePositionOffset, circular ? 0u : scans);
  // A ring still wrapping stays one: its write position and times place every scan as on the card.
  if (const auto ring = WrappingRingOf(info)) {
    const RingCopy copy = WrappingRingCopy(*ring, info.channels, selection.startByte, selection.endByte);
    storeLe<std::uint32_t>(header, kCardWritePositionOffset, copy.writePosition);
    storeLe<std::uint32_t>(header, kCardStartTimeOffset, copy.startTime);
    storeLe<std::uint32_t>(header, kCardStopTimeOffset, copy.stopTime);
  }
}

UploadResult UploadCardRange(const CardUploadIo& io, std::uint32_t fileAddress, const CardFileInfo& info,
                             const CardSelection& selection, bool wholeRemoteFile) {
  std::vector<std::uint8_t> header;
  for (int i = 0; i < 3; ++i) {
    const auto block = io.read(i == 0 ? CardAddressText(fileAddress) : kCardNextBlockText);
    if (!block) return UploadResult::HeaderUnreadable;
    header.insert(header.end(), block->begin(), block->end());
  }
  const Runs runs = RunsOf(header, info, selection);
  PatchCardHeader(header, info, selection, wholeRemoteFile);
  if (!io.write(header)) return UploadResult::WriteFailed;
  if (selection.bytes == 0) return UploadResult::Done;

  std::uint64_t written = 0;
  const auto copy = [&](const std::string& address, std::size_t from, std::size_t count) {
    const auto block = io.read(address);
    if (!block) return UploadResult::BlockUnreadable;
    if (!io.write(part(*block, from, count))) return UploadResult::WriteFailed;
    written += count;
    if (io.progress) io.progress(written);
    return UploadResult::Done;
  };
  // Copies `count` data bytes from physical data byte `from`: the rest of the block holding it,
  // whole blocks, and the first bytes of one more block.
  const auto copyRun = [&](std::uint32_t from, std::uint32_t count) {
    const std::uint32_t offset = from % kCardBlockBytes;
    const std::uint32_t firstBytes = std::min<std::uint32_t>(count, kCardBlockBytes - offset);
    const std::uint32_t wholeBlocks = (count - firstBytes) / kCardBlockBytes;
    const std::uint32_t lastBytes = (count - firstBytes) % kCardBlockBytes;
    const std::uint32_t firstAddress =
        fileAddress + static_cast<std::uint32_t>(CARD_HEADER_BYTES) + from / kCardBlockBytes * kCardBlockBytes;
    if (UploadResult r = copy(CardAddressText(firstAddress), offset, firstBytes); r != UploadResult::Done) return r;
    for (std::uint32_t i = 0; i < wholeBlocks; ++i) {
      if (io.cancelled && io.cancelled()) return UploadResult::Cancelled;
      if (UploadResult r = copy(kCardNextBlockText, 0, kCardBlockBytes); r != UploadResult::Done) return r;
    }
    if (lastBytes > 0) {
      if (io.cancelled && io.cancelled()) return UploadResult::Cancelled;
      if (UploadResult r = copy(kCardNextBlockText, 0, lastBytes); r != UploadResult::Done) return r;
    }
    return UploadResult::Done;
  };
  if (runs.bytes[0] > 0)
    if (UploadResult r = copyRun(runs.from[0], runs.bytes[0]); r != UploadResult::Done) return r;
  if (runs.bytes[1] == 0) return UploadResult::Done;
  if (runs.bytes[0] > 0 && io.cancelled && io.cancelled()) return UploadResult::Cancelled;
  return copyRun(runs.from[1], runs.bytes[1]);
}

}  // namespace kx::dm
