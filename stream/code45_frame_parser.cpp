// Codes 4/5: a new scan's first byte ends the current frame; the frame's bytes become words.
#include "stream/code45_frame_parser.h"

namespace kx::stream {

void Code45FrameParser::completeWords(uint32_t bytes) {
  uint16_t* words = words_.current();
  const uint8_t* frame = bytes_.data();
  const bool code5 = code5_;
  for (uint32_t k = 0; k < bytes / 2 && k < kMaxFrameWords; ++k) {
    const uint8_t b0 = frame[2 * k];
    const uint8_t b1 = frame[2 * k + 1];
    uint16_t w = static_cast<uint16_t>((b0 & 0x7F) << 9);
    if (code5) {
      w |= static_cast<uint16_t>((b1 & 0x7F) << 2);
    } else {
      w |= static_cast<uint16_t>(((b1 >> 6) & 1) << 8);
      w |= static_cast<uint16_t>(((b1 >> 2) & 0xF) << 4);
    }
    words[k] = w;
  }
  words_.complete();
}

uint8_t Code45FrameParser::newScan(uint8_t b, const ControlBlock& c) {
  const uint32_t n = received_;
  uint8_t event = kFrameStarted;
  if (n <= 1 && AtVeryBeginning(c)) {
    // nothing to keep: the frame restarts with this byte
  } else if (n % 2 == 0 && n > frameLength_ && c.scanChannels == 0) {
    candidate_ = n;
    completeWords(n);
    event |= kFrameCandidate;
  } else {
    // With a known channel count a longer frame sets the frame length (the first frame after
    // an attachment); like a short one it is a gap while acquiring and dropped otherwise.
    if (n > frameLength_ && c.scanChannels != 0) frameLength_ = n;
    // A short frame lost bytes: it is dropped, never decoded.
    if (Acquiring(c) && n > 0) {
      event |= kFrameLost;
      if (n == frameLength_) {
        completeWords(frameLength_);
        event |= kFrameComplete;
      }
    }
  }
  bytes_[0] = b;
  received_ = 1;
  return event;
}

}  // namespace kx::stream
