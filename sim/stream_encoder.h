// Scan-stream encoders of the simulated families: the inverse of the host's stream decoders.
// Pure functions over bytes; the acquisition-server tests use them to build their inputs.
//
// Binary layout (all letter families but 'F'), per 16-bit word w:
//   byte A: bits 7..1 = w bits 8..2 (only the bits of the resolution mask carry data),
//           bit 0 = 0 in the first byte of a scan, 1 otherwise. The first A byte of a scan
//           carries the digital-input flags in the bits the mask leaves free.
//   byte B: bits 7..1 = w bits 15..9 with bit 7 inverted, bit 0 = 1.
//   e.g. mask 0xF0, w = 0x00E0: A = 0x70 (first byte of the scan), B = 0x81.
// Codes 4/5: word k is bytes b0, b1; only the scan's first byte has bit 7 set.
//   code 5: w = (b0 & 0x7F) << 9 | (b1 & 0x7F) << 2
//   code 4: w = (b0 & 0x7F) << 9 | (b1 bit 6) << 8 | (b1 bits 5..2) << 4
// 'F' family: first byte bit 0 = 0, bit 1 = 1 for the scan's first word, bit 2 = 0 signals
//   the digital inputs, bits 7..3 = w bits 15..11; second byte bit 0 = 1, bits 7..5 = w bits
//   10..8, bits 4..1 = w bits 7..4.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "sim/family_profile.h"

namespace kx::sim {

// The word the host decodes from a sample value: the bits the layout does not carry cleared.
uint16_t quantizeWord(StreamLayout layout, uint8_t resolutionMask, int16_t value);

// Appends one scan of already quantized words. firstLowBits go into the free low bits of the
// scan's first byte (binary layout: the digital-input flags); digitalActive marks the 'F'
// family's digital-input bit.
void encodeBinaryScan(std::span<const uint16_t> words, uint8_t resolutionMask, uint8_t firstLowBits,
                      std::vector<uint8_t>& out);
void encodeCode45Scan(bool code4, std::span<const uint16_t> words, std::vector<uint8_t>& out);
void encodeFFamilyScan(std::span<const uint16_t> words, bool digitalActive, std::vector<uint8_t>& out);

// Encodes one scan in the layout of a family.
void encodeScan(StreamLayout layout, uint8_t resolutionMask, uint8_t firstLowBits,
                std::span<const uint16_t> words, std::vector<uint8_t>& out);

// First-byte flag bits that mean "no digital input active" for a family (binary layout).
uint8_t quietFlagBits(const FamilyProfile& profile);
// First-byte flag bits of an event: the host reads both digital bits set (binary layout).
uint8_t eventFlagBits(const FamilyProfile& profile);

// Sets, in a binary-layout scan, the bits of each word's A byte that carry no data: every bit
// outside the resolution mask but bit 0, and in the scan's first byte those above the flag
// bits 2..1. An instrument may leave them set; the host's mask must drop them.
// e.g. mask 0xF0: first A byte |= 0x08, every other A byte |= 0x0E.
void fillNonDataBits(uint8_t resolutionMask, std::vector<uint8_t>& scanBytes);

}  // namespace kx::sim
