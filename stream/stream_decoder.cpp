// Attachment set-up, byte dispatch and the per-run reset of the stream decoder.
#include "stream/stream_decoder.h"

#include <algorithm>
#include <bit>
#include <type_traits>

#include "stream/scan_table.h"

namespace kx::stream {
namespace {

// Codes 4/5 frame-length learning: a length is accepted when 16 candidates of it came among
// fewer than 32.
constexpr uint32_t kLockCount = 16;
// The 32nd candidate always ends a round without acceptance: a length whose 16th occurrence is
// candidate 31 is taken, one that gets there at candidate 32 is not.
constexpr uint32_t kMaxCandidates = 32;

}  // namespace

// A slot of -1 means the position has no RMS window or frequency detector; accumulate skips such a
// position.
StreamDecoder::StreamDecoder() {
  rmsSlot_.fill(-1);
  freqSlot_.fill(-1);
}

void StreamDecoder::attach(const DecoderSetup& setup, ControlBlock& control) {
  setup_ = setup;
  control_ = &control;
  preparePositions();
  prepareMethodChannels(control.scanChannels);
  // Needs preparePositions first: positions below sumPositions_ are zeroed, the others get their
  // method's start value, such as -32768 for a maximum.
  resetAccumulators(kMaxWordPositions);
  frameCount_ = 0;
  binary_.configure(setup_.family, setup_.channelWords);
  binary_.reset();
  // Codes 4/5 learn the frame length of the instrument of this attachment afresh.
  code45_.configure(setup_.family.layout == StreamLayout::Code5);
  f_.configure();
  histogram_.fill(0);
  candidates_ = 0;
  learnStartTick_ = 0;
  framesSeen_ = false;
  digitalFlags_ = stickyFlags_ = 0;
  resumed_ = false;
  lostWhileRecording_ = false;
  if (setup_.family.modbus()) modbus_.reset();
}

// RMS and frequency channels among the channels of the scan list: each gets its slot in the
// shared RMS window or its own frequency detector. Method slots beyond the list take no part
// (an RMS slot too many would spread every RMS channel's values over a longer window).
void StreamDecoder::prepareMethodChannels(uint32_t channels) {
  // Slots are rebuilt from nothing, so the RMS history and the detectors' state are lost at each
  // call.
  rmsSlot_.fill(-1);
  freqSlot_.fill(-1);
  detectors_.clear();
  int16_t rmsChannels = 0;
  const uint32_t positions = std::min(channels, kMaxWordPositions);
  for (uint32_t p = 0; p < positions; ++p) {
    if (method(p) == kMethodRms) rmsSlot_[p] = rmsChannels++;
    if (method(p) == kMethodFrequency) {
      // Taken before emplace_back, so the size is the index of the detector about to be added.
      freqSlot_[p] = static_cast<int16_t>(detectors_.size());
      detectors_.emplace_back();
      detectors_.back().setup(setup_.f2vTrigger, setup_.f2vWindow, setup_.family,
                              calibrationOf(p) ? std::optional(*calibrationOf(p)) : std::nullopt);
    }
  }
  rmsWindow_ = std::max<uint32_t>(setup_.rmsWindow, 1);
  // All RMS channels share one ring, and rmsPosition_ moves on by one per value. With a window of
  // 100 and 2 channels it holds 200 values, and the value overwritten is the same channel's from
  // 100 frames ago as long as each frame brings one value per RMS channel. The zeros make the
  // first subtractions from the sum of squares harmless.
  rmsRing_.assign(size_t{rmsWindow_} * rmsChannels, 0);
  rmsSumSquares_.assign(rmsChannels, 0);
  rmsPosition_ = 0;
  rmsCount_ = 0;
}

// Lighter than attach: the learned codes 4/5 frame length, the frame count and the accumulators of
// channels with an unchanged method survive, while RMS windows and frequency detectors start
// afresh.
void StreamDecoder::newRun(const DecoderSetup& setup, ControlBlock& control) {
  control_ = &control;
  std::array<uint8_t, kMaxWordPositions> methodBefore{};
  // Must be read before setup_ and the positions are replaced, or no change of method would be
  // seen below.
  for (uint32_t p = 0; p < kMaxWordPositions; ++p) methodBefore[p] = method(p);
  setup_ = setup;
  preparePositions();
  binary_.configure(setup_.family, setup_.channelWords);
  prepareMethodChannels(control.scanChannels);
  // A channel whose method changed starts its accumulator for the new method.
  for (uint32_t p = 0; p < kMaxWordPositions; ++p) {
    if (method(p) != methodBefore[p]) resetAccumulator(p);
  }
}

// One parser step can report several events, and their order here matters. Restarts and gaps are
// handled before a completed frame is decoded, so that frame falls into the period after them.
template <class Parser>
void StreamDecoder::applyEvents(uint8_t events, const Parser& parser) {
  if (events & kFrameStarted) framesSeen_ = true;
  if (events & kFrameRestart) clearAccumulation();
  if (events & kFrameHalfWordGap) countGap();
  if (events & kFrameLost) dropFrameAsGap();
  if constexpr (std::is_same_v<Parser, Code45FrameParser>) {
    if (events & kFrameCandidate) code45Learn(parser.candidateBytes(), parser.frame());
  }
  if (events & kFrameComplete) decodeFrame(parser.frame(), parser.frameWords(*control_));
  if constexpr (std::is_same_v<Parser, BinaryFrameParser>) {
    if (events & kFrameFlagsCleared) digitalFlags_ = stickyFlags_ = 0;
  }
  if constexpr (!std::is_same_v<Parser, Code45FrameParser>) {
    // Set after decodeFrame, because storeScan clears digitalFlags_: bits that arrive with a
    // completed frame go into the next scan stored.
    if (events & kFrameDigitalBits) digitalFlags_ = parser.digitalBits();
  }
}

// Counts candidates per length until one is accepted or the round is given up. n is in bytes, two
// per word, and must be at least 2 because words - 1 indexes the histogram.
void StreamDecoder::code45Learn(uint32_t n, const uint16_t* frame) {
  const uint32_t words = n / 2;
  const uint32_t now = hooks_.tick ? hooks_.tick() : 0;
  if (candidates_ == 0) learnStartTick_ = now;
  ++candidates_;
  const uint32_t count = ++histogram_[words - 1];
  const bool restart = count >= kLockCount || candidates_ >= kMaxCandidates;
  // Only powers of two pass: 32 bytes are 16 words and can be accepted, while 24 bytes are 12
  // words and merely restart the round at their 16th occurrence.
  const bool accept = count >= kLockCount && candidates_ < kMaxCandidates &&
                      std::has_single_bit(words);
  if (accept) {
    // Average ticks per candidate: 16 candidates in 480 ticks give 30, so the period is portBaud /
    // 128; in 240 ticks they give 15, so it is 24. Without a tick hook the result is 0 and the
    // period 24.
    const uint32_t perCandidate = (now - learnStartTick_) / candidates_;
    code45_.setFrameLength(n);
    control_->scanChannels = static_cast<uint16_t>(words);
    prepareMethodChannels(words);  // the channels are known from now on
    control_->scanPeriod = perCandidate > 25 ? setup_.portBaud / 128 : 24;
  }
  if (restart) {
    histogram_.fill(0);
    candidates_ = 0;
    learnStartTick_ = 0;
  }
  // The candidate that settles the length is itself decoded as the first frame; the others are not
  // decoded.
  if (accept) {
    decodeFrame(frame, words);
  } else {
    code45_.setFrameLength(0);
  }
}

// Each pass consumes at least one byte: frameRest takes several at once or returns 0, and then
// parse takes one. Events are applied before the next byte, while the parser still holds the frame
// they refer to.
template <class Parser>
void StreamDecoder::feedFrames(Parser& parser, std::span<const uint8_t> bytes) {
  const ControlBlock& control = *control_;
  for (size_t i = 0; i < bytes.size();) {
    uint8_t e = kFrameNone;
    if (const size_t taken = parser.frameRest(bytes.subspan(i), control, &e)) {
      i += taken;
    } else {
      e = parser.parse(bytes[i++], control);
    }
    if (e) applyEvents(e, parser);
  }
}

// The control block and ring are kept for storeScan further down the call chain. With a null ring
// frames are still decoded, but no scan is stored.
void StreamDecoder::feed(ControlBlock& control, int16_t* ring, std::span<const uint8_t> bytes) {
  control_ = &control;
  ring_ = ring;
  switch (setup_.family.layout) {
    case StreamLayout::ModbusAscii:
      for (uint8_t b : bytes) modbusByte(b);
      return;
    case StreamLayout::Code4:
    case StreamLayout::Code5:
      return feedFrames(code45_, bytes);
    case StreamLayout::FFamily:
      return feedFrames(f_, bytes);
    case StreamLayout::Binary:
      return feedFrames(binary_, bytes);
  }
}

void StreamDecoder::finishRun(ControlBlock& control, int16_t* ring) {
  control_ = &control;
  ring_ = ring;
  switch (setup_.family.layout) {
    case StreamLayout::Binary:
      applyEvents(binary_.finishRun(control), binary_);
      break;
    case StreamLayout::FFamily:
      // Only completion matters here, and the word count is channels() rather than the parser's
      // own frameWords.
      if (f_.finishRun(control) & kFrameComplete) decodeFrame(f_.frame(), channels());
      break;
    default:
      break;
  }
}

void StreamDecoder::resetForRun(ControlBlock& control) {
  control_ = &control;
  uint32_t tableEntries = control.scanChannels;
  switch (setup_.family.layout) {
    case StreamLayout::Code4:
    case StreamLayout::Code5:
      code45_.setState(kState45Wait);
      decodingPaused_ = false;
      // Codes 4/5 use a fixed table size, since their scanChannels is only set once the frame
      // length is learned.
      tableEntries = 16;
      break;
    case StreamLayout::FFamily:
      // The last frame of the previous run waits for the next frame's first byte; it is whole,
      // so it is decoded before the parser starts over.
      finishRun(control, ring_);
      break;
    case StreamLayout::ModbusAscii:
      modbus_.reset();
      break;
    case StreamLayout::Binary:
      break;
  }
  binary_.clearFrame();
  code45_.clearFrame();
  f_.clearFrame();
  // Follows finishRun, so the new count does not apply to the old run's last frame. If that frame
  // leaves its averaging period incomplete, the resets below discard it.
  averagingCount_ = control.averageCount;
  PrepareScanTable(control, tableEntries);
  resetAccumulators(kMaxWordPositions);
  frameCount_ = 0;
}

void StreamDecoder::setParserState(int state) {
  switch (setup_.family.layout) {
    case StreamLayout::Code4:
    case StreamLayout::Code5:
      return code45_.setState(state);
    case StreamLayout::FFamily:
      return f_.setState(state);
    case StreamLayout::ModbusAscii:
      return;  // the Modbus parser keeps its own state (reset at command 25)
    case StreamLayout::Binary:
      return binary_.setState(state);
  }
}

int StreamDecoder::parserState() const {
  switch (setup_.family.layout) {
    case StreamLayout::Code4:
    case StreamLayout::Code5:
      return code45_.state();
    case StreamLayout::FFamily:
      return f_.state();
    case StreamLayout::ModbusAscii:
      return modbus_.state();
    case StreamLayout::Binary:
      return binary_.state();
  }
  return 0;
}

// Accumulators and frameCount_ must be cleared together: decodeFrame's direct path relies on plain
// sums being 0 whenever frameCount_ is 0. RMS windows are kept.
void StreamDecoder::clearAccumulation() {
  resetAccumulators(kMaxWordPositions);
  frameCount_ = 0;
  modbus_.clearAccumulation();
}

// Merges channel words, methods and calibration into one record per position. Positions beyond the
// supplied lists get word 0 and the sum method.
void StreamDecoder::preparePositions() {
  for (uint32_t p = 0; p < kMaxWordPositions; ++p) {
    PositionInfo& info = positions_[p];
    info.word = p < setup_.channelWords.size() ? setup_.channelWords[p] : 0;
    info.method = p < setup_.methods.size() ? setup_.methods[p] : uint8_t{kMethodSum};
    const bool bit12 = (info.word & 0x1000) != 0;
    if (setup_.family.t0or91x()) {
      // Here 0x1008 is digital and 0x1003 is not; in the branch below bit 12 alone decides for the
      // text family.
      info.digital = bit12 && (info.word & 0xFF) == 8;
    } else {
      info.digital = bit12 && setup_.family.text;
    }
    const auto cal = setup_.calibration.forChannel(setup_.family, info.word);
    info.hasCalibration = cal.has_value();
    info.calibration = cal.value_or(Calibration{});
    // The output rules of a sum other than the mean (scan_store.cpp, outputValue).
    const FamilyProfile& f = setup_.family;
    const bool digitalWord = bit12 && (info.word & 0xFF) == 8;
    // Other is the fallback that makes a plan containing the position unfit for building scans
    // straight from a frame, so outputValue computes it from the accumulator. These branches must
    // stay in step with outputValue, or the two paths would give different samples.
    info.output = OutputRule::Other;
    if (info.method == kMethodSum) {
      if (f.x91) {
        if (!digitalWord) info.output = cal ? OutputRule::X91Calibrated : OutputRule::Mean;
      } else if (!((f.text || f.t0) && digitalWord)) {
        if (f.t0 && cal) {
          info.output = OutputRule::T0Calibrated;
        } else if (!(f.text && bit12)) {
          info.output = OutputRule::Mean;
        }
      }
    }
  }
  // The cached plan was derived from the old output rules.
  plan_.valid = false;
  sumPositions_ = 0;
  // Length of the leading run of non-digital sums: sum, sum, maximum, sum gives 2. Frames no
  // longer than this are added in a plain loop without looking at the method.
  while (sumPositions_ < kMaxWordPositions && positions_[sumPositions_].method == kMethodSum &&
         !positions_[sumPositions_].digital) {
    ++sumPositions_;
  }
}

}  // namespace kx::stream
