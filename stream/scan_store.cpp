// StoreScan: turns the accumulators of an averaging period into one scan of samples, carries
// the flags in the low bits, and writes the scan into the ring with the wrap and the cut at
// armIndex. Start/stop requests and event marks are handled here because they are tied to the
// ring position of the scan being stored.
#include <algorithm>
#include <array>
#include <cstring>

#include "stream/integer_sqrt.h"
#include "stream/recording_bookkeeping.h"
#include "stream/stream_decoder.h"

namespace kx::stream {
namespace {

int32_t Flip15(int64_t raw) {
  return static_cast<int16_t>(static_cast<uint16_t>(raw) ^ 0x8000);
}

}  // namespace

uint32_t StreamDecoder::groupCount() const {
  const FamilyProfile& f = setup_.family;
  if (f.x91) return 4;
  if (f.text || f.t0Sub || f.codes45()) return 3;
  return 1;
}

bool StreamDecoder::outputValue(uint32_t p, int32_t* value) const {
  const FamilyProfile& f = setup_.family;
  const int64_t raw = acc_[p];
  const int64_t frames = std::max<uint32_t>(frameCount_, 1);
  const auto mean = [&](int64_t sum) { return frames == 1 ? sum : sum / frames; };
  const uint16_t w = channelWord(p);
  const bool digital = (w & 0x1000) && (w & 0xFF) == 8;
  const Calibration* const cal = calibrationOf(p);
  switch (method(p)) {
    case kMethodSum:
      if (f.x91) {
        if (digital || !cal) return *value = ClampSample(digital ? raw : mean(raw)), true;
        return *value = ClampSample((raw * cal->gain / frames) >> 15), true;
      }
      if ((f.text || f.t0) && digital) return *value = Flip15(raw), true;
      if (f.t0 && cal) {
        return *value = ApplyCalibration(*cal, static_cast<int32_t>(mean(raw))), true;
      }
      if (f.text && (w & 0x1000)) return *value = ClampSample(raw), true;
      return *value = ClampSample(mean(raw)), true;
    case kMethodMax:
    case kMethodMin:
    case kMethodLast:
      if (f.x91 && !digital && cal) return *value = ApplyCalibration(*cal, raw), true;
      if ((f.text || f.t0) && digital) return *value = Flip15(raw), true;
      if (f.t0 && cal) return *value = ApplyCalibration(*cal, raw), true;
      return *value = ClampSample(raw), true;
    case kMethodRms: {
      const int16_t slot = rmsSlot_[p];
      if (slot < 0 || rmsCount_ == 0) return *value = 0, true;
      const int64_t meanSquare = rmsSumSquares_[slot] / rmsCount_;
      return *value = IntegerSqrt48(static_cast<uint64_t>(std::max<int64_t>(meanSquare, 0))),
             true;
    }
    case kMethodFrequency:
      return *value = Flip15(mean(raw)), true;
    default:
      return *value = 0, true;
  }
}

bool StreamDecoder::writeScan(std::span<int16_t> samples) {
  const uint32_t ringSamples = control_->ringSamples;
  uint32_t index = control_->writeIndex;
  // Indices from shared memory are checked before they address the ring.
  if (ring_ == nullptr || ringSamples == 0 || ringSamples > DISK_RING_SAMPLES ||
      index >= ringSamples) {
    return false;
  }
  const uint32_t arm = control_->armIndex;
  const uint32_t first = index;
  uint32_t wraps = control_->wrapCount;
  bool wrapped = false;
  for (size_t i = 0; i < samples.size(); ++i) {
    uint32_t next = index + 1;
    if (next == ringSamples) {
      if (arm == 0) return false;  // the wrap meets an armIndex of 0: no gap counted
      next = 0;
      ++wraps;
      wrapped = wrapped || i + 1 < samples.size();
    }
    if (next == arm) {
      countGap();
      return false;
    }
    index = next;
  }
  // The scan fits: store it, let the calculated-channel library see it contiguous.
  auto storeAt = [&](uint32_t at) {  // in at most two pieces, the second from the ring's start
    const size_t first = std::min<size_t>(samples.size(), ringSamples - at);
    std::memcpy(ring_ + at, samples.data(), first * sizeof(int16_t));
    std::memcpy(ring_, samples.data() + first, (samples.size() - first) * sizeof(int16_t));
  };
  if (!wrapped) {
    storeAt(first);
    if (hooks_.calcChan) hooks_.calcChan(ring_ + first, static_cast<uint32_t>(samples.size()));
  } else {
    if (hooks_.calcChan) hooks_.calcChan(samples.data(), static_cast<uint32_t>(samples.size()));
    storeAt(first);
  }
  control_->wrapCount = wraps;
  control_->writeIndex = static_cast<uint16_t>(index);
  return true;
}

void StreamDecoder::storeScan() {
  if ((control_->controlFlags & ControlFlag::ARM) && hooks_.bookkeeping) {
    if (hooks_.bookkeeping->StartStopRequest(*control_)) stickyFlags_ |= 3;
  }
  const uint16_t mask = control_->sampleFlagMask;
  bool mark = false;
  if ((control_->controlFlags & ControlFlag::MARK)) {
    if (hooks_.bookkeeping && hooks_.bookkeeping->WriteEventMark(*control_)) {
      hooks_.bookkeeping->WriteCommentRef(*control_);
    }
    control_->controlFlags &= static_cast<uint8_t>(~(ControlFlag::MARK));
    mark = mask != 0;
  }
  const uint16_t flags = (digitalFlags_ | stickyFlags_) & mask;

  std::array<int16_t, kMaxScanSamples> scan;  // the first `count` samples are set below
  const bool modbus = setup_.family.modbus();
  const uint32_t count = modbus ? modbusScan(scan, mask, flags) : groupScan(scan, mask, flags);
  if (count > 0) {
    if (mark) scan[0] = static_cast<int16_t>(scan[0] | 3);
    if (resumed_) scan[0] = static_cast<int16_t>(scan[0] | mask);
    resumed_ = false;
    writeScan(std::span<int16_t>(scan.data(), count));
  }
  digitalFlags_ = 0;
  stickyFlags_ = 0;
  if (modbus) {
    modbus_.clearAccumulation();
  } else {
    resetAccumulators(positionsUsed_);  // only what the period's frames accumulated
    positionsUsed_ = 0;
  }
  frameCount_ = 0;
}

uint32_t StreamDecoder::groupScan(std::span<int16_t> scan, uint16_t mask, uint16_t flags) {
  uint32_t count = 0;
  const uint32_t wanted = std::min<uint32_t>(control_->scanChannels, kMaxFrameWords);
  for (uint32_t j = 0; j < groupCount() && count < wanted; ++j) {
    const uint8_t enabled = control_->channelGroupMasks[j];
    for (uint32_t k = 0; k < 8 && count < wanted; ++k) {
      if (((enabled >> k) & 1) == 0) continue;
      int32_t value = 0;
      outputValue(j * 8 + k, &value);
      scan[count++] = static_cast<int16_t>((static_cast<uint16_t>(value) & ~mask) | flags);
    }
  }
  return count;
}

}  // namespace kx::stream
