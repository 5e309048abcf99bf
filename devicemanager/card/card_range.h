// The range of a card recording that the device manager copies to the PC: what it reads from the
// recording's header (common/card_recording.h), the time range the file covers, and the byte
// selection for a start and end time or for a leading percentage of the file.
//
// Derived values: sample rate R = N / sampleInterval (samples per second, all channels), duration
// T = dataBytes / (2R) seconds. A file whose last channel is the event-marker channel is a
// remote-storage file: the user chooses a leading percentage instead of times. A selection from
// offset s to e seconds covers the sample bytes S0 = whole scans of round(s x R) samples x 2N to
// S1 (likewise, or the whole scans of percentage x dataBytes), at most dataBytes; an end at the
// file's end takes every whole scan of the data; B = S1 - S0.
// The upload reads them block by block: the rest of the block holding S0 from O = S0 mod 512 on,
// W whole blocks, and the first L bytes of one more block, so that exactly B bytes are written.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "devicemanager/card/card_block.h"

namespace kx::dm {

struct CardFileInfo {
  unsigned channels = 0;        // N
  double interval = 0;          // seconds per scan
  double rate = 0;              // R
  std::uint32_t dataBytes = 0;  // D
  double duration = 0;          // T, seconds
  // Seconds since 1970 UTC, 0 = unknown; a stop holding -k ring lengths (card_recording.h) is
  // taken into both, except in a ring still wrapping (card_ring.h reads it there).
  std::uint32_t startTime = 0;
  std::uint32_t stopTime = 0;
  bool remoteStorage = false;
  std::uint8_t recordingState = 0;  // header byte 65 bits 6-7
  std::uint32_t writePosition = 0;  // scans, as the header holds it
};

// The header values of a recording from its first header block and the block that holds the
// last channel record's channel number; nothing when the header cannot be used (a channel count
// outside 1-29, an interval that is not a positive finite number).
std::optional<CardFileInfo> CardFileInfoOf(const CardBlock& firstBlock, const CardBlock& channelBlock);
// The byte offset, inside the header, of the block holding that channel number for N channels.
std::uint32_t CardChannelBlockOffset(unsigned channels);

struct CardFileInfoResult {
  std::optional<CardFileInfo> info;
  std::string message;  // why there is none
};
inline constexpr char kBlockTransferFailed[] = "MMC Block transfer not completed successfully.";
inline constexpr char kHeaderReadFailed[] = "Error reading Kivrel Header.";
// Why nothing is uploaded from a recording whose data-byte count is 0: one still being written
// (growing or wrapping) has no final length yet; a finished one (complete or circular) was closed
// without its length written into its header.
inline constexpr char kLengthNotFinal[] =
    "This file is still being recorded: its length is not known yet, so there is no data to upload.";
inline constexpr char kLengthNotWritten[] =
    "The length of this file is not written in its header, so no range of it can be uploaded.";
// The one of the two that fits a recording state (header byte 65, bits 6-7).
const char* NoLengthText(std::uint8_t recordingState);
// Why a cancelled upload leaves no file behind: a part copy's header would claim the whole range.
inline constexpr char kUploadCancelled[] = "Upload cancelled.  No data file was saved.";
// Reads the two header blocks of the recording at card address `fileAddress`.
CardFileInfoResult ReadCardFileInfo(const CardBlockReader& read, std::uint32_t fileAddress);

// The time range of a file (seconds since 1970 UTC): ending at the stop time when there is one
// (starting at the saved time for a remote-storage file, or at its start time or the whole
// seconds of T earlier when it was saved after its stop, else the whole seconds of T earlier, or
// at the start time, the time of scan 0, when the recording's scans from then on fit the stop
// time: it lies within a second of the whole seconds of T before the stop, which a length that is
// no whole number of seconds leaves, and the last scan lies no later than the stop, which scans
// longer than a second leave short of the end of T), else starting at the start time and lasting
// the whole seconds of T or up to the second after the last scan, whichever is later. A ring the
// instrument still writes (card_ring.h) starts at its oldest scan's time instead and lasts the
// whole seconds of T; its selections count from that scan.
struct CardFileRange {
  std::int64_t start = 0;
  std::int64_t end = 0;
};
CardFileRange CardFileRangeOf(const CardFileInfo& info, std::int64_t savedUtc);

struct CardSelection {
  std::int64_t startUtc = 0, endUtc = 0;  // the selected times
  std::int64_t firstScanUtc = 0;          // the time of the first selected scan, nearest second
  std::uint32_t startByte = 0;            // S0
  std::uint32_t endByte = 0;              // S1
  std::uint32_t bytes = 0;                // B (0 when S1 <= S0)
  std::uint32_t offset = 0;               // O: S0 mod 512
  std::uint32_t firstBytes = 0;           // bytes taken from the block holding S0
  std::uint32_t wholeBlocks = 0;          // W
  std::uint32_t lastBytes = 0;            // L
};

// Why a start or end time was refused: the message, its caption, and which edit is reset.
enum class RangeError { None, StartOutside, EndOutside, EndBeforeStart };
inline constexpr char kStartCaption[] = "Enter Start Time";
inline constexpr char kEndCaption[] = "Enter End Time";
inline constexpr char kEndBeforeStart[] = "Selected End Time must be after selected Seleted Start Time.";
std::string OutsideRangeText(const std::string& localTimeText);
RangeError CheckRangeTimes(const CardFileRange& range, std::int64_t startUtc, std::int64_t endUtc);

// The selection of [startUtc, endUtc] in a file; in remote-storage mode the end byte is the
// leading `percentage` of the data instead. The first selected scan lies less than a scan from
// the start (more than a second for slow recordings).
CardSelection SelectCardRange(const CardFileInfo& info, const CardFileRange& range, std::int64_t startUtc,
                              std::int64_t endUtc, std::optional<double> remotePercentage);

// The percentage edit: a number above 0 and at most 100, else the message to show.
struct PercentageCheck {
  std::optional<double> value;
  std::string message;
};
PercentageCheck CheckPercentage(std::string_view text);
// The elapsed time of a percentage of T: hours ":" minutes ":" seconds (3700 s: "1:1:40").
std::string ElapsedTimeText(double seconds);
// "512 Bytes", "1.50 KB": the size of the selection.
std::string SelectionSizeText(std::uint32_t bytes);
// "45.00% Complete."
std::string UploadProgressText(std::uint64_t written, std::uint32_t total);

}  // namespace kx::dm
