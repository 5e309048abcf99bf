// The binary families' frame parser: set-up by family and the cut of a frame by the next one.
#include "stream/binary_frame_parser.h"

namespace kx::stream {

// Settles the family's choices once, so that parsing a byte needs only table lookups. Frame state
// is left alone; positions past the channel words use the family mask.
void BinaryFrameParser::configure(const FamilyProfile& f, std::span<const uint16_t> channelWords) {
  mask_ = f.mask;
  for (uint32_t p = 0; p < kMaxFrameWords; ++p) {
    const uint16_t w = p < channelWords.size() ? channelWords[p] : 0;
    // Tested before the wider text case, which would also match this word and keep bits 2 and 1.
    if (f.textT0or91x() && (w & 0x1000) && (w & 0xFF) == 8) {
      dataMask_[p] = 0xF8;
    } else if (f.text && (w & 0x1000)) {
      dataMask_[p] = 0xFE;
    } else {
      dataMask_[p] = f.mask;
    }
  }
  if (f.base && f.mask != 0x80) {
    if (f.keepPortState) {
      digitalRule_ = DigitalRule::Inverted2;
    } else if (f.t0or91x()) {
      digitalRule_ = DigitalRule::T0;
    } else {
      digitalRule_ = DigitalRule::Bit2Clear;
    }
  } else if (f.base || f.code3) {
    digitalRule_ = DigitalRule::Inverted2;
  } else {
    digitalRule_ = DigitalRule::Bit1Clear;
  }
  const uint16_t w0 = channelWords.empty() ? 0 : channelWords[0];
  // In text families a first word with 0x1000 set is enough to keep the flags; otherwise its low
  // byte must be 8.
  const bool specialWord = f.textT0or91x() && (w0 & 0x1000) && ((w0 & 0xFF) == 8 || f.text);
  clearsFlagsAtStart_ = f.startClearsFlags && !specialWord;
  digitalFlagsAlways_ = f.base && !f.x91 && !f.startClearsFlags;
}

// Under T0, bit 2 moves to bit 0 and bit 1 stays: 0x04 gives 1, 0x06 gives 3.
uint8_t BinaryFrameParser::digitalBitsOf(uint8_t a) const {
  switch (digitalRule_) {
    case DigitalRule::Inverted2:
      return ((a >> 1) & 3) ^ 3;
    case DigitalRule::T0:
      return ((a >> 2) & 1) | (a & 2);
    case DigitalRule::Bit2Clear:
      return (a & 4) == 0 ? 3 : 0;
    default:
      return (a & 2) == 0 ? 3 : 0;
  }
}

uint8_t BinaryFrameParser::cut(uint8_t b, bool halfWord, const ControlBlock& c) {
  uint8_t event = kFrameNone;
  if (halfWord) {
    // A lone first byte with nothing stored yet is replaced without counting a gap.
    if (received_ < 2 && AtVeryBeginning(c)) return kFrameRestart | startFrame(b);
    if (Acquiring(c)) event |= kFrameHalfWordGap;  // a second gap beside the frame's
  }
  const uint32_t n = Channels(c);
  if (n == 0) {
    state_ = kStateBinWait;
    return event;
  }
  // With 4 channels, 8 bytes complete the frame, 6 lose it, and 5 also report the half-word gap.
  if (received_ / 2 >= n) {
    // Must precede startFrame, which overwrites word 0 of the current frame.
    words_.complete();
    event |= kFrameComplete;
  } else if (Acquiring(c)) {
    event |= kFrameLost;
  }
  return event | startFrame(b);
}

}  // namespace kx::stream
