// Frame parser of the binary families: a word is an A byte then a B byte; bit 0 of a byte is 0
// only in the first byte of a scan. Pure: bytes in, frame events out (frame_event.h); of the
// running acquisition it reads the channel count, whether it is acquiring, whether nothing was
// stored yet and the storage flags.
//
// Word layout: bits 15..9 = B bits 7..1 (bit 15 inverted), bit 8 = A bit 7, bits 7..2 =
// A bits 6..1 masked by the resolution mask, bits 1..0 = 0.
// Example (mask 0xF0): A = 0x7E, B = 0x81 -> (0x7E & 0xF0) << 1 = 0x00E0, high byte 0.
//
// A frame is complete when the next frame's first byte arrives. A frame cut short by it is lost
// while acquiring (one gap, two when the cut fell in the middle of a word); a frame with more
// words than the scan lost its start and is dropped with the byte.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "stream/control_state.h"
#include "stream/family_profile.h"
#include "stream/frame_event.h"

namespace kx::stream {

// Parser states.
enum BinaryParserState : int {
  kStateBinWait = 40,
  kStateBinHigh = 42,
  kStateBinLow = 44,
};

class BinaryFrameParser {
 public:
  // The family and the scan-list words (a digital channel keeps more data bits).
  void configure(const FamilyProfile& family, std::span<const uint16_t> channelWords);

  // An attachment: wait for a frame's first byte.
  void reset() {
    state_ = kStateBinWait;
    received_ = 0;
  }
  int state() const { return state_; }
  void setState(int state) { state_ = state; }
  void clearFrame() { received_ = 0; }
  const uint16_t* frame() const { return words_.completed(); }
  uint32_t frameWords(const ControlBlock& c) const { return Channels(c); }
  uint8_t digitalBits() const { return digitalBits_; }

  uint8_t parse(uint8_t b, const ControlBlock& c) {
    switch (state_) {
      case kStateBinHigh:
        return (b & 1) ? highByte(b, c) : cut(b, true, c);
      case kStateBinLow:
        return (b & 1) ? nextWord(b, c) : cut(b, false, c);
      default:
        return ((b & 1) == 0 && Channels(c) != 0) ? startFrame(b) : kFrameNone;
    }
  }

  // What parse() would do byte by byte, in one pass, when `bytes` starts with either the rest
  // of a frame whose first byte was just taken, or (after a frame's last word) the next frame
  // whole, and all its bytes after the first have bit 0 set. Returns the bytes taken (0: none,
  // parse() goes on) and in *event what they did.
  size_t frameRest(std::span<const uint8_t> bytes, const ControlBlock& c, uint8_t* event) {
    const uint32_t n = Channels(c);
    if (n == 0) return 0;
    const size_t whole = 2 * size_t{n};
    if (state_ == kStateBinLow && received_ == whole) {
      if (bytes.size() < whole || (bytes[0] & 1) || !restFits(bytes.subspan(1), n)) return 0;
      words_.complete();
      const uint8_t e = kFrameComplete | startFrame(bytes[0]);
      *event = e | fillRest(bytes.subspan(1), n, c);
      return whole;
    }
    if (state_ != kStateBinHigh || received_ != 1 || bytes.size() < whole - 1 ||
        !restFits(bytes, n)) {
      return 0;
    }
    *event = fillRest(bytes, n, c);
    return whole - 1;
  }

  // The end of a run (the instrument was stopped and what it sent is parsed): a frame that
  // holds all its words is complete without the next frame's first byte, and the parser waits
  // for a first byte. A frame cut short stays, to be cut by the next run's first byte.
  uint8_t finishRun(const ControlBlock& c) {
    const uint32_t n = Channels(c);
    if (state_ != kStateBinLow || n == 0 || received_ != 2 * n) return kFrameNone;
    words_.complete();
    reset();
    return kFrameComplete;
  }

  // Frame words: the scan's channel count; a count beyond the largest frame starts no frame.
  static uint32_t Channels(const ControlBlock& c) {
    const uint32_t n = c.scanChannels;
    return n <= kMaxFrameWords ? n : 0;
  }

 private:
  uint8_t startFrame(uint8_t a) {
    state_ = kStateBinHigh;
    received_ = 1;
    digitalBits_ = digitalBitsOf(a);
    words_.current()[0] = static_cast<uint16_t>((a & dataMask_[0]) << 1);
    return clearsFlagsAtStart_ ? kFrameStarted | kFrameFlagsCleared : kFrameStarted;
  }

  // Whether the 2n - 1 bytes after a frame's first byte all have bit 0 set.
  static bool restFits(std::span<const uint8_t> rest, uint32_t n) {
    uint8_t all = 1;
    for (size_t i = 0; i + 1 < 2 * size_t{n}; ++i) all &= rest[i];
    return all != 0;
  }
  // Fills the frame from the rest restFits accepted, its first byte taken; the digital bits'
  // event or nothing.
  uint8_t fillRest(std::span<const uint8_t> rest, uint32_t n, const ControlBlock& c) {
    uint16_t* words = words_.current();
    words[0] |= static_cast<uint16_t>(((rest[0] ^ 0x81) & 0xFE) << 8);
    for (uint32_t k = 1; k < n; ++k) {
      const uint8_t a = rest[2 * k - 1];
      const uint8_t b = rest[2 * k];
      words[k] = static_cast<uint16_t>(((a & dataMask_[k]) << 1) | (((b ^ 0x81) & 0xFE) << 8));
    }
    received_ = 2 * n;
    state_ = kStateBinLow;
    return (digitalFlagsAlways_ || (c.storageFlags & 0x30)) ? kFrameDigitalBits : kFrameNone;
  }

  uint8_t highByte(uint8_t b, const ControlBlock& c) {
    words_.current()[received_ / 2] |= static_cast<uint16_t>(((b ^ 0x81) & 0xFE) << 8);
    ++received_;
    state_ = kStateBinLow;
    return (digitalFlagsAlways_ || (c.storageFlags & 0x30)) ? kFrameDigitalBits : kFrameNone;
  }

  uint8_t nextWord(uint8_t a, const ControlBlock& c) {
    const uint32_t n = Channels(c);
    const uint32_t index = received_ / 2;
    if (index >= n) {
      // More words than the scan has: its start was lost, so which words belong to it is not
      // known. The byte and the frame are dropped as a gap.
      state_ = kStateBinWait;
      return (Acquiring(c) && n != 0) ? kFrameLost : kFrameNone;
    }
    words_.current()[index] = static_cast<uint16_t>((a & dataMask_[index]) << 1);
    ++received_;
    state_ = kStateBinHigh;
    return kFrameNone;
  }

  uint8_t cut(uint8_t b, bool halfWord, const ControlBlock& c);
  uint8_t digitalBitsOf(uint8_t a) const;

  std::array<uint8_t, kMaxFrameWords> dataMask_{};  // A-byte data bits per word position
  uint8_t mask_ = 0x80;
  enum class DigitalRule : uint8_t { Inverted2, T0, Bit2Clear, Bit1Clear } digitalRule_{};
  bool clearsFlagsAtStart_ = false;  // code '7' unless word 0 is a digital channel
  bool digitalFlagsAlways_ = false;  // base families other than 91x and code '7'
  int state_ = kStateBinWait;
  uint32_t received_ = 0;  // bytes of the current frame
  uint8_t digitalBits_ = 0;
  FrameWords words_;
};

}  // namespace kx::stream
