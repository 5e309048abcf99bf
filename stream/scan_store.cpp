// StoreScan: turns the accumulators of an averaging period into one scan of samples, carries
// the flags in the low bits, and hands the scan to the ring writer. Start/stop requests and
// event marks are handled here because they are tied to the ring position of the scan being
// stored.
#include <algorithm>
#include <array>
#include <cstring>

#include "stream/integer_sqrt.h"
#include "stream/recording_bookkeeping.h"
#include "stream/ring_writer.h"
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

// A mark asked for is taken with the scan being stored. The scan carries the mark's flag bits
// only when .KVE holds the mark: a mark beyond the full file or one .KVE did not take is
// reported to the user as not recorded, and a flagged sample would show it in the waveform while
// the event list lacks it. A scan the full ring drops is not in the file: the mark then names
// the scan the store goes on with, which the file times when the drop ends, so the mark carries
// the seconds at which it was taken.
bool StreamDecoder::takeMark(bool scanDropped) {
  if ((control_->controlFlags & ControlFlag::MARK) == 0) return false;
  const auto form = scanDropped ? RecordingBookkeeping::MarkForm::stamped : RecordingBookkeeping::MarkForm::plain;
  const bool written = hooks_.bookkeeping && hooks_.bookkeeping->WriteEventMark(*control_, form);
  if (written) hooks_.bookkeeping->WriteCommentRef(*control_);
  control_->controlFlags &= static_cast<uint8_t>(~(ControlFlag::MARK));
  return written;
}

void StreamDecoder::storeScan(const uint16_t* frame) {
  if ((control_->controlFlags & ControlFlag::ARM) && hooks_.bookkeeping) {
    lostWhileRecording_ = false;  // a start sets its own positions, a stop ends the recording
    if (hooks_.bookkeeping->StartStopRequest(*control_)) stickyFlags_ |= 3;
  }
  const uint16_t mask = control_->sampleFlagMask;
  const uint16_t flags = (digitalFlags_ | stickyFlags_) & mask;

  std::array<int16_t, kMaxScanSamples> aside;  // the first `count` samples are set below
  const bool modbus = setup_.family.modbus();
  // A scan taken straight from a frame is built in the ring when it fits there in one piece.
  // decodeFrame checked the plan for this frame.
  const uint32_t planned = frame ? plan_.count : 0;
  int16_t* const slot = planned > 0 ? InPlaceSlot(*control_, ring_, planned) : nullptr;
  const std::span<int16_t> scan = slot ? std::span<int16_t>(slot, planned) : std::span(aside);
  const uint32_t count = modbus  ? modbusScan(scan, mask, flags)
                         : frame ? frameScan(frame, scan, mask, flags)
                                 : groupScan(scan, mask, flags);
  // The scan the full ring has no room for while recording is dropped (looked at only when a
  // mark waits for it).
  const bool markAsked = (control_->controlFlags & ControlFlag::MARK) != 0;
  const bool dropped = markAsked && count > 0 && Acquiring(*control_) && !(slot || ScanFits(*control_, ring_, count));
  const bool mark = markAsked && takeMark(dropped) && mask != 0;
  if (count > 0) {
    if (mark) scan[0] = static_cast<int16_t>(scan[0] | 3);
    // Scans dropped at the full ring while recording: without an entry the file would join the
    // scans on both sides as if no time had passed between them. The first scan stored again
    // begins a new segment, as after a device pause.
    if (lostWhileRecording_ && (slot || ScanFits(*control_, ring_, count))) {
      lostWhileRecording_ = false;
      if (Acquiring(*control_) && hooks_.bookkeeping) {
        hooks_.bookkeeping->RestartAfterLostScans(*control_);
        resumed_ = true;
      }
    }
    if (resumed_) scan[0] = static_cast<int16_t>(scan[0] | mask);
    resumed_ = false;
    bool stored = true;
    if (slot) {
      CommitInPlace(*control_, slot, count, hooks_.calcChan);
    } else {
      stored = WriteScan(*control_, ring_, scan.first(count), hooks_.calcChan);
    }
    if (!stored && Acquiring(*control_)) lostWhileRecording_ = true;
  }
  digitalFlags_ = 0;
  stickyFlags_ = 0;
  if (modbus) {
    modbus_.clearAccumulation();
  } else {
    if (positionsUsed_ != 0) {
      resetAccumulators(positionsUsed_);  // only what the period's frames accumulated
      positionsUsed_ = 0;
    }
  }
  frameCount_ = 0;
}

const StreamDecoder::OutputPlan& StreamDecoder::rebuildOutputPlan(uint32_t masks,
                                                                   uint32_t channels) {
  plan_.valid = true;
  plan_.masks = masks;
  plan_.channels = channels;
  plan_.count = 0;
  plan_.allMean = true;
  plan_.direct = true;
  plan_.inOrder = true;
  const uint32_t wanted = std::min<uint32_t>(channels, kMaxFrameWords);
  const uint32_t groups = groupCount();
  for (uint32_t j = 0; j < groups && plan_.count < wanted; ++j) {
    const uint8_t enabled = control_->channelGroupMasks[j];
    for (uint32_t k = 0; k < 8 && plan_.count < wanted; ++k) {
      if (((enabled >> k) & 1) == 0) continue;
      const uint32_t p = j * 8 + k;
      plan_.positions[plan_.count++] = static_cast<uint8_t>(p);
      plan_.allMean = plan_.allMean && positions_[p].output == OutputRule::Mean;
      plan_.direct = plan_.direct && positions_[p].output != OutputRule::Other;
      plan_.inOrder = plan_.inOrder && p + 1 == plan_.count;
    }
  }
  return plan_;
}

uint32_t StreamDecoder::groupScan(std::span<int16_t> scan, uint16_t mask, uint16_t flags) {
  const OutputPlan& plan = outputPlan();
  const int64_t frames = frameCount_;
  const auto keep = static_cast<uint16_t>(~mask);
  if (plan.allMean && frames <= 1) {
    for (uint32_t i = 0; i < plan.count; ++i) {
      const auto value = static_cast<uint16_t>(ClampSample(acc_[plan.positions[i]]));
      scan[i] = static_cast<int16_t>((value & keep) | flags);
    }
  } else {
    for (uint32_t i = 0; i < plan.count; ++i) {
      const auto value = static_cast<uint16_t>(sampleValue(plan.positions[i], frames));
      scan[i] = static_cast<int16_t>((value & keep) | flags);
    }
  }
  return plan.count;
}

uint32_t StreamDecoder::frameScan(const uint16_t* frame, std::span<int16_t> scan, uint16_t mask,
                                  uint16_t flags) {
  const OutputPlan& plan = plan_;  // checked by decodeFrame for this frame
  const auto keep = static_cast<uint16_t>(~mask);
  if (plan.allMean) {
    const auto bits = static_cast<uint16_t>(keep & ~3u);
    if (plan.inOrder) {  // every group enabled: the samples are the frame's first words
      for (uint32_t i = 0; i < plan.count; ++i) {
        scan[i] = static_cast<int16_t>((frame[i] & bits) | flags);
      }
    } else {
      for (uint32_t i = 0; i < plan.count; ++i) {
        scan[i] = static_cast<int16_t>((frame[plan.positions[i]] & bits) | flags);
      }
    }
    return plan.count;
  }
  for (uint32_t i = 0; i < plan.count; ++i) {
    const uint32_t p = plan.positions[i];
    const auto value = static_cast<uint16_t>(frameSampleValue(p, frame[p]));
    scan[i] = static_cast<int16_t>((value & keep) | flags);
  }
  return plan.count;
}

}  // namespace kx::stream
