// Scan emission of the simulated instrument: rate, channels, frame faults and DSR drops.
#include "sim/instrument.h"

#include <algorithm>
#include <cmath>

#include "sim/stream_encoder.h"

namespace kx::sim {
namespace {

constexpr double kDefaultRate = 100.0;
// A rate set by a test or the program (a line left unpaced) stays within this, so that a
// pseudo-terminal is not flooded.
constexpr double kMaximumSetRate = 5000.0;
// The family's own rates: the fastest line (921600 baud, 28800 samples a second of the T0
// family) and the text family's throughput lie below this.
constexpr double kMaximumFamilyRate = 30000.0;
constexpr uint64_t kMaximumScansPerStep = 20000;
// Line time a stall of the simulator's thread may make up: the line would have carried those
// bytes meanwhile, into the host's queue. A longer stall is lost, as is line time while idle.
constexpr double kLineSliceMs = 500;
// The text family's throughput: samples a second over all channels (11000 with 11 channels).
constexpr double kTextSamplesPerSecond = 10000;
constexpr double kTextSamplesPerSecond11 = 11000;

}  // namespace

// Scans per second: set by the program or test, else as the family makes them: T0 divides its
// clock 14745600 by the "M" divisor and 91x its clock 14400 by its burst divisor (the divisor
// - 1 in "X", or per list entry in "M"), both for the whole scan list, so that a scan takes n
// samples of that rate; the text family makes 750000 / "sr" scans a second, held to its
// throughput of 10000 samples a second over all channels (11000 with 11) as the instrument holds
// a divisor below that to the smallest it can keep up with; 'F' sends baud / 24
// samples a second, or baud / (16 x d) with burst divisor d; the other binary families stream
// at the whole speed of their line (two ten-bit characters a sample). A family that was not
// yet told a divisor scans 100 times a second. A rate set from outside is never above 5000,
// so that a pseudo-terminal is not flooded; the family's own rate is what it makes, however
// fast its line.
double Instrument::scanRate() const {
  const double n = static_cast<double>(std::max<size_t>(1, scanChannels().size()));
  double rate = kDefaultRate;
  if (rateOverride_ > 0) return std::clamp(rateOverride_, 1.0, kMaximumSetRate);
  if (profile_.text) {
    if (divisor_ > 0) {
      const double limit = n == 11 ? kTextSamplesPerSecond11 : kTextSamplesPerSecond;
      rate = 750000.0 / std::max<double>(divisor_, std::ceil(750000.0 * n / limit));
    }
  } else if (profile_.series91x) {
    if (haveDivisor_ || haveX_) rate = 14400.0 / seriesBurstDivisor() / n;
  } else if (profile_.t0) {
    if (divisor_ > 0) rate = 14745600.0 / divisor_ / n;
  } else if (profile_.layout == StreamLayout::FFamily) {
    rate = (burstDivisor_ <= 1 ? baud_ / 24.0 : baud_ / (16.0 * burstDivisor_)) / n;
  } else if (!profile_.freeRunning) {
    rate = baud_ / 20.0 / n;
  }
  return std::clamp(rate, 1.0, kMaximumFamilyRate);
}

// "X" + (d - 1) with "M0000", or "M" + (d - 1) x list length (after "X00" or alone).
uint32_t Instrument::seriesBurstDivisor() const {
  if (haveX_ && extraDivisor_ > 0) return extraDivisor_ + 1;
  const uint32_t n = std::max<uint32_t>(1, static_cast<uint32_t>(scanChannels().size()));
  return divisor_ / n + 1;
}

std::vector<uint32_t> Instrument::scanChannels() const {
  std::vector<uint32_t> channels;
  if (profile_.layout == StreamLayout::FFamily && listTold_ && !fChannels_.empty()) return fChannels_;
  if (!scanList_.empty()) {
    for (uint16_t word : scanList_) channels.push_back(word & 0xFF);
    return channels;
  }
  for (uint32_t k = 0; k < 8; ++k)
    if (channelMask_ & (1u << k)) channels.push_back(k);
  if (!channels.empty()) return channels;
  for (int k = 0; k < std::max(1, defaultChannels_); ++k) channels.push_back(static_cast<uint32_t>(k));
  return channels;
}

std::vector<uint16_t> Instrument::scanWords(uint64_t n) const {
  std::vector<uint16_t> words;
  for (uint32_t channel : scanChannels())
    words.push_back(quantizeWord(profile_.layout, profile_.resolutionMask, waves_.value(channel, n)));
  // Remote inputs in use take the first word's data bits 3..2 where the resolution has them.
  if (remoteInputs_ && profile_.layout == StreamLayout::Binary && !words.empty()) {
    const auto carried = static_cast<uint16_t>((profile_.resolutionMask & 0x06) << 1);
    words[0] = static_cast<uint16_t>((words[0] & ~carried) | ((inputFlagBits(n) << 1) & carried));
  }
  return words;
}

uint8_t Instrument::inputFlagBits(uint64_t n) const {
  const bool event = std::find(eventScans_.begin(), eventScans_.end(), n) != eventScans_.end();
  return event ? eventFlagBits(profile_) : quietFlagBits(profile_);
}

void Instrument::encodeScanBytes(uint64_t n, std::vector<uint8_t>& out) const {
  // The words carry the inputs' state where they take the place of data (scanWords).
  encodeScan(profile_.layout, profile_.resolutionMask, inputFlagBits(n), scanWords(n), out);
}

void Instrument::emitScan(std::vector<uint8_t>& out) {
  std::vector<uint8_t> bytes;
  encodeScanBytes(scanIndex_, bytes);
  if (nonDataBits_ && profile_.layout == StreamLayout::Binary) fillNonDataBits(profile_.resolutionMask, bytes);
  if (const Fault* f = faults_.find(FaultKind::CutFrameMidWord); f && f->atFrame == scanIndex_)
    bytes.resize(std::min<size_t>(bytes.size(), 1));
  else if (const Fault* g = faults_.find(FaultKind::CutFrameBetweenWords); g && g->atFrame == scanIndex_)
    bytes.resize(std::min<size_t>(bytes.size(), 2));
  if (const Fault* g = faults_.find(FaultKind::StreamGarbage); g && g->atFrame == scanIndex_)
    out.insert(out.end(), g->bytes.begin(), g->bytes.end());
  out.insert(out.end(), bytes.begin(), bytes.end());
  ++scanIndex_;
}

void Instrument::emitPartialStream(size_t count, std::vector<uint8_t>& out) {
  std::vector<uint8_t> bytes;
  while (bytes.size() < count) encodeScanBytes(scanIndex_++, bytes);
  out.insert(out.end(), bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(count));
}

void Instrument::advance(uint32_t ms, std::vector<uint8_t>& out) {
  uint64_t end = nowMs_ + ms;
  while (nowMs_ < end) {
    uint64_t step = end - nowMs_;
    if (pauseUntilMs_ > nowMs_) {
      // DSR is down: nothing is sent until it returns.
      uint64_t wait = std::min(step, pauseUntilMs_ - nowMs_);
      nowMs_ += wait;
      if (nowMs_ >= pauseUntilMs_ && scanning_) dsr_ = true;
      continue;
    }
    nowMs_ += step;
    // The text family's USB link carries what it makes; the others are held to their line.
    const bool paced = linePaced_ && lineBytesPerMs_ > 0 && !profile_.text;
    const double lineBytes = static_cast<double>(step) * lineBytesPerMs_;
    if (!scanning_) {
      if (paced) lineBudget_ = std::min(lineBudget_ + lineBytes, kLineSliceMs * lineBytesPerMs_);
      continue;
    }
    scanClockMs_ += static_cast<double>(step);
    uint64_t due = static_cast<uint64_t>(scanClockMs_ * scanRate() / 1000.0);
    uint64_t emitted = 0;
    if (scanLimit_ != 0) due = std::min(due, scanLimit_);
    // The line carried the bytes of the scans that fell due during a stall of this thread, however
    // long it was: their line time is kept (else the instrument would fall behind its own clock
    // for good, and the store after it would run slower than its rate). Only unused line time
    // beyond the slice is lost.
    if (paced) {
      const double owed = static_cast<double>(due > scanIndex_ ? due - scanIndex_ : 0) * static_cast<double>(scanBytes_);
      lineBudget_ = std::min(lineBudget_ + lineBytes, kLineSliceMs * lineBytesPerMs_ + owed);
    }
    while (scanIndex_ < due && emitted < kMaximumScansPerStep && (!paced || lineBudget_ > 0)) {
      const Fault* drop = faults_.find(FaultKind::DsrDrop);
      const bool dropArmed = !dsrDropDone_ || dsrDropRevision_ != faults_.revision();
      if (drop && dropArmed && profile_.t0 && scanIndex_ == drop->atFrame) {
        dsrDropDone_ = true;
        dsrDropRevision_ = faults_.revision();
        dsr_ = false;
        pauseUntilMs_ = nowMs_ + drop->durationMs;
        scanClockMs_ = static_cast<double>(scanIndex_) * 1000.0 / scanRate();
        break;
      }
      const size_t before = out.size();
      emitScan(out);
      scanBytes_ = out.size() - before;
      if (paced) lineBudget_ -= static_cast<double>(scanBytes_);
      ++emitted;
    }
    if (emitted == kMaximumScansPerStep) scanClockMs_ = static_cast<double>(scanIndex_) * 1000.0 / scanRate();
  }
}

}  // namespace kx::sim
