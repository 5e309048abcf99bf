// Parser of the 'F' family: bit 0 = 0 marks the first byte of a word, bit 1 = 1 the first word
// of a scan. Word layout: 12 data bits in bits 15..4 (high byte bits 7..3 from the first byte,
// bits 2..0 from the second byte's bits 7..5, low byte bits 7..4 from its bits 4..1). Bit 15
// of word k is inverted when bit k of the word at control-block offset 182 is set (unipolar
// channels).
#include "stream/stream_decoder.h"

namespace kx::stream {
namespace {

constexpr uint32_t kMaxFBytes = 31;

}  // namespace

void StreamDecoder::fStartWord(uint8_t b, uint32_t index) {
  uint8_t high = b & 0xF8;
  const uint16_t inversion = unipolarScanPositions(*control_);
  if (index < 16 && (inversion >> index) & 1) high ^= 0x80;
  if (index < kMaxFrameWords) words_[index] = static_cast<uint16_t>(high << 8);
  ++received_;
  state_ = kStateFSecond;
}

void StreamDecoder::fStartFrame(uint8_t b) {
  received_ = 0;
  frameDecoded_ = false;
  framesSeen_ = true;
  digitalBits_ = (b & 4) == 0 ? 3 : 0;
  fStartWord(b, 0);
}

// A frame that lost bytes: never decoded; a gap while acquiring.
void StreamDecoder::fGapFrame() {
  if (Acquiring(*control_) && !frameDecoded_) dropFrameAsGap();
  frameDecoded_ = true;
}

void StreamDecoder::fByte(uint8_t b) {
  switch (state_) {
    case kStateFSecond:
      if (b & 1) {
        const uint32_t index = received_ / 2;
        if (index < kMaxFrameWords) {
          words_[index] |= static_cast<uint16_t>(((b & 0x1E) << 3) | ((b >> 5) << 8));
        }
        ++received_;
        digitalFlags_ = digitalBits_;
        state_ = kStateFFirst;
        return;
      }
      state_ = kStateFWait;
      if (b & 2) {
        if (received_ >= 2 || !AtVeryBeginning(*control_)) {
          fGapFrame();  // a new scan while a word is half received
        } else {
          clearAccumulation();
        }
        fStartFrame(b);
      } else {
        fGapFrame();
      }
      return;
    case kStateFFirst:
      if (b & 1) {
        state_ = kStateFWait;
        return;
      }
      if (b & 2) {
        if (!frameDecoded_) decodeFrame(channels());
        fStartFrame(b);
        return;
      }
      if (received_ > kMaxFBytes) {
        state_ = kStateFWait;
        fGapFrame();
        return;
      }
      {
        const uint32_t index = received_ / 2;
        if (index >= channels() && !frameDecoded_) {
          // A word beyond the frame: the whole frame is decoded once.
          decodeFrame(channels());
          frameDecoded_ = true;
        }
        fStartWord(b, index);
      }
      return;
    default:
      if ((b & 1) == 0 && (b & 2) != 0) fStartFrame(b);
      return;
  }
}

}  // namespace kx::stream
