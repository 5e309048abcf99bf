// Opening the card's file list: the checks before the card is read, the volume and directory.
#include "devicemanager/card/card_listing.h"

#include "devicemanager/card/card_queries.h"
#include "devicemanager/card/card_range.h"

namespace kx::dm {

// Runs its checks in order, firmware, presence, status and boot block, and returns at the first
// that fails, with a message shown and no files. Failed exchanges leave close false; an unsuitable
// instrument or card sets it. The status must be known before CardSpace takes its first field, and
// the volume before the directory, whose start it gives.
CardListing ReadCardListing(const CommandExchange& exchange, const std::function<void(const std::string&)>& message,
                            double firmwareRevision) {
  CardListing listing;
  if (firmwareRevision < kCardListRevision) {
    message("This feature is only supported on Firmware revision 2.05 and higher.");
    listing.close = true;
    return listing;
  }
  const auto present = AskCardPresence(exchange);
  if (!present) {
    message(kErrorCommunicating);
    return listing;
  }
  if (*present == 0) {
    message("No Memory card is detected.");
    listing.close = true;
    return listing;
  }
  const auto status = AskCardStatus(exchange);
  if (!status) {
    message(kErrorCommunicating);
    return listing;
  }
  if (CardSpace(*status) < 0) {
    message("Memory card is not formatted properly.");
    listing.close = listing.releaseFirst = true;
    return listing;
  }
  const CardBlockReader read = CardBlockReaderOf(exchange);
  const auto boot = read(kCardFirstBlockText);
  if (!boot) {
    message(kBlockTransferFailed);
    return listing;
  }
  listing.volume = CardVolumeOf(*boot);
  if (listing.volume.kind == 1 || listing.volume.kind == 2) {
    try {
      // Files are appended straight to the listing, so when an entry with an impossible date
      // throws, those read before it stay listed and the tail block is still read.
      ReadCardDirectory(read, listing.volume.dataOffset, listing.files);
    } catch (const CardDirectoryError& e) {
      message(e.what());
    }
  }
  if (listing.volume.kind >= 0) read(CardAddressText(kCardVolumeTailAddress));
  return listing;
}

}  // namespace kx::dm
