// Attachment set-up, byte dispatch and the per-run reset of the stream decoder.
#include "stream/stream_decoder.h"

#include <algorithm>

#include "stream/scan_table.h"

namespace kx::stream {

StreamDecoder::StreamDecoder() {
  rmsSlot_.fill(-1);
  freqSlot_.fill(-1);
}

void StreamDecoder::attach(const DecoderSetup& setup, ControlBlock& control) {
  setup_ = setup;
  control_ = &control;
  preparePositions();
  prepareMethodChannels(control.scanChannels);
  resetAccumulators(kMaxWordPositions);
  frameCount_ = 0;
  received_ = 0;
  // Codes 4/5 learn the frame length of the instrument of this attachment afresh.
  frameLength_ = 0;
  histogram_.fill(0);
  candidates_ = 0;
  learnStartTick_ = 0;
  framesSeen_ = false;
  digitalFlags_ = stickyFlags_ = 0;
  resumed_ = false;
  if (setup_.family.codes45()) {
    state_ = kState45Wait;
  } else if (setup_.family.code == 'F') {
    state_ = kStateFWait;
  } else if (setup_.family.code == 'd') {
    state_ = kStateModbusWait;
    modbus_.reset();
  } else {
    state_ = kStateBinWait;
  }
}

// RMS and frequency channels among the channels of the scan list: each gets its slot in the
// shared RMS window or its own frequency detector. Method slots beyond the list take no part
// (an RMS slot too many would spread every RMS channel's values over a longer window).
void StreamDecoder::prepareMethodChannels(uint32_t channels) {
  rmsSlot_.fill(-1);
  freqSlot_.fill(-1);
  detectors_.clear();
  int16_t rmsChannels = 0;
  const uint32_t positions = std::min(channels, kMaxWordPositions);
  for (uint32_t p = 0; p < positions; ++p) {
    if (method(p) == kMethodRms) rmsSlot_[p] = rmsChannels++;
    if (method(p) == kMethodFrequency) {
      freqSlot_[p] = static_cast<int16_t>(detectors_.size());
      detectors_.emplace_back();
      detectors_.back().setup(setup_.f2vTrigger, setup_.f2vWindow, setup_.family,
                              calibrationOf(p) ? std::optional(*calibrationOf(p)) : std::nullopt);
    }
  }
  rmsWindow_ = std::max<uint32_t>(setup_.rmsWindow, 1);
  rmsRing_.assign(size_t{rmsWindow_} * rmsChannels, 0);
  rmsSumSquares_.assign(rmsChannels, 0);
  rmsPosition_ = 0;
  rmsCount_ = 0;
}

void StreamDecoder::newRun(const DecoderSetup& setup, ControlBlock& control) {
  control_ = &control;
  std::array<uint8_t, kMaxWordPositions> methodBefore{};
  for (uint32_t p = 0; p < kMaxWordPositions; ++p) methodBefore[p] = method(p);
  setup_ = setup;
  preparePositions();
  prepareMethodChannels(control.scanChannels);
  // A channel whose method changed starts its accumulator for the new method.
  for (uint32_t p = 0; p < kMaxWordPositions; ++p) {
    if (method(p) != methodBefore[p]) resetAccumulator(p);
  }
}

void StreamDecoder::feed(ControlBlock& control, int16_t* ring, std::span<const uint8_t> bytes) {
  control_ = &control;
  ring_ = ring;
  const FamilyProfile& f = setup_.family;
  if (f.code == 'd') {
    for (uint8_t b : bytes) modbusByte(b);
  } else if (f.codes45()) {
    for (uint8_t b : bytes) code45Byte(b);
  } else if (f.code == 'F') {
    for (uint8_t b : bytes) fByte(b);
  } else {
    for (uint8_t b : bytes) binaryByte(b);
  }
}

void StreamDecoder::resetForRun(ControlBlock& control) {
  control_ = &control;
  const FamilyProfile& f = setup_.family;
  uint32_t tableEntries = control.scanChannels;
  if (f.codes45()) {
    state_ = kState45Wait;
    decodingPaused_ = false;
    tableEntries = 16;
  } else if (f.code == 'F') {
    // The last frame of the previous run waits for the next frame's first byte; it is whole,
    // so it is decoded before the parser starts over.
    const uint32_t n = channels();
    if (state_ == kStateFFirst && !frameDecoded_ && n != 0 && received_ >= 2 * n) decodeFrame(n);
    state_ = kStateFWait;
  } else if (f.code == 'd') {
    state_ = kStateModbusWait;
    modbus_.reset();
  }
  received_ = 0;
  averagingCount_ = control.averageCount;
  PrepareScanTable(control, tableEntries);
  resetAccumulators(kMaxWordPositions);
  frameCount_ = 0;
}

void StreamDecoder::clearAccumulation() {
  resetAccumulators(kMaxWordPositions);
  frameCount_ = 0;
  modbus_.clearAccumulation();
}

void StreamDecoder::preparePositions() {
  for (uint32_t p = 0; p < kMaxWordPositions; ++p) {
    PositionInfo& info = positions_[p];
    info.word = p < setup_.channelWords.size() ? setup_.channelWords[p] : 0;
    info.method = p < setup_.methods.size() ? setup_.methods[p] : uint8_t{kMethodSum};
    const bool bit12 = (info.word & 0x1000) != 0;
    if (setup_.family.t0or91x()) {
      info.digital = bit12 && (info.word & 0xFF) == 8;
    } else {
      info.digital = bit12 && setup_.family.text;
    }
    const auto cal = setup_.calibration.forChannel(setup_.family, info.word);
    info.hasCalibration = cal.has_value();
    info.calibration = cal.value_or(Calibration{});
  }
}

}  // namespace kx::stream
