// DecodeScanFrame: each word of a frame is accumulated per channel by its acquisition method
// (sum, maximum, minimum, RMS window, frequency, last value); a complete averaging period is
// stored as a scan.
#include <algorithm>

#include "stream/stream_decoder.h"

namespace kx::stream {

void StreamDecoder::resetAccumulator(uint32_t p) {
  switch (method(p)) {
    case kMethodSum:
    case kMethodFrequency:
      acc_[p] = 0;
      break;
    case kMethodMax:
      acc_[p] = -32768;
      break;
    case kMethodMin:
      acc_[p] = 32767;
      break;
    default:
      break;  // RMS and last value keep their accumulator
  }
}

void StreamDecoder::resetAccumulators(uint32_t positions) {
  positions = std::min(positions, kMaxWordPositions);
  const uint32_t sums = std::min(positions, sumPositions_);
  std::fill_n(acc_.begin(), sums, 0);
  for (uint32_t p = sums; p < positions; ++p) resetAccumulator(p);
}

void StreamDecoder::takeRestartRequest() {
  const uint16_t count = control_->averageCount;
  if (count != 0) averagingCount_ = count;
  control_->controlFlags &= static_cast<uint8_t>(~(ControlFlag::RESTART));
}

void StreamDecoder::accumulate(uint32_t p, uint16_t word) {
  const int32_t c = static_cast<int16_t>(word & ~3u);
  switch (method(p)) {
    case kMethodSum:
      if (isDigitalChannel(p)) {
        acc_[p] = c;
      } else {
        acc_[p] += c;
      }
      break;
    case kMethodMax:
      acc_[p] = std::max<int64_t>(acc_[p], c);
      break;
    case kMethodMin:
      acc_[p] = std::min<int64_t>(acc_[p], c);
      break;
    case kMethodRms: {
      const int16_t slot = rmsSlot_[p];
      if (slot < 0 || rmsRing_.empty()) break;
      int32_t e = c;
      if (setup_.family.t0or91x()) {
        if (const Calibration* cal = calibrationOf(p)) e = ApplyCalibration(*cal, c);
      }
      const int32_t old = rmsRing_[rmsPosition_];
      rmsSumSquares_[slot] += int64_t{e} * e - int64_t{old} * old;
      rmsRing_[rmsPosition_] = e;
      rmsPosition_ = (rmsPosition_ + 1) % rmsRing_.size();
      break;
    }
    case kMethodFrequency: {
      const int16_t slot = freqSlot_[p];
      if (slot >= 0) acc_[p] += detectors_[slot].step(c, frameNumber_);
      break;
    }
    case kMethodLast:
      acc_[p] = c;
      break;
    default:
      break;
  }
}

void StreamDecoder::decodeFrame(const uint16_t* frame, uint32_t words) {
  if (setup_.family.codes45() && decodingPaused_) return;
  takeRestart();
  words = std::min(words, kMaxFrameWords);
  // A period of this one frame whose words are all plain sums: its scan is built from the
  // frame, and the accumulators (all 0 between periods) stay as they are.
  if (averagingCount_ == 1 && frameCount_ == 0 && words <= sumPositions_ &&
      !setup_.family.modbus() && outputPlan().direct) {
    if (!rmsSumSquares_.empty()) rmsCount_ = std::min(rmsCount_ + 1, rmsWindow_);
    ++frameNumber_;
    frameCount_ = 1;
    storeScan(frame);
    return;
  }
  positionsUsed_ = std::max(positionsUsed_, words);
  if (words <= sumPositions_) {
    for (uint32_t p = 0; p < words; ++p) acc_[p] += static_cast<int16_t>(frame[p] & ~3u);
  } else {
    for (uint32_t p = 0; p < words; ++p) accumulate(p, frame[p]);
  }
  if (!rmsSumSquares_.empty()) rmsCount_ = std::min(rmsCount_ + 1, rmsWindow_);
  ++frameNumber_;
  ++frameCount_;
  if (averagingPeriodDone()) storeScan();
}

bool StreamDecoder::averagingPeriodDone() {
  if (averagingCount_ == 0) {
    // No scan is stored; a display restart request is answered at once.
    if ((control_->controlFlags & ControlFlag::displayRestart)) {
      control_->controlFlags &= static_cast<uint8_t>(~(ControlFlag::displayRestart));
      control_->triggerScanPos = 0;
      control_->columnsProduced = 0;
    }
    return false;
  }
  if (setup_.family.modbus()) return modbus_.scanDue(averagingCount_);
  return frameCount_ >= averagingCount_;
}

}  // namespace kx::stream
