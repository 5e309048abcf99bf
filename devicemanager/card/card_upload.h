// The copy of a card recording's range into a .KVD file: the recording's three header blocks
// with the selection's patches, then exactly the selected sample bytes, read block by block.
//
// Header patches (offsets of common/card_recording.h): dataBytes = B; startTime = the time of the
// first copied scan, to the nearest second, when the start was known (nonzero) and the file is
// no remote-storage file (the selected start can lie up to a scan from that scan, which is more
// than a second for slow recordings: so the copy's scans keep their times); stopTime = 0 for a
// remote-storage file, else the selected end (a whole-file remote-storage copy keeps it; a
// remote-storage file's stop holding -k ring lengths, card_range.h, leaves its start moved back by
// them when the stop is rewritten); timeMarkerScan = B / 2N, the scans copied; writePosition the
// same, except for a complete circular recording (state 0xC0): its selection is read in logical
// order (from the oldest scan at the card copy's writePosition, on past the end of the ring at its
// start) and written straight, so the copy's ring starts at scan 0 and writePosition is 0. A ring still wrapping (state 0x80)
// is copied as card_ring.h lays it out, with that write position, start time and stop time, so
// that its scans keep the card's order and times. The copy keeps the recording state, and with it
// the search of marks held in the samples.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "devicemanager/card/card_range.h"

namespace kx::dm {

// The recording's header with the selection's patches applied (in place).
void PatchCardHeader(std::span<std::uint8_t> header, const CardFileInfo& info, const CardSelection& selection,
                     bool wholeRemoteFile);

enum class UploadResult { Done, Cancelled, HeaderUnreadable, BlockUnreadable, WriteFailed };

struct CardUploadIo {
  CardBlockReader read;
  std::function<bool(std::span<const std::uint8_t>)> write;  // false: the file could not be written
  std::function<void(std::uint64_t written)> progress;       // after each data write
  std::function<bool()> cancelled;                           // asked before each further block
};

// Copies the selection of the recording at card address `fileAddress`: reads the header, patches
// it, writes it, then the B selected bytes. Stops at the first failed read or write, or when
// cancelled; the caller keeps no unfinished copy then.
UploadResult UploadCardRange(const CardUploadIo& io, std::uint32_t fileAddress, const CardFileInfo& info,
                             const CardSelection& selection, bool wholeRemoteFile);

}  // namespace kx::dm
