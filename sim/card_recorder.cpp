// The stand-alone logger's recording on its card: the header from the configured template, the
// scans at the instrument's clock, the ring of circular memory and the close.
#include "sim/card_recorder.h"

#include <algorithm>
#include <cmath>

#include "common/byte_order.h"
#include "common/card_recording.h"
#include "sim/card_image.h"
#include "sim/waveform.h"

namespace kx::sim {
namespace {

constexpr size_t kListLength = 0x0602;
constexpr size_t kDivider = 0x0600;
constexpr size_t kBurst = 0x05F4;
constexpr size_t kStartStopFlags = 0x0617;
constexpr size_t kScanList = 0x0640;
constexpr size_t kRemoteFlags = 0x006D;
constexpr uint8_t kRemoteStorageOn = 0x20;
constexpr uint8_t kCloseAtEnd = 0x01;

}  // namespace

LoggerSetup LoggerSetupOf(const uint8_t* memory) {
  LoggerSetup setup;
  setup.listLength = memory[kListLength];
  setup.divider = static_cast<unsigned>(memory[kDivider] | (memory[kDivider + 1] << 8));
  setup.burst = memory[kBurst];
  setup.storageInput = (memory[kRemoteFlags] & kRemoteStorageOn) != 0 && setup.listLength > 0;
  setup.stopOnFull = (memory[kStartStopFlags] & kCloseAtEnd) != 0;
  for (unsigned n = 0; n < setup.listLength; ++n) {
    const bool storage = setup.storageInput && n + 1 == setup.listLength;
    setup.inputs.push_back(storage ? 0 : static_cast<uint8_t>((memory[kScanList + 2 * n] & 0x0F) + 1));
  }
  return setup;
}

int16_t LoggerSample(unsigned input, uint64_t k) {
  if (input == 0) return 0;
  return static_cast<int16_t>(waveformValue(defaultWaveform(input), k) & ~3);
}

std::optional<CardRecording> CardRecording::Start(const uint8_t* memory, int64_t clockMs, uint64_t space) {
  const LoggerSetup setup = LoggerSetupOf(memory);
  const unsigned n = setup.listLength;
  if (n == 0 || n > kCardChannelRecords) return std::nullopt;
  const uint64_t scanBytes = 2ull * n;
  const uint64_t ringScans = space > CARD_HEADER_BYTES ? (space - CARD_HEADER_BYTES) / scanBytes : 0;
  if (ringScans == 0) return std::nullopt;

  std::vector<uint8_t> header(memory, memory + CARD_HEADER_BYTES);
  CardRecordingHeader h = *recordFromBytes<CardRecordingHeader>(header);
  SetCardLayout(h, n);
  h.fixed.dataBytes = 0;
  h.fixed.eventMarkBytes = 0;
  h.fixed.annotationBytes = 0;
  if (setup.storageInput) h.channels[n - 1].physicalChannel = kEventMarkerChannel;
  // The instrument's full-scale counts of its four gain classes.
  for (size_t g = 36; g < kCardCountRangeWords; ++g)
    if (h.countRangeBlock[g] == 0) h.countRangeBlock[g] = 0x8000;
  recordToBytes(h, std::span<uint8_t>(header));
  // The first scan is taken on the clock's next whole second, the start time the header holds,
  // so that every scan lies at start time + k x interval.
  const int64_t startMs = (clockMs + 999) / 1000 * 1000;
  CardRecording recording(setup, startMs, ringScans, std::move(header));
  recording.advanceTo(clockMs);
  return recording;
}

CardRecording::CardRecording(const LoggerSetup& setup, int64_t startMs, uint64_t ringScans,
                             std::vector<uint8_t> header)
    : setup_(setup), startMs_(startMs), ringScans_(ringScans), file_(std::move(header)) {}

void CardRecording::take(uint64_t k) {
  const size_t scanBytes = 2 * setup_.listLength;
  const size_t at = CARD_HEADER_BYTES + static_cast<size_t>(k % ringScans_) * scanBytes;
  if (file_.size() < at + scanBytes) file_.resize(at + scanBytes);
  for (unsigned n = 0; n < setup_.listLength; ++n)
    storeLe<int16_t>(file_, at + 2 * n, LoggerSample(setup_.inputs[n], k));
  taken_ = k + 1;
}

bool CardRecording::advanceTo(int64_t clockMs) {
  if (closed_) return false;
  while (startMs_ + setup_.scanMs(taken_) <= static_cast<double>(clockMs)) {
    if (taken_ == ringScans_ && setup_.stopOnFull) {  // full: closed when the next scan was due
      stop(startMs_ + static_cast<int64_t>(std::floor(setup_.scanMs(taken_))));
      return false;
    }
    take(taken_);
  }
  updateHeader(clockMs);
  return true;
}

void CardRecording::stop(int64_t clockMs) {
  if (closed_) return;
  closed_ = true;  // no scan is taken past a full card of stop-on-full memory
  while (startMs_ + setup_.scanMs(taken_) <= static_cast<double>(clockMs) &&
         !(taken_ == ringScans_ && setup_.stopOnFull))
    take(taken_);
  updateHeader(clockMs);
}

uint32_t CardRecording::timeOfScan(uint64_t k) const {
  return static_cast<uint32_t>(std::floor((static_cast<double>(startMs_) + setup_.scanMs(k)) / 1000.0));
}

void CardRecording::updateHeader(int64_t clockMs) {
  const uint32_t scanBytes = 2 * setup_.listLength;
  const uint64_t held = std::min(taken_, ringScans_);
  const uint32_t position = static_cast<uint32_t>(taken_ % ringScans_);
  std::span<uint8_t> header(file_.data(), CARD_HEADER_BYTES);
  uint8_t state = kCardGrowing;
  uint32_t dataBytes = 0, writePosition = static_cast<uint32_t>(taken_), start = startTime(), stop = 0;
  if (wrapped()) {
    // The ring: the scans before the write position are the newest lap's, from physical scan 0
    // (the one written next when the position is 0); the older scans follow the position.
    dataBytes = static_cast<uint32_t>(held * scanBytes);
    writePosition = position;
    state = closed_ ? kCardCircularComplete : kCardWrapping;
    start = timeOfScan(closed_ ? taken_ - ringScans_ : taken_ - position);
  } else if (closed_) {
    state = kCardComplete;
    dataBytes = static_cast<uint32_t>(taken_ * scanBytes);
  }
  if (closed_) stop = static_cast<uint32_t>(clockMs / 1000);
  header[kCardRecordingStateOffset] = static_cast<uint8_t>((header[kCardRecordingStateOffset] & ~kCardStateMask) | state);
  storeLe<uint32_t>(header, kCardDataBytesOffset, dataBytes);
  storeLe<uint32_t>(header, kCardWritePositionOffset, writePosition);
  storeLe<uint32_t>(header, kCardStartTimeOffset, start);
  storeLe<uint32_t>(header, kCardStopTimeOffset, stop);
}

}  // namespace kx::sim
