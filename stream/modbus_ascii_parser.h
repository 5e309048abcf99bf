// Stream parser of the Modbus ASCII module family (device code 'd'): a chain of modules at
// consecutive addresses, each streaming "read file record" replies (function 0x14):
//
//   ':' AA 14 NN  W0hi W0lo ... Wk-1hi Wk-1lo  SS  LL  CR LF      (bytes as two hex digits)
//   AA module address, NN byte count = 2 x the module's frame words, W the enabled channels
//   in bit order then the module's reference word, SS the module's sequence number (one more
//   than in its previous frame), LL the LRC: the bytes from AA to LL sum to 0 mod 256.
//   e.g. module 1 with one channel 0x1234 and reference 0x0100, sequence 7:
//   ":011404123401000799\r\n"  (01+14+04+12+34+01+00+07 = 0x67; LRC = 0x100 - 0x67 = 0x99)
//
// Parser states 48 (wait for ':') to 62; ':' restarts a frame anywhere. Each accepted frame is
// added to its module's accumulators; the caller stores a scan when the last streaming module's
// frame completes an averaging period. Pure code: no I/O, no control block.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

namespace kx::stream {

// The control-block areas a module uses (enable mask at 150 + m, type nibbles at 426 + 8m,
// kind byte at 682 + m) and the accumulators hold 32 modules.
inline constexpr uint32_t kModbusMaxModules = 32;
inline constexpr uint32_t kModbusFrameWords = 9;  // 8 channels and the reference word
inline constexpr uint32_t kModbusKind0FrameWords = 5;  // a module of kind 0: 4 channels
inline constexpr uint32_t kModbusAccumulators = kModbusMaxModules * kModbusFrameWords;
inline constexpr uint8_t kModbusStreamFunction = 0x14;

enum ModbusParserState : int {
  kStateModbusWait = 48,
  kStateModbusAddress = 49,
  kStateModbusFunction = 51,
  kStateModbusCount = 53,
  kStateModbusWordHigh = 55,
  kStateModbusWordLow = 57,
  kStateModbusSequence = 59,
  kStateModbusLrc = 61,
};

// Modules first .. first + count - 1.
struct ModbusModuleRange {
  uint32_t first = 1;
  uint32_t count = 0;
  bool contains(uint32_t address) const { return address >= first && address - first < count; }
};

// The range of the control block's moduleRange word (low byte + 1 = number of modules, high
// byte + 1 = first address); nothing when it holds more modules than the control block and the
// accumulators have room for, or addresses beyond two hex digits.
std::optional<ModbusModuleRange> ModbusRangeFrom(uint16_t moduleRange);

// What one byte did (bits).
enum ModbusEvent : uint8_t {
  kModbusNone = 0,
  kModbusFrameAccepted = 1,  // a frame passed its LRC and was accumulated
  kModbusError = 2,          // the frame was dropped; the accumulators were cleared
  kModbusSequenceSkip = 4,   // the sequence byte did not follow the module's previous one
};

class ModbusAsciiParser {
 public:
  // The range, and each module's kind byte (0: 4 channels and the reference, else 8 and the
  // reference); clears the plan.
  void configure(const ModbusModuleRange& range, const uint8_t* kindBytes);
  const ModbusModuleRange& range() const { return range_; }

  // Frame words of a module (its enabled channels + 1; 0 when it does not stream), as command
  // 25 configured it. Words beyond what the module holds are refused (0).
  void setFrameWords(uint32_t module, uint32_t words);
  uint32_t frameWords(uint32_t module) const {
    return module < kModbusMaxModules ? frameWords_[module] : 0;
  }
  // The first and last module with a nonzero frame word count, -1 when none.
  int firstStreamingModule() const;
  int lastStreamingModule() const;
  uint32_t streamingModules() const;

  // A new run: state 48, accumulators and frame count cleared.
  void reset();
  void clearAccumulation();
  int state() const { return state_; }

  uint8_t parse(uint8_t b);

  // The address of the module of the last accepted frame.
  uint32_t lastModule() const { return module_; }
  // Frames accumulated since the last scan (all modules).
  uint32_t frameCount() const { return frameCount_; }
  // Whether the last accepted frame completes an averaging period: it came from the last
  // streaming module and every streaming module sent `averaging` frames.
  bool scanDue(uint32_t averaging) const;

  // Output of the i-th enabled channel of a module with sensor type `type`: its average over the
  // module's own frames (a frame lost on the line leaves one module short while the others
  // complete the period), corrected by the module's averaged reference word and linearised
  // (ModbusLinearise).
  int32_t channelOutput(uint32_t module, uint32_t i, uint32_t type) const;

  // Last sample value of each output channel (out << 1).
  void rememberOutput(uint32_t channel, int16_t value) {
    if (channel < lastValues_.size()) lastValues_[channel] = value;
  }
  int16_t lastOutput(uint32_t channel) const {
    return channel < lastValues_.size() ? lastValues_[channel] : 0;
  }

 private:
  uint8_t frameByte(uint8_t value);
  uint8_t error();
  uint8_t accept();

  ModbusModuleRange range_;
  std::array<uint8_t, kModbusMaxModules> capacity_{};    // word positions of each module
  std::array<uint16_t, kModbusMaxModules> base_{};       // its first accumulator
  std::array<uint8_t, kModbusMaxModules> frameWords_{};
  std::array<uint8_t, kModbusMaxModules> sequence_{};
  std::array<int64_t, kModbusAccumulators> acc_{};
  std::array<uint32_t, kModbusMaxModules> moduleFrames_{};  // frames accumulated per module
  std::array<int16_t, kModbusMaxModules * 8> lastValues_{};
  uint32_t frameCount_ = 0;

  int state_ = kStateModbusWait;
  uint8_t high_ = 0;      // first digit of the byte being read
  uint8_t lrc_ = 0;       // running sum of the frame's bytes
  uint32_t module_ = 0;   // module index of the frame
  uint32_t bytesLeft_ = 0;
  uint32_t words_ = 0;
  uint16_t word_ = 0;
  std::array<uint16_t, kModbusFrameWords> frame_{};
};

}  // namespace kx::stream
