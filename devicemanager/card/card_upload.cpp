// The header patches and the block loop of a card range copy.
#include "devicemanager/card/card_upload.h"

#include "common/byte_order.h"
#include "common/card_recording.h"

namespace kx::dm {
namespace {

std::span<const std::uint8_t> part(const CardBlock& block, std::size_t from, std::size_t count) {
  return std::span<const std::uint8_t>(block.data() + from, count);
}

}  // namespace

void PatchCardHeader(std::span<std::uint8_t> header, const CardFileInfo& info, const CardSelection& selection,
                     bool wholeRemoteFile) {
  storeLe<std::uint32_t>(header, kCardDataBytesOffset, selection.bytes);
  if (info.startTime != 0 && !info.remoteStorage)
    storeLe<std::uint32_t>(header, kCardStartTimeOffset, static_cast<std::uint32_t>(selection.startUtc));
  if (!wholeRemoteFile)
    storeLe<std::uint32_t>(header, kCardStopTimeOffset,
                           info.remoteStorage ? 0u : static_cast<std::uint32_t>(selection.endUtc));
  const std::uint32_t scans = selection.bytes / (2 * info.channels);
  storeLe<std::uint32_t>(header, kCardTimeMarkerOffset, scans);
  storeLe<std::uint32_t>(header, kCardWritePositionOffset, scans);
}

UploadResult UploadCardRange(const CardUploadIo& io, std::uint32_t fileAddress, const CardFileInfo& info,
                             const CardSelection& selection, bool wholeRemoteFile) {
  std::vector<std::uint8_t> header;
  for (int i = 0; i < 3; ++i) {
    const auto block = io.read(i == 0 ? CardAddressText(fileAddress) : kCardNextBlockText);
    if (!block) return UploadResult::HeaderUnreadable;
    header.insert(header.end(), block->begin(), block->end());
  }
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
  const std::uint32_t firstAddress = fileAddress + static_cast<std::uint32_t>(CARD_HEADER_BYTES) +
                                     selection.startByte / kCardBlockBytes * kCardBlockBytes;
  if (UploadResult r = copy(CardAddressText(firstAddress), selection.offset, selection.firstBytes);
      r != UploadResult::Done)
    return r;
  for (std::uint32_t i = 0; i < selection.wholeBlocks; ++i) {
    if (io.cancelled && io.cancelled()) return UploadResult::Cancelled;
    if (UploadResult r = copy(kCardNextBlockText, 0, kCardBlockBytes); r != UploadResult::Done) return r;
  }
  if (selection.lastBytes > 0) {
    if (io.cancelled && io.cancelled()) return UploadResult::Cancelled;
    if (UploadResult r = copy(kCardNextBlockText, 0, selection.lastBytes); r != UploadResult::Done) return r;
  }
  return UploadResult::Done;
}

}  // namespace kx::dm
