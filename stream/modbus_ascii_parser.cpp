// The Modbus ASCII stream parser: hex digits into frame bytes, the frame's checks (module
// range, function, byte count, sequence, LRC) and the accumulation per module.
#include "stream/modbus_ascii_parser.h"

#include <algorithm>

#include "stream/modbus_tables.h"

namespace kx::stream {
namespace {

int HexDigit(uint8_t b) {
  if (b >= '0' && b <= '9') return b - '0';
  if (b >= 'A' && b <= 'F') return b - 'A' + 10;
  return -1;
}

}  // namespace

std::optional<ModbusModuleRange> ModbusRangeFrom(uint16_t moduleRange) {
  ModbusModuleRange range;
  range.count = (moduleRange & 0xFF) + 1u;
  range.first = (moduleRange >> 8) + 1u;
  if (range.count > kModbusMaxModules) return std::nullopt;
  // The last address has to fit one byte: 0xDF1F (first 224, count 32) ends at 255 and passes,
  // while 0xE01F ends at 256 and is refused.
  if (range.first + range.count - 1 > 0xFF) return std::nullopt;
  return range;
}

// Lays the modules' accumulators back to back, 5 or 9 words each, so they fit the 288 entries of
// acc_. It also zeroes the frame word counts, so setFrameWords() has to be called after it.
void ModbusAsciiParser::configure(const ModbusModuleRange& range, const uint8_t* kindBytes) {
  range_ = range;
  range_.count = std::min<uint32_t>(range_.count, kModbusMaxModules);
  uint32_t base = 0;
  for (uint32_t m = 0; m < kModbusMaxModules; ++m) {
    const bool kind0 = kindBytes != nullptr && kindBytes[m] == 0;
    capacity_[m] = static_cast<uint8_t>(kind0 ? kModbusKind0FrameWords : kModbusFrameWords);
    base_[m] = static_cast<uint16_t>(base);
    base += capacity_[m];
  }
  frameWords_.fill(0);
  sequence_.fill(0);
  lastValues_.fill(0);
  reset();
}

// Holding the count to the module's capacity keeps frameByte() inside frame_ and accept() inside
// the module's own accumulators. Before configure() the capacity is 0, so a count is stored as 0.
void ModbusAsciiParser::setFrameWords(uint32_t module, uint32_t words) {
  if (module >= kModbusMaxModules) return;
  frameWords_[module] = static_cast<uint8_t>(words <= capacity_[module] ? words : 0);
}

int ModbusAsciiParser::firstStreamingModule() const {
  for (uint32_t m = 0; m < range_.count; ++m) {
    if (frameWords_[m] != 0) return static_cast<int>(m);
  }
  return -1;
}

int ModbusAsciiParser::lastStreamingModule() const {
  for (uint32_t m = range_.count; m-- > 0;) {
    if (frameWords_[m] != 0) return static_cast<int>(m);
  }
  return -1;
}

uint32_t ModbusAsciiParser::streamingModules() const {
  return static_cast<uint32_t>(std::count_if(frameWords_.begin(), frameWords_.begin() + range_.count,
                                             [](uint8_t w) { return w != 0; }));
}

// Sequence numbers and frame word counts survive, so the first frame after a reset is still
// compared with the module's previous number.
void ModbusAsciiParser::reset() {
  state_ = kStateModbusWait;
  clearAccumulation();
}

void ModbusAsciiParser::clearAccumulation() {
  acc_.fill(0);
  moduleFrames_.fill(0);
  frameCount_ = 0;
}

// One bad frame discards the sums of all modules, not just its own, so the averaging period starts
// over.
uint8_t ModbusAsciiParser::error() {
  state_ = kStateModbusWait;
  clearAccumulation();
  return kModbusError;
}

uint8_t ModbusAsciiParser::parse(uint8_t b) {
  // A colon in mid-frame abandons that frame without an error event, and the sums of earlier
  // accepted frames stay.
  if (b == ':') {
    state_ = kStateModbusAddress;
    lrc_ = 0;
    return kModbusNone;
  }
  if (state_ == kStateModbusWait) return kModbusNone;
  const int digit = HexDigit(b);
  if (digit < 0) return error();
  // Odd states wait for a first digit, the even state after each for the second: in state 57 '3'
  // leads to 58, then '4' hands 0x34 to frameByte().
  if ((state_ & 1) != 0) {  // first digit of a byte
    high_ = static_cast<uint8_t>(digit);
    ++state_;
    return kModbusNone;
  }
  return frameByte(static_cast<uint8_t>(high_ << 4 | digit));
}

uint8_t ModbusAsciiParser::frameByte(uint8_t value) {
  lrc_ = static_cast<uint8_t>(lrc_ + value);
  switch (state_) {
    case kStateModbusAddress + 1:
      // The address picks the module's arrays: a frame of a module outside the range is
      // dropped before anything is indexed.
      if (!range_.contains(value)) return error();
      module_ = value - range_.first;
      state_ = kStateModbusFunction;
      return kModbusNone;
    case kStateModbusFunction + 1:
      if (value != kModbusStreamFunction) return error();
      state_ = kStateModbusCount;
      return kModbusNone;
    case kStateModbusCount + 1:
      // Equality bounds words_ by the configured count and makes bytesLeft_ even, so stepping down
      // by 2 ends exactly at 0.
      if (value != 2u * frameWords_[module_]) return error();
      bytesLeft_ = value;
      words_ = 0;
      state_ = bytesLeft_ > 0 ? kStateModbusWordHigh : kStateModbusSequence;
      return kModbusNone;
    case kStateModbusWordHigh + 1:
      word_ = static_cast<uint16_t>(value << 8);
      state_ = kStateModbusWordLow;
      return kModbusNone;
    case kStateModbusWordLow + 1:
      frame_[words_++] = static_cast<uint16_t>(word_ | value);
      bytesLeft_ -= 2;
      state_ = bytesLeft_ > 0 ? kStateModbusWordHigh : kStateModbusSequence;
      return kModbusNone;
    case kStateModbusSequence + 1: {
      // The cast lets 0 follow 255. A mismatch is only reported and the frame goes on to its LRC;
      // storing the new number keeps one lost frame from raising a skip on every later one.
      const bool follows = value == static_cast<uint8_t>(sequence_[module_] + 1);
      sequence_[module_] = value;
      state_ = kStateModbusLrc;
      return follows ? kModbusNone : kModbusSequenceSkip;
    }
    case kStateModbusLrc + 1:
      state_ = kStateModbusWait;
      if (lrc_ != 0) return error();
      return accept();
    default:
      return error();
  }
}

uint8_t ModbusAsciiParser::accept() {
  const uint32_t base = base_[module_];
  for (uint32_t i = 0; i < words_; ++i) acc_[base + i] += frame_[i];
  ++moduleFrames_[module_];
  ++frameCount_;
  return kModbusFrameAccepted;
}

bool ModbusAsciiParser::scanDue(uint32_t averaging) const {
  const int last = lastStreamingModule();
  if (last < 0 || module_ != static_cast<uint32_t>(last)) return false;
  // With 3 streaming modules and averaging 2, six frames are due. If one is lost, the last
  // module's second frame finds only 5 and its third finds 8, hence >= and not ==.
  return frameCount_ >= streamingModules() * averaging;
}

int32_t ModbusAsciiParser::channelOutput(uint32_t module, uint32_t i, uint32_t type) const {
  const uint32_t words = frameWords(module);
  // The last word is the reference, so i must stay below it; i counts enabled channels, not
  // channel numbers.
  if (words == 0 || i + 1 >= words) return 0;
  const int64_t frames = std::max<uint32_t>(moduleFrames_[module], 1);
  const uint32_t base = base_[module];
  const int64_t reference = acc_[base + words - 1] / frames;
  return ModbusLinearise(acc_[base + i] / frames, reference, type);
}

}  // namespace kx::stream
