// Writes memory-card recordings (.KVD) for the card edition's tests from the format's layout
// table with plain byte offsets (none of the reader's structs or routines): the 1536-byte header
// with its channel records and count-range block, the samples in physical order, and a trailer.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kx::pb::card::test {

struct CardFixture {
  unsigned channels = 4;  // N (word 0)
  double interval = 1.0;
  std::uint32_t startTime = 1600000000;
  std::uint32_t stopTime = 0;
  std::uint8_t recordingState = 0x00;  // byte 65 bits 6-7
  std::uint8_t displayOptions2 = 0;    // byte 65 bits 0-5
  std::uint32_t writePosition = 0;     // bytes 56-59 (two u16 halves)
  std::optional<std::uint32_t> dataBytes;  // default: the samples' bytes
  std::uint16_t fileFlags = 0;
  std::uint16_t optionWord = 0;  // byte 108
  std::vector<std::uint8_t> channelNumbers;  // byte 32 per record (default position + 1)
  std::vector<double> slopes;                // default 20/32768
  std::vector<std::uint8_t> gainBytes;       // byte 33
  std::vector<std::uint16_t> channelModes;   // word 34
  std::array<std::uint16_t, 40> countRangeBlock{};  // default: word 36 = 0x8000
  std::uint16_t tableOffset = 110;
  std::vector<std::int16_t> samples;  // interleaved scans in physical order
  std::vector<std::int32_t> entries;  // trailer event-mark entries
  std::string annotations;            // trailer annotation block
  std::string tail;                   // bytes appended after everything
  std::uint8_t strips = 4;
  std::vector<std::uint8_t> waveformChannels;  // bytes 68.. (default 0: every strip channel 1)
};

std::string CardFixtureBytes(const CardFixture& f);
std::string WriteCardFixture(const std::string& path, const CardFixture& f);

// Marks scan s as holding a mark: flags 11 on its first word; with `kind` (0-3) the marker
// channel's flags of scan s and the stamp's bytes in bits 8-15 of the marker words of s and the
// next three scans (the marker channel is the last).
void MarkScan(CardFixture& f, unsigned s, int kind = -1, std::uint32_t stamp = 0);

// Three channels over `scans` scans, the last the event-marker channel with its words clear.
CardFixture MarkerChannelRecording(unsigned scans);

// Physical scan s, channel c: ((s * 3 + c * 1000) mod 8000 - 4000) x 4, flags clear.
std::vector<std::int16_t> CardSamples(unsigned channels, unsigned scans);
inline std::int16_t CardSample(unsigned channels, unsigned s, unsigned c) {
  (void)channels;
  return static_cast<std::int16_t>((static_cast<int>((s * 3 + c * 1000) % 8000) - 4000) * 4);
}

}  // namespace kx::pb::card::test
