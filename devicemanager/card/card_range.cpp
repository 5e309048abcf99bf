// Header values, time range and byte selection of a card recording, and the range window's texts.
#include "devicemanager/card/card_range.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "common/byte_order.h"
#include "common/card_recording.h"
#include "devicemanager/card/card_ring.h"
#include "devicemanager/globals/number_text.h"

namespace kx::dm {
namespace {

// Sample bytes up to `seconds` from the file start: whole scans of round(seconds x R) samples.
std::int64_t bytesAt(const CardFileInfo& info, std::int64_t seconds) {
  const std::int64_t samples = std::llround(static_cast<double>(seconds) * info.rate);
  const std::int64_t n = info.channels;
  const std::int64_t scans = samples >= 0 ? samples / n : -((-samples + n - 1) / n);
  return scans * n * 2;
}

// Whole seconds from scan 0 to the last scan; nothing for a recording without scans.
std::optional<std::int64_t> lastScanSeconds(const CardFileInfo& info) {
  const std::int64_t scans = info.channels == 0 ? 0 : info.dataBytes / (2 * info.channels);
  if (scans == 0) return std::nullopt;
  return static_cast<std::int64_t>(std::trunc((scans - 1) * info.interval + 1e-9));
}

std::uint32_t Seconds(double value) { return static_cast<std::uint32_t>(std::clamp(value, 0.0, 4294967295.0)); }

// A stop time holding -k ring lengths in a recording that is no ring still wrapping (which counts
// from the header's own fields, card_ring.h): the recording started k lengths before the header's
// start time and stops just after its last scan from there, as the memory-card edition reads it.
void TakeNegativeStopCount(CardFileInfo& info) {
  if (info.recordingState == kCardComplete || info.recordingState == kCardWrapping || info.startTime == 0 ||
      info.stopTime < kCardNegativeStopFrom)
    return;
  const std::uint32_t scans = info.dataBytes / (2 * info.channels);
  if (scans == 0) return;
  const double k = CardStopLengths(info.stopTime);
  info.startTime = Seconds(info.startTime - std::trunc(k * scans * info.interval));
  info.stopTime = Seconds(info.startTime + std::trunc((scans - 1) * info.interval) + 1);
}

std::uint32_t clampToData(std::int64_t bytes, std::uint32_t dataBytes) {
  if (bytes < 0) return 0;
  return bytes > dataBytes ? dataBytes : static_cast<std::uint32_t>(bytes);
}

}  // namespace

std::uint32_t CardChannelBlockOffset(unsigned channels) {
  const std::size_t at = cardChannelNumberOffset(channels - 1);
  return static_cast<std::uint32_t>(at / kCardBlockBytes * kCardBlockBytes);
}

std::optional<CardFileInfo> CardFileInfoOf(const CardBlock& firstBlock, const CardBlock& channelBlock) {
  CardFileInfo info;
  info.channels = *loadLe<std::uint16_t>(firstBlock, 0) & kCardChannelCountMask;
  if (info.channels < 1 || info.channels > kCardChannelRecords) return std::nullopt;
  info.interval = *loadLe<double>(firstBlock, kCardSampleIntervalOffset);
  if (!std::isfinite(info.interval) || info.interval <= 0) return std::nullopt;
  info.rate = info.channels / info.interval;
  if (!std::isfinite(info.rate)) return std::nullopt;
  info.dataBytes = *loadLe<std::uint32_t>(firstBlock, kCardDataBytesOffset);
  info.duration = info.dataBytes / (2 * info.rate);
  info.startTime = *loadLe<std::uint32_t>(firstBlock, kCardStartTimeOffset);
  info.stopTime = *loadLe<std::uint32_t>(firstBlock, kCardStopTimeOffset);
  info.recordingState = firstBlock[kCardRecordingStateOffset] & kCardStateMask;
  info.writePosition = *loadLe<std::uint16_t>(firstBlock, kCardWritePositionOffset) |
                       (static_cast<std::uint32_t>(*loadLe<std::uint16_t>(firstBlock, kCardWritePositionOffset + 2)) << 16);
  const std::size_t marker = cardChannelNumberOffset(info.channels - 1) % kCardBlockBytes;
  info.remoteStorage = channelBlock[marker] == kEventMarkerChannel;
  TakeNegativeStopCount(info);
  return info;
}

CardFileInfoResult ReadCardFileInfo(const CardBlockReader& read, std::uint32_t fileAddress) {
  const auto first = read(CardAddressText(fileAddress));
  if (!first) return {std::nullopt, kBlockTransferFailed};
  const unsigned n = *loadLe<std::uint16_t>(*first, 0) & kCardChannelCountMask;
  if (n < 1 || n > kCardChannelRecords) return {std::nullopt, kHeaderReadFailed};
  std::optional<CardBlock> channelBlock = first;
  if (const std::uint32_t offset = CardChannelBlockOffset(n); offset != 0) {
    channelBlock = read(CardAddressText(fileAddress + offset));
    if (!channelBlock) return {std::nullopt, kBlockTransferFailed};
  }
  auto info = CardFileInfoOf(*first, *channelBlock);
  if (!info) return {std::nullopt, kHeaderReadFailed};
  return {info, ""};
}

CardFileRange CardFileRangeOf(const CardFileInfo& info, std::int64_t savedUtc) {
  const auto whole = static_cast<std::int64_t>(info.duration);
  if (const auto ring = WrappingRingOf(info)) return WrappingRingRange(*ring, info.duration);
  if (info.stopTime != 0) {
    // A remote-storage file records only while its storage input is on, so its length does not
    // tell when it began: it starts at the time the card's directory saved it. A directory time
    // after the stop (an entry written at the close, a clock set in between) would leave no time
    // to choose and the file could never be uploaded: its header's start time, or the stop less
    // its length, stands in then.
    if (info.remoteStorage) {
      if (savedUtc <= info.stopTime) return {savedUtc, info.stopTime};
      const bool startKnown = info.startTime != 0 && info.startTime <= info.stopTime;
      return {startKnown ? info.startTime : static_cast<std::int64_t>(info.stopTime) - whole, info.stopTime};
    }
    // Scan 0 lies at the start time. A stop time counted from the last scan differs from it by
    // whole(T) only up to the part second the rounding leaves, and by up to a scan less a second
    // when scans are longer than a second (the last scan's interval ends after the stop); while
    // the stop comes at or after the last scan so counted, the range starts at scan 0 itself, so
    // that typed times and the copy's start time name the scans they select. A start time
    // further off (or unknown) leaves the range counted from the stop.
    const std::int64_t fromStop = static_cast<std::int64_t>(info.stopTime) - whole;
    const std::int64_t start = info.startTime;
    const std::int64_t latestStart =
        std::max(fromStop + 1, static_cast<std::int64_t>(info.stopTime) - lastScanSeconds(info).value_or(0));
    return {start != 0 && start >= fromStop - 1 && start <= latestStart ? start : fromStop, info.stopTime};
  }
  // Without a stop time the range lasts up to the second after the last scan, as a stop time
  // would: whole(T) alone ends before the scans of a last part second.
  const auto last = lastScanSeconds(info);
  const std::int64_t throughLast = last ? *last + 1 : 0;
  return {info.startTime, static_cast<std::int64_t>(info.startTime) + std::max(whole, throughLast)};
}

const char* NoLengthText(std::uint8_t recordingState) {
  const std::uint8_t state = recordingState & kCardStateMask;
  return state == kCardGrowing || state == kCardWrapping ? kLengthNotFinal : kLengthNotWritten;
}

std::string OutsideRangeText(const std::string& localTimeText) {
  return localTimeText + " is outside acquired date and time range.";
}

RangeError CheckRangeTimes(const CardFileRange& range, std::int64_t startUtc, std::int64_t endUtc) {
  if (startUtc < range.start || startUtc > range.end) return RangeError::StartOutside;
  if (endUtc < range.start || endUtc > range.end) return RangeError::EndOutside;
  if (endUtc < startUtc) return RangeError::EndBeforeStart;
  return RangeError::None;
}

CardSelection SelectCardRange(const CardFileInfo& info, const CardFileRange& range, std::int64_t startUtc,
                              std::int64_t endUtc, std::optional<double> remotePercentage) {
  CardSelection s;
  s.startUtc = startUtc;
  s.endUtc = endUtc;
  s.startByte = clampToData(bytesAt(info, startUtc - range.start), info.dataBytes);
  const std::int64_t scanBytes = 2 * static_cast<std::int64_t>(info.channels);
  // The file's range counts whole seconds: an end at the file's end is the end of the data, or
  // the scans of a last part second would be left on the card.
  const std::int64_t end =
      remotePercentage ? static_cast<std::int64_t>(*remotePercentage / 100.0 * info.dataBytes) / scanBytes * scanBytes
      : endUtc >= range.end ? info.dataBytes / scanBytes * scanBytes
                            : bytesAt(info, endUtc - range.start);
  s.endByte = clampToData(end, info.dataBytes);
  s.bytes = s.endByte > s.startByte ? s.endByte - s.startByte : 0;
  s.firstScanUtc = range.start + std::llround(static_cast<double>(s.startByte / scanBytes) * info.interval);
  s.offset = s.startByte % kCardBlockBytes;
  const std::uint32_t restOfBlock = static_cast<std::uint32_t>(kCardBlockBytes) - s.offset;
  s.firstBytes = s.bytes < restOfBlock ? s.bytes : restOfBlock;
  const std::uint32_t rest = s.bytes - s.firstBytes;
  s.wholeBlocks = rest / kCardBlockBytes;
  s.lastBytes = rest % kCardBlockBytes;
  return s;
}

PercentageCheck CheckPercentage(std::string_view text) {
  const std::optional<double> number = ParseNumber(text);
  if (!number)
    return {std::nullopt,
            "The value entered is not a valid number.  Please enter a number greater than 0 and less than 100."};
  const double value = *number;
  if (!(value > 0 && value <= 100))
    return {std::nullopt, "The number entered is invalid.  Please enter a number greater than 0 and less than 100."};
  return {value, ""};
}

std::string ElapsedTimeText(double seconds) {
  const auto hours = static_cast<long long>(seconds / 3600);
  const double afterHours = seconds - 3600.0 * hours;
  const auto minutes = static_cast<long long>(afterHours / 60);
  const double rest = afterHours - 60.0 * minutes;
  return std::to_string(hours) + ":" + std::to_string(minutes) + ":" + GeneralNumberText(rest, 2);
}

std::string SelectionSizeText(std::uint32_t bytes) {
  if (bytes <= 1024) return std::to_string(bytes) + " Bytes";
  char text[48];
  std::snprintf(text, sizeof text, "%.2f KB", bytes / 1024.0);
  return text;
}

std::string UploadProgressText(std::uint64_t written, std::uint32_t total) {
  char text[48];
  std::snprintf(text, sizeof text, "%.2f%% Complete.", total == 0 ? 100.0 : 100.0 * written / total);
  return text;
}

}  // namespace kx::dm
