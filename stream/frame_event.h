// What one byte did to the frame a stream parser is cutting: the parsers are pure state machines
// over bytes and return these bits; the decoder turns them into accumulated frames, gaps and
// sample flags, in the order of the bits (a byte can end one frame and start the next).
#pragma once

#include <cstdint>

namespace kx::stream {

// Largest frame of the binary families: 4 groups of 8 channels, two bytes each.
inline constexpr uint32_t kMaxFrameWords = 32;
inline constexpr uint32_t kMaxFrameBytes = 2 * kMaxFrameWords;

// Event bits.
inline constexpr uint8_t kFrameNone = 0;
// A frame began with this byte.
inline constexpr uint8_t kFrameStarted = 1;
// At the very beginning: the accumulators are cleared, nothing kept.
inline constexpr uint8_t kFrameRestart = 2;
// A word broken off in its middle while acquiring: one gap more.
inline constexpr uint8_t kFrameHalfWordGap = 4;
// A frame that lost bytes while acquiring: a counted, flagged gap.
inline constexpr uint8_t kFrameLost = 8;
// The parser's frame() holds a frame of frameWords() words.
inline constexpr uint8_t kFrameComplete = 16;
// The pending sample flags are cleared (code '7').
inline constexpr uint8_t kFrameFlagsCleared = 32;
// The parser's digitalBits() become the sample flags.
inline constexpr uint8_t kFrameDigitalBits = 64;
// Codes 4/5: a frame length to learn (candidateBytes()).
inline constexpr uint8_t kFrameCandidate = 128;

// Two frame buffers: a byte that completes a frame may start the next one in the same call,
// so the completed frame stays readable while the next one is filled.
struct FrameWords {
  uint16_t words[2][kMaxFrameWords] = {};
  uint32_t filling = 0;
  uint16_t* current() { return words[filling]; }
  // The frame being filled becomes the completed one.
  void complete() { filling ^= 1; }
  const uint16_t* completed() const { return words[filling ^ 1]; }
};

}  // namespace kx::stream
