// Parser of the binary families: a word is an A byte then a B byte; bit 0 of a byte is 0 only
// in the first byte of a scan.
//
// Word layout: bits 15..9 = B bits 7..1 (bit 15 inverted), bit 8 = A bit 7, bits 7..2 =
// A bits 6..1 masked by the resolution mask, bits 1..0 = 0.
// Example (mask 0xF0): A = 0x7E, B = 0x81 -> (0x7E & 0xF0) << 1 = 0x00E0, high byte 0.
#include "stream/stream_decoder.h"

namespace kx::stream {

void StreamDecoder::binaryByte(uint8_t b) {
  switch (state_) {
    case kStateBinHigh:
      if (b & 1) {
        binaryHighByte(b);
      } else {
        binaryCut(b, true);
      }
      return;
    case kStateBinLow:
      if (b & 1) {
        binaryNextWord(b);
      } else {
        binaryCut(b, false);
      }
      return;
    default:
      if ((b & 1) == 0 && channels() != 0) binaryStartFrame(b);
      return;
  }
}

uint8_t StreamDecoder::binaryDigitalBits(uint8_t a) const {
  const FamilyProfile& f = setup_.family;
  if (f.base && f.mask != 0x80) {
    if (f.code == '-' || f.code == '1' || f.code == '7') return ((a >> 1) & 3) ^ 3;
    if (f.t0or91x()) return ((a >> 2) & 1) | (a & 2);
    return (a & 4) == 0 ? 3 : 0;
  }
  if (f.base || f.code == '3') return ((a >> 1) & 3) ^ 3;
  return (a & 2) == 0 ? 3 : 0;
}

uint16_t StreamDecoder::binaryDataBits(uint8_t a, uint32_t p) const {
  const FamilyProfile& f = setup_.family;
  const uint16_t w = channelWord(p);
  if (f.textT0or91x() && (w & 0x1000) && (w & 0xFF) == 8) return a & 0xF8;
  if (f.text && (w & 0x1000)) return a & 0xFE;
  return a & f.mask;
}

void StreamDecoder::binaryStartFrame(uint8_t a) {
  state_ = kStateBinHigh;
  received_ = 1;
  framesSeen_ = true;
  digitalBits_ = binaryDigitalBits(a);
  const uint16_t data = binaryDataBits(a, 0);
  const uint16_t w0 = channelWord(0);
  const bool specialWord = setup_.family.textT0or91x() && (w0 & 0x1000) &&
                           ((w0 & 0xFF) == 8 || setup_.family.text);
  if (setup_.family.code == '7' && !specialWord) digitalFlags_ = stickyFlags_ = 0;
  words_[0] = static_cast<uint16_t>(data << 1);
}

void StreamDecoder::binaryHighByte(uint8_t b) {
  const uint32_t index = received_ / 2;
  words_[index] |= static_cast<uint16_t>(((b ^ 0x81) & 0xFE) << 8);
  ++received_;
  state_ = kStateBinLow;
  const FamilyProfile& f = setup_.family;
  if ((f.base && !f.x91 && f.code != '7') || (control_->storageFlags & 0x30)) {
    digitalFlags_ = digitalBits_;
  }
}

void StreamDecoder::binaryNextWord(uint8_t a) {
  const uint32_t n = channels();
  const uint32_t index = received_ / 2;
  if (index >= n) {
    // More words than the scan has: its start was lost, so which words belong to it is not
    // known. The byte and the frame are dropped as a gap.
    state_ = kStateBinWait;
    if (Acquiring(*control_) && n != 0) dropFrameAsGap();
    return;
  }
  words_[index] = static_cast<uint16_t>(binaryDataBits(a, index) << 1);
  ++received_;
  state_ = kStateBinHigh;
}

void StreamDecoder::binaryCut(uint8_t b, bool halfWord) {
  if (halfWord) {
    if (received_ < 2 && AtVeryBeginning(*control_)) {
      clearAccumulation();
      binaryStartFrame(b);
      return;
    }
    if (Acquiring(*control_)) countGap();  // half a word: a second gap beside the frame's
  }
  const uint32_t n = channels();
  if (n != 0) {
    if (received_ / 2 >= n) {
      decodeFrame(n);
    } else if (Acquiring(*control_)) {
      dropFrameAsGap();
    }
  }
  if (n != 0) {
    binaryStartFrame(b);
  } else {
    state_ = kStateBinWait;
  }
}

}  // namespace kx::stream
