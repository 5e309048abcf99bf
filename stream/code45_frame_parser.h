// Frame parser of device codes 4 and 5: a scan starts with a byte whose bit 7 is set; the frame
// length is learned from the stream when the channel count is not known (the decoder learns it
// from the candidates this parser reports). Pure: bytes in, frame events out.
//
// Word k = bytes 2k, 2k+1:
//   code 5: (b0 & 0x7F) << 9 | (b1 & 0x7F) << 2
//   code 4: (b0 & 0x7F) << 9 | (b1 bit 6) << 8 | (b1 bits 5..2) << 4
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "stream/control_state.h"
#include "stream/frame_event.h"

namespace kx::stream {

enum Code45ParserState : int {
  kState45Wait = 12,
  kState45Frame = 14,
};

class Code45FrameParser {
 public:
  // Code 5 or code 4 word layout; a new attachment learns the frame length afresh.
  void configure(bool code5) {
    code5_ = code5;
    frameLength_ = 0;
    received_ = 0;
    state_ = kState45Wait;
  }
  int state() const { return state_; }
  void setState(int state) { state_ = state; }
  void clearFrame() { received_ = 0; }

  uint32_t frameLength() const { return frameLength_; }
  void setFrameLength(uint32_t bytes) { frameLength_ = bytes; }
  uint32_t frameWords(const ControlBlock&) const { return frameLength_ / 2; }
  const uint16_t* frame() const { return words_.completed(); }
  // The length of the last candidate frame (kFrameCandidate); its words are in frame().
  uint32_t candidateBytes() const { return candidate_; }

  // Bytes without bit 7 that continue the current frame of a known length, in one pass: the
  // same as parse() byte by byte. Returns the bytes taken (0: none, parse() goes on) and in
  // *event what they did (the frame complete, or nothing).
  size_t frameRest(std::span<const uint8_t> bytes, const ControlBlock&, uint8_t* event) {
    if (state_ != kState45Frame || frameLength_ == 0 || received_ >= frameLength_) return 0;
    const uint32_t length = frameLength_;
    uint32_t received = received_;
    uint8_t* frame = bytes_.data();
    size_t i = 0;
    while (i < bytes.size() && received < length && !(bytes[i] & 0x80)) {
      frame[received++] = bytes[i++];
    }
    received_ = received;
    *event = kFrameNone;
    if (received == length) {
      completeWords(length);
      state_ = kState45Wait;
      *event = kFrameComplete;
    }
    return i;
  }

  uint8_t parse(uint8_t b, const ControlBlock& c) {
    if (state_ != kState45Frame) {
      if (!(b & 0x80)) return kFrameNone;
      state_ = kState45Frame;
      bytes_[0] = b;
      received_ = 1;
      return kFrameStarted;
    }
    if (b & 0x80) return newScan(b, c);
    if (received_ < kMaxBytes) bytes_[received_++] = b;
    if (frameLength_ != 0 && received_ == frameLength_) {
      completeWords(frameLength_);
      state_ = kState45Wait;
      return kFrameComplete;
    }
    return kFrameNone;
  }

 private:
  static constexpr uint32_t kMaxBytes = 32;

  uint8_t newScan(uint8_t b, const ControlBlock& c);
  void completeWords(uint32_t bytes);

  bool code5_ = false;
  int state_ = kState45Wait;
  uint32_t received_ = 0;
  uint32_t frameLength_ = 0;  // learned length in bytes
  uint32_t candidate_ = 0;
  std::array<uint8_t, kMaxFrameBytes> bytes_{};
  FrameWords words_;
};

}  // namespace kx::stream
