// Byte layouts of the simulated scan streams.
#include "sim/stream_encoder.h"

namespace kx::sim {

// Turns sample words into the byte pairs of each scan layout. A sample first goes through
// quantizeWord, which clears what the layout cannot carry; encodeScan then picks the encoder,
// which appends two bytes per word and marks the scan's first word. The flag functions supply
// firstLowBits for the binary layout, and fillNonDataBits alters a scan already encoded.
uint16_t quantizeWord(StreamLayout layout, uint8_t resolutionMask, int16_t value) {
  uint16_t w = static_cast<uint16_t>(value);
  switch (layout) {
    case StreamLayout::Binary:
      // Mask bit n guards word bit n + 1, hence the shift: mask 0xF0 keeps 0xFFE0, so 0x1234
      // becomes 0x1220.
      return static_cast<uint16_t>(w & (0xFE00 | (static_cast<uint16_t>(resolutionMask & 0xFE) << 1)));
    case StreamLayout::Code5:
      return static_cast<uint16_t>(w & 0xFFFC);
    case StreamLayout::Code4:
    case StreamLayout::FFamily:
      return static_cast<uint16_t>(w & 0xFFF0);
  }
  return w;
}

void encodeBinaryScan(std::span<const uint16_t> words, uint8_t resolutionMask, uint8_t firstLowBits,
                      std::vector<uint8_t>& out) {
  const uint8_t dataMask = resolutionMask & 0xFE;
  for (size_t k = 0; k < words.size(); ++k) {
    uint16_t w = words[k];
    uint8_t a = static_cast<uint8_t>((w >> 1) & dataMask);
    // Flags falling on data bits are dropped: with mask 0xFC, flags 0x06 leave only 0x02.
    if (k == 0)
      a |= static_cast<uint8_t>(firstLowBits & ~dataMask & 0xFE);
    else
      a |= 1;
    uint8_t b = static_cast<uint8_t>((((w >> 8) & 0xFE) ^ 0x80) | 1);
    out.push_back(a);
    out.push_back(b);
  }
}

void encodeCode45Scan(bool code4, std::span<const uint16_t> words, std::vector<uint8_t>& out) {
  for (size_t k = 0; k < words.size(); ++k) {
    uint16_t w = words[k];
    uint8_t b0 = static_cast<uint8_t>((w >> 9) & 0x7F);
    // Both codes place bits 8..4 alike; code 4 leaves the two lowest bits 0. 0x01AC gives 0x68 in
    // code 4, 0x6B in code 5.
    uint8_t b1 = code4 ? static_cast<uint8_t>((((w >> 8) & 1) << 6) | (((w >> 4) & 0xF) << 2))
                       : static_cast<uint8_t>((w >> 2) & 0x7F);
    if (k == 0) b0 |= 0x80;
    out.push_back(b0);
    out.push_back(b1);
  }
}

void encodeFFamilyScan(std::span<const uint16_t> words, bool digitalActive, std::vector<uint8_t>& out) {
  for (size_t k = 0; k < words.size(); ++k) {
    uint16_t w = words[k];
    uint8_t first = static_cast<uint8_t>((w >> 8) & 0xF8);
    // Bit 2 is active low. A first word 0x1230 gives 0x16 0x47 with the inputs quiet, 0x12 0x47
    // with them active.
    if (k == 0) {
      first |= 2;
      if (!digitalActive) first |= 4;
    } else {
      first |= 4;
    }
    uint8_t second = static_cast<uint8_t>((((w >> 8) & 7) << 5) | (((w >> 4) & 0xF) << 1) | 1);
    out.push_back(first);
    out.push_back(second);
  }
}

void encodeScan(StreamLayout layout, uint8_t resolutionMask, uint8_t firstLowBits,
                std::span<const uint16_t> words, std::vector<uint8_t>& out) {
  switch (layout) {
    case StreamLayout::Binary: encodeBinaryScan(words, resolutionMask, firstLowBits, out); break;
    case StreamLayout::Code4: encodeCode45Scan(true, words, out); break;
    case StreamLayout::Code5: encodeCode45Scan(false, words, out); break;
    // Here firstLowBits is only a yes or no, and both flag functions return 0 for this layout.
    case StreamLayout::FFamily: encodeFFamilyScan(words, firstLowBits != 0, out); break;
  }
}

void fillNonDataBits(uint8_t resolutionMask, std::vector<uint8_t>& scanBytes) {
  const uint8_t free = static_cast<uint8_t>(~resolutionMask & 0xFE);
  // Steps over the A bytes. Only index 0 counts as a scan start, so pass one scan at a time or
  // later flags get overwritten.
  for (size_t k = 0; k < scanBytes.size(); k += 2) {
    scanBytes[k] |= k == 0 ? static_cast<uint8_t>(free & 0xF8) : free;
  }
}

// The first matching trait decides; eventFlagBits must test them in the same order.
uint8_t quietFlagBits(const FamilyProfile& profile) {
  if (profile.layout != StreamLayout::Binary) return 0;
  if (profile.invertedDigitalBits) return 0x06;  // d = ((A>>1)&3)^3
  if (profile.t0) return 0x00;                   // d = A bits 2, 1
  if (profile.base) return 0x04;                 // d = 3 when bit 2 clear
  return 0x02;                                   // d = 3 when bit 1 clear
}

uint8_t eventFlagBits(const FamilyProfile& profile) {
  if (profile.layout != StreamLayout::Binary) return 0;
  if (profile.invertedDigitalBits) return 0x00;  // d = ((A>>1)&3)^3 = 3
  if (profile.t0) return 0x06;                   // d = A bits 2, 1
  return 0x00;                                   // d = 3 when bit 2 (or bit 1) clear
}

}  // namespace kx::sim
