// Frame parser of the 'F' family: bit 0 = 0 marks the first byte of a word, bit 1 = 1 the first
// word of a scan. Pure: bytes in, frame events out.
//
// Word layout: 12 data bits in bits 15..4 (high byte bits 7..3 from the first byte, bits 2..0
// from the second byte's bits 7..5, low byte bits 7..4 from its bits 4..1). Bit 15 of word k is
// inverted when bit k of the word at control-block offset 182 is set (unipolar channels).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "stream/binary_frame_parser.h"
#include "stream/control_state.h"
#include "stream/frame_event.h"

namespace kx::stream {

enum FParserState : int {
  kStateFWait = 26,
  kStateFSecond = 28,
  kStateFFirst = 30,
};

class FFrameParser {
 public:
  void configure() {
    state_ = kStateFWait;
    received_ = 0;
  }
  int state() const { return state_; }
  void setState(int state) { state_ = state; }
  void clearFrame() { received_ = 0; }
  const uint16_t* frame() const { return words_.completed(); }
  uint32_t frameWords(const ControlBlock& c) const { return BinaryFrameParser::Channels(c); }
  uint8_t digitalBits() const { return digitalBits_; }

  // What parse() would do byte by byte, in one pass, when `bytes` starts with either the rest
  // of a frame whose first byte was just taken, or (after a frame's last word) the next frame
  // whole, and all its words are there in order (first bytes with bits 0 and 1 clear, the
  // frame's first byte with bit 1 set, second bytes with bit 0 set). Returns the bytes taken
  // (0: none, parse() goes on) and in *event what they did.
  size_t frameRest(std::span<const uint8_t> bytes, const ControlBlock& c, uint8_t* event) {
    const uint32_t n = BinaryFrameParser::Channels(c);
    if (n == 0 || n > 16) return 0;
    const size_t whole = 2 * size_t{n};
    if (state_ == kStateFFirst && received_ == whole) {
      if (bytes.size() < whole || (bytes[0] & 3) != 2 || !restFits(bytes.subspan(1), n)) {
        return 0;
      }
      const uint16_t inversion = unipolarScanPositions(c);
      uint8_t e = frameDone_ ? kFrameNone : complete();
      e |= startFrame(bytes[0], inversion);
      fillRest(bytes.subspan(1), n, inversion);
      *event = e | kFrameDigitalBits;
      return whole;
    }
    if (state_ != kStateFSecond || received_ != 1 || bytes.size() < whole - 1 ||
        !restFits(bytes, n)) {
      return 0;
    }
    fillRest(bytes, n, unipolarScanPositions(c));
    *event = kFrameDigitalBits;
    return whole - 1;
  }

  uint8_t parse(uint8_t b, const ControlBlock& c) {
    switch (state_) {
      case kStateFSecond:
        if (b & 1) {
          const uint32_t index = received_ / 2;
          if (index < kMaxFrameWords) {
            words_.current()[index] |= SecondByteBits(b);
          }
          ++received_;
          state_ = kStateFFirst;
          return kFrameDigitalBits;
        }
        return cutInWord(b, c);
      case kStateFFirst:
        if (b & 1) {
          state_ = kStateFWait;
          return kFrameNone;
        }
        return (b & 2) ? completeAndStart(b, c) : nextWord(b, c);
      default:
        return ((b & 1) == 0 && (b & 2) != 0) ? startFrame(b, unipolarScanPositions(c))
                                              : kFrameNone;
    }
  }

  // A new run: the previous run's last frame, when it is whole, is complete (kFrameComplete).
  uint8_t finishRun(const ControlBlock& c);

 private:
  static constexpr uint32_t kMaxBytes = 31;

  // Whether the 2n - 1 bytes after a frame's first byte are the rest of a whole frame.
  static bool restFits(std::span<const uint8_t> rest, uint32_t n) {
    uint8_t seconds = rest[0];
    uint8_t firsts = 0;
    for (size_t k = 1; k < n; ++k) {
      firsts |= rest[2 * k - 1];
      seconds &= rest[2 * k];
    }
    return (seconds & 1) && !(firsts & 3);
  }
  // Fills the frame from the rest restFits accepted, its first byte taken.
  void fillRest(std::span<const uint8_t> rest, uint32_t n, uint16_t inversion) {
    uint16_t* words = words_.current();
    words[0] |= SecondByteBits(rest[0]);
    for (uint32_t k = 1; k < n; ++k) {
      const auto high = static_cast<uint16_t>(((rest[2 * k - 1] & 0xF8) << 8) ^
                                              (((inversion >> k) & 1) << 15));
      words[k] = static_cast<uint16_t>(high | SecondByteBits(rest[2 * k]));
    }
    received_ = 2 * n;
    state_ = kStateFFirst;
  }

  // A word's bits from its second byte: low byte bits 7..4, high byte bits 2..0.
  static uint16_t SecondByteBits(uint8_t b) { return kSecondByteBits[b]; }
  static constexpr std::array<uint16_t, 256> kSecondByteBits = [] {
    std::array<uint16_t, 256> bits{};
    for (uint32_t b = 0; b < 256; ++b) {
      bits[b] = static_cast<uint16_t>(((b & 0x1E) << 3) | ((b >> 5) << 8));
    }
    return bits;
  }();

  // `inversion`: the unipolar scan positions (bit k inverts bit 15 of word k).
  uint8_t startFrame(uint8_t b, uint16_t inversion) {
    received_ = 0;
    frameDone_ = false;
    digitalBits_ = (b & 4) == 0 ? 3 : 0;
    startWord(b, 0, inversion);
    return kFrameStarted;
  }
  void startWord(uint8_t b, uint32_t index, uint16_t inversion) {
    uint8_t high = b & 0xF8;
    if (index < 16 && (inversion >> index) & 1) high ^= 0x80;
    if (index < kMaxFrameWords) words_.current()[index] = static_cast<uint16_t>(high << 8);
    ++received_;
    state_ = kStateFSecond;
  }
  // A frame that lost bytes: never decoded; a gap while acquiring.
  uint8_t gapFrame(const ControlBlock& c) {
    const bool lost = Acquiring(c) && !frameDone_;
    frameDone_ = true;
    return lost ? kFrameLost : kFrameNone;
  }
  uint8_t complete() {
    frameDone_ = true;
    words_.complete();
    return kFrameComplete;
  }
  uint8_t cutInWord(uint8_t b, const ControlBlock& c);
  uint8_t completeAndStart(uint8_t b, const ControlBlock& c);
  uint8_t nextWord(uint8_t b, const ControlBlock& c);

  int state_ = kStateFWait;
  uint32_t received_ = 0;
  uint8_t digitalBits_ = 0;
  bool frameDone_ = false;  // decoded or dropped: the frame is not decoded again
  FrameWords words_;
};

}  // namespace kx::stream
