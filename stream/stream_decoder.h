// Decoder of an instrument's byte stream into scans of the disk buffer's sample ring.
//
// Bytes are cut into frames by the pure frame parser of the family's stream layout (binary,
// codes 4/5, 'F', Modbus ASCII), which reports what each byte did (frame_event.h); each
// complete frame's words are accumulated per channel by its acquisition method
// (DecodeScanFrame), and every complete averaging period is stored as one scan into the ring
// (StoreScan, ring_writer.h), with event and gap flags in the low bits of the samples. No I/O
// happens here: the caller holds the ring mutex and passes the control block, the ring and the
// bytes read.
//
// A frame that lost bytes (cut short by the next scan's start, or longer than the scan because
// its start was lost) is never stored: while acquiring it is dropped, counted in gapCount, and
// the next stored scan carries gap flag 2 (within sampleFlagMask), so that every discontinuity
// in the ring is a counted and flagged gap. Outside acquisition it is dropped silently.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "stream/binary_frame_parser.h"
#include "stream/calibration.h"
#include "stream/code45_frame_parser.h"
#include "stream/control_state.h"
#include "stream/f_frame_parser.h"
#include "stream/family_profile.h"
#include "stream/frame_event.h"
#include "stream/frequency_detector.h"
#include "stream/modbus_ascii_parser.h"
#include "stream/ring_writer.h"

namespace kx::stream {

class RecordingBookkeeping;

// Accumulators per word position (enough for 32 Modbus modules of 9 words).
inline constexpr uint32_t kMaxWordPositions = 288;
// Samples of one stored scan (32 Modbus modules of 8 channels).
inline constexpr uint32_t kMaxScanSamples = 256;

// Acquisition methods of a channel.
enum AcqMethod : uint8_t {
  kMethodSum = 0,
  kMethodMax = 1,
  kMethodMin = 2,
  kMethodRms = 3,
  kMethodFrequency = 4,
  kMethodLast = 8,
};

// What the decoder is set up with at each attachment.
struct DecoderSetup {
  FamilyProfile family;
  std::vector<uint16_t> channelWords;  // scan-list words (getinlst)
  std::vector<uint8_t> methods;        // acquisition method per output channel (GetAcqMethods)
  CalibrationCopy calibration;
  uint32_t rmsWindow = 0;    // GetRMSAvgSmp
  uint32_t f2vWindow = 0;    // GetF2VWinSmp
  uint32_t f2vTrigger = 0;   // GetF2VTrig
  uint32_t portBaud = 0;     // used for the scan period learned by codes 4/5
};

// Everything a scan store may call outside the decoder.
struct DecoderHooks {
  RecordingBookkeeping* bookkeeping = nullptr;
  // CalcChan mode 1: the scan's samples, contiguous, and their count; changes are kept.
  CalcChanHook calcChan;
  std::function<uint32_t()> tick;  // millisecond tick count
};

class StreamDecoder {
 public:
  StreamDecoder();

  // Attachment set-up: counts the RMS and frequency channels, allocates their buffers, clears
  // the accumulators and chooses the parser's start state by the family.
  void attach(const DecoderSetup& setup, ControlBlock& control);
  void setHooks(DecoderHooks hooks) { hooks_ = std::move(hooks); }
  // A start of the binary families: the set-up is taken anew (the identification may have
  // changed the resolution, the scan list was read again). The parser and the averaging period
  // go on, so the previous run's last frame, complete only when the next frame's first byte
  // arrives, is decoded then like any other.
  void newRun(const DecoderSetup& setup, ControlBlock& control);

  // Parses every byte (the caller holds the ring mutex).
  void feed(ControlBlock& control, int16_t* ring, std::span<const uint8_t> bytes);

  // Stream-family command 25: the parser starts a new run ('F': after decoding the previous
  // run's last frame when it is complete).
  void resetForRun(ControlBlock& control);
  // The instrument was stopped, or sends no more, and every byte it sent was fed: the binary
  // and 'F' families' last frame, when it holds all its words, is stored now (a stray byte
  // before the next run, such as a late echo, would otherwise drop it).
  void finishRun(ControlBlock& control, int16_t* ring);
  void setDecodingPaused(bool paused) { decodingPaused_ = paused; }
  bool decodingPaused() const { return decodingPaused_; }
  void setParserState(int state);
  int parserState() const;

  // The device came back after a pause: the next scan's first sample carries the whole
  // sampleFlagMask.
  // Its resume entry also stands for scans the full ring dropped before the pause.
  void markResumed() {
    resumed_ = true;
    lostWhileRecording_ = false;
  }
  // Clears the accumulators and the frame count (pause and resume).
  void clearAccumulation();

  void setAveragingCount(uint16_t count) { averagingCount_ = count; }
  uint16_t averagingCount() const { return averagingCount_; }
  uint32_t frameLength() const { return code45_.frameLength(); }
  const FamilyProfile& family() const { return setup_.family; }

  // Whether any frame has been seen since the attachment (DSR-drop handling).
  bool framesSeen() const { return framesSeen_; }

  // The Modbus family's parser: its module range and the frame plan of command 25.
  ModbusAsciiParser& modbus() { return modbus_; }
  const ModbusAsciiParser& modbus() const { return modbus_; }

 private:
  // The parser's events of one byte, in the order of their bits; frame and digitalBits are
  // the parser's.
  template <class Parser>
  void applyEvents(uint8_t events, const Parser& parser);
  // Whole frames in one pass where the parser can take them, else byte by byte.
  template <class Parser>
  void feedFrames(Parser& parser, std::span<const uint8_t> bytes);
  void frameComplete(const uint16_t* frame);
  void code45Learn(uint32_t n, const uint16_t* frame);

  void modbusByte(uint8_t b);
  uint32_t modbusScan(std::span<int16_t> scan, uint16_t mask, uint16_t flags);
  uint32_t groupScan(std::span<int16_t> scan, uint16_t mask, uint16_t flags);
  uint32_t frameScan(const uint16_t* frame, std::span<int16_t> scan, uint16_t mask,
                     uint16_t flags);

  // Accumulation and storing.
  void decodeFrame(const uint16_t* frame, uint32_t words);
  bool averagingPeriodDone();
  void accumulate(uint32_t p, uint16_t word);
  // Stores the averaging period as a scan; `frame` is the period's only frame when its samples
  // are taken from it directly (a period of one frame, every output a plain rule).
  void storeScan(const uint16_t* frame = nullptr);
  // Takes a mark asked for with the scan being stored; true when .KVE holds it.
  bool takeMark(bool scanDropped);
  bool outputValue(uint32_t p, int32_t* value) const;
  uint32_t groupCount() const;
  void resetAccumulator(uint32_t p);
  void resetAccumulators(uint32_t positions);
  // A restart request takes the control block's averaging count.
  void takeRestart() {
    if (control_->controlFlags & ControlFlag::RESTART) takeRestartRequest();
  }
  void takeRestartRequest();
  // Flag 2 for the next stored scan.
  void raiseGapFlag() { stickyFlags_ |= 2; }
  void countGap() { ++control_->gapCount; }
  // A frame that lost bytes: its words are forgotten, a gap is counted and flagged.
  void dropFrameAsGap() {
    countGap();
    raiseGapFlag();
  }
  // How a position's accumulator becomes its sample, where one rule covers the whole method
  // (Other: outputValue decides).
  enum class OutputRule : uint8_t {
    Mean,           // a sum: the period's mean, clamped
    T0Calibrated,   // a sum of the T0 families: the mean, calibrated with offset and gain
    X91Calibrated,  // a sum of the 91x families: sum x gain / frames >> 15, clamped
    Other,
  };
  // The word positions of a scan's samples in order, from the group masks and the channel
  // count; rebuilt when they change.
  struct OutputPlan {
    bool valid = false;
    uint32_t masks = 0;
    uint32_t channels = 0;
    uint32_t count = 0;
    bool allMean = false;
    // Every output has a rule of its own (none is Other): a period of one frame can be stored
    // straight from the frame's words, the accumulators untouched.
    bool direct = false;
    bool inOrder = false;  // positions 0, 1, 2, ...
    std::array<uint8_t, kMaxFrameWords> positions{};
  };
  // The plan, rebuilt only when the group masks or the channel count changed (checked on every
  // scan: the acquisition program may change them at any time).
  const OutputPlan& outputPlan() {
    uint32_t masks = 0;
    std::memcpy(&masks, control_->channelGroupMasks, sizeof(masks));
    const uint32_t channels = control_->scanChannels;
    if (plan_.valid && plan_.masks == masks && plan_.channels == channels) return plan_;
    return rebuildOutputPlan(masks, channels);
  }
  const OutputPlan& rebuildOutputPlan(uint32_t masks, uint32_t channels);
  int32_t sampleValue(uint32_t p, int64_t frames) const {
    const PositionInfo& info = positions_[p];
    const int64_t raw = acc_[p];
    switch (info.output) {
      case OutputRule::Mean:
        return ClampSample(frames <= 1 ? raw : raw / frames);
      case OutputRule::T0Calibrated:
        return ApplyCalibration(info.calibration,
                                static_cast<int32_t>(frames <= 1 ? raw : raw / frames));
      case OutputRule::X91Calibrated:
        return ClampSample((raw * info.calibration.gain / std::max<int64_t>(frames, 1)) >> 15);
      default: {
        int32_t value = 0;
        outputValue(p, &value);
        return value;
      }
    }
  }

  // The sample of a position whose rule is not Other, from the one frame of its period: the
  // same as sampleValue with the word as the sum of one frame.
  int32_t frameSampleValue(uint32_t p, uint16_t word) const {
    const PositionInfo& info = positions_[p];
    const int32_t c = static_cast<int16_t>(word & ~3u);
    switch (info.output) {
      case OutputRule::T0Calibrated:
        return ApplyCalibration(info.calibration, c);
      case OutputRule::X91Calibrated:
        return ClampSample((int64_t{c} * info.calibration.gain) >> 15);
      default:
        return c;  // Mean: a 16-bit word needs no clamp
    }
  }

  // What the decoder uses of each word position, prepared once per attachment.
  struct PositionInfo {
    uint16_t word = 0;       // scan-list word (getinlst)
    uint8_t method = kMethodSum;
    bool digital = false;    // a digital channel keeps its last value
    bool hasCalibration = false;
    OutputRule output = OutputRule::Other;
    Calibration calibration;
  };
  void preparePositions();
  void prepareMethodChannels(uint32_t channels);
  bool isDigitalChannel(uint32_t p) const { return positions_[p].digital; }
  uint16_t channelWord(uint32_t p) const { return positions_[p].word; }
  uint8_t method(uint32_t p) const { return positions_[p].method; }
  // The channel's calibration, or null when it has none (read in place on every sample).
  const Calibration* calibrationOf(uint32_t p) const {
    return positions_[p].hasCalibration ? &positions_[p].calibration : nullptr;
  }
  // A channel count beyond the largest frame would overrun the frame: no frame is started.
  uint32_t channels() const {
    return BinaryFrameParser::Channels(*control_);
  }

  DecoderSetup setup_;
  std::array<PositionInfo, kMaxWordPositions> positions_{};
  DecoderHooks hooks_;
  ControlBlock* control_ = nullptr;
  int16_t* ring_ = nullptr;

  BinaryFrameParser binary_;
  Code45FrameParser code45_;
  FFrameParser f_;
  ModbusAsciiParser modbus_;

  uint8_t digitalFlags_ = 0;  // digital inputs carried as sample flags
  uint8_t stickyFlags_ = 0;   // gap, mark and start flags due in the next scan
  bool resumed_ = false;
  bool lostWhileRecording_ = false;  // the ring had no room for a scan of the recording
  bool decodingPaused_ = false;
  bool framesSeen_ = false;

  std::array<int64_t, kMaxWordPositions> acc_{};
  uint32_t frameCount_ = 0;      // frames in the current averaging period
  uint32_t positionsUsed_ = kMaxFrameWords;  // positions accumulated since the last reset
  uint32_t frameNumber_ = 0;     // running frame number (frequency detector)
  uint16_t averagingCount_ = 1;
  // Leading word positions that accumulate by adding (a sum, not a digital channel): a frame
  // within them is added in one loop, and their accumulators reset to 0.
  uint32_t sumPositions_ = 0;
  OutputPlan plan_;

  // RMS windows: one ring of N x (RMS channels) values with one position.
  std::array<int16_t, kMaxWordPositions> rmsSlot_{};  // p -> RMS channel index, -1 none
  std::vector<int32_t> rmsRing_;
  std::vector<int64_t> rmsSumSquares_;
  uint32_t rmsPosition_ = 0;
  uint32_t rmsCount_ = 0;
  uint32_t rmsWindow_ = 0;

  std::array<int16_t, kMaxWordPositions> freqSlot_{};
  std::vector<FrequencyDetector> detectors_;

  // Codes 4/5 frame-length learning.
  std::array<uint8_t, 16> histogram_{};
  uint32_t candidates_ = 0;
  uint32_t learnStartTick_ = 0;
};

}  // namespace kx::stream
