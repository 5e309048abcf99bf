// The 'F' family's frame parser: the ends of a frame (a new scan, a cut, a word too many).
#include "stream/f_frame_parser.h"

namespace kx::stream {

uint8_t FFrameParser::cutInWord(uint8_t b, const ControlBlock& c) {
  state_ = kStateFWait;
  if (!(b & 2)) return gapFrame(c);
  // A new scan while a word is half received.
  uint8_t event = kFrameNone;
  if (received_ >= 2 || !AtVeryBeginning(c)) {
    event = gapFrame(c);
  } else {
    event = kFrameRestart;
  }
  return event | startFrame(b, unipolarScanPositions(c));
}

uint8_t FFrameParser::completeAndStart(uint8_t b, const ControlBlock& c) {
  uint8_t event = kFrameNone;
  if (!frameDone_) event = complete();
  return event | startFrame(b, unipolarScanPositions(c));
}

uint8_t FFrameParser::nextWord(uint8_t b, const ControlBlock& c) {
  if (received_ > kMaxBytes) {
    state_ = kStateFWait;
    return gapFrame(c);
  }
  const uint32_t index = received_ / 2;
  uint8_t event = kFrameNone;
  // A word beyond the frame: the whole frame is decoded once.
  if (index >= BinaryFrameParser::Channels(c) && !frameDone_) event = complete();
  startWord(b, index, unipolarScanPositions(c));
  return event;
}

uint8_t FFrameParser::finishRun(const ControlBlock& c) {
  const uint32_t n = BinaryFrameParser::Channels(c);
  uint8_t event = kFrameNone;
  if (state_ == kStateFFirst && !frameDone_ && n != 0 && received_ >= 2 * n) event = complete();
  state_ = kStateFWait;
  received_ = 0;
  return event;
}

}  // namespace kx::stream
