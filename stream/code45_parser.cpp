// Parser of device codes 4 and 5: a scan starts with a byte whose bit 7 is set; the frame
// length is learned from the stream when the channel count is not known.
//
// Word k = bytes 2k, 2k+1:
//   code 5: (b0 & 0x7F) << 9 | (b1 & 0x7F) << 2
//   code 4: (b0 & 0x7F) << 9 | (b1 bit 6) << 8 | (b1 bits 5..2) << 4
#include <bit>

#include "stream/stream_decoder.h"

namespace kx::stream {
namespace {

constexpr uint32_t kMaxCode45Bytes = 32;
constexpr uint32_t kLockCount = 16;
constexpr uint32_t kMaxCandidates = 32;

}  // namespace

void StreamDecoder::code45Byte(uint8_t b) {
  if (state_ != kState45Frame) {
    if (b & 0x80) {
      state_ = kState45Frame;
      bytes_[0] = b;
      received_ = 1;
      framesSeen_ = true;
    }
    return;
  }
  if (b & 0x80) {
    code45NewScan(b);
    return;
  }
  if (received_ < kMaxCode45Bytes) bytes_[received_++] = b;
  if (frameLength_ != 0 && received_ == frameLength_) {
    code45Decode();
    state_ = kState45Wait;
  }
}

void StreamDecoder::code45NewScan(uint8_t b) {
  const uint32_t n = received_;
  if (n <= 1 && AtVeryBeginning(*control_)) {
    // nothing to keep: the frame restarts with this byte
  } else if (n % 2 == 0 && n > frameLength_ && control_->scanChannels == 0) {
    code45Learn(n);
  } else {
    // With a known channel count a longer frame sets the frame length (the first frame after
    // an attachment); like a short one it is a gap while acquiring and dropped otherwise.
    if (n > frameLength_ && control_->scanChannels != 0) frameLength_ = n;
    // A short frame lost bytes: it is dropped, never decoded.
    if (Acquiring(*control_) && n > 0) {
      dropFrameAsGap();
      if (n == frameLength_) code45Decode();
    }
  }
  bytes_[0] = b;
  received_ = 1;
  framesSeen_ = true;
}

void StreamDecoder::code45Learn(uint32_t n) {
  const uint32_t words = n / 2;
  const uint32_t now = hooks_.tick ? hooks_.tick() : 0;
  if (candidates_ == 0) learnStartTick_ = now;
  ++candidates_;
  const uint32_t count = ++histogram_[words - 1];
  const bool restart = count >= kLockCount || candidates_ >= kMaxCandidates;
  const bool accept = count >= kLockCount && candidates_ < kMaxCandidates &&
                      std::has_single_bit(words);
  if (accept) {
    const uint32_t perCandidate = (now - learnStartTick_) / candidates_;
    frameLength_ = n;
    control_->scanChannels = static_cast<uint16_t>(words);
    prepareMethodChannels(words);  // the channels are known from now on
    control_->scanPeriod = perCandidate > 25 ? setup_.portBaud / 128 : 24;
  }
  if (restart) {
    histogram_.fill(0);
    candidates_ = 0;
    learnStartTick_ = 0;
  }
  if (accept) {
    code45Decode();
  } else {
    frameLength_ = 0;
  }
}

void StreamDecoder::code45Decode() {
  const uint32_t words = frameLength_ / 2;
  const bool code5 = setup_.family.code == 5;
  for (uint32_t k = 0; k < words && k < kMaxFrameWords; ++k) {
    const uint8_t b0 = bytes_[2 * k];
    const uint8_t b1 = bytes_[2 * k + 1];
    uint16_t w = static_cast<uint16_t>((b0 & 0x7F) << 9);
    if (code5) {
      w |= static_cast<uint16_t>((b1 & 0x7F) << 2);
    } else {
      w |= static_cast<uint16_t>(((b1 >> 6) & 1) << 8);
      w |= static_cast<uint16_t>(((b1 >> 2) & 0xF) << 4);
    }
    words_[k] = w;
  }
  if (!decodingPaused_) decodeFrame(words);
}

}  // namespace kx::stream
