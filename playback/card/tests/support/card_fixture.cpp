// The card edition tests' writer of card recordings.
#include "playback/card/tests/support/card_fixture.h"

#include "playback/file/tests/support/fixture_writer.h"

namespace kx::pb::card::test {

using pb::test::Put;
using pb::test::PutLe;

// Scan by scan, so channel c of scan s is at index channels * s + c, the layout MarkScan relies
// on.
std::vector<std::int16_t> CardSamples(unsigned channels, unsigned scans) {
  std::vector<std::int16_t> out;
  for (unsigned s = 0; s < scans; ++s)
    for (unsigned c = 0; c < channels; ++c) out.push_back(CardSample(channels, s, c));
  return out;
}

CardFixture MarkerChannelRecording(unsigned scans) {
  CardFixture f;
  f.channels = 3;
  f.channelNumbers = {1, 2, 0x49};
  f.samples = CardSamples(3, scans);
  // CardSamples also fills the last channel (scan 0 would hold -8000), so those words are cleared
  // to leave only what MarkScan puts there.
  for (unsigned s = 0; s < scans; ++s) f.samples[3 * s + 2] = 0;
  return f;
}

std::string CardFixtureBytes(const CardFixture& f) {
  std::string b(1536, '\0');
  PutLe<std::uint16_t>(b, 0, static_cast<std::uint16_t>(f.channels));
  PutLe<std::uint16_t>(b, 2, 1);
  b[4] = static_cast<char>(f.tableOffset);
  b[5] = 36;
  PutLe<std::uint16_t>(b, 6, 0x600);
  const std::uint32_t sampleBytes = static_cast<std::uint32_t>(2 * f.samples.size());
  // An explicit 0 is written as 0; only an unset dataBytes falls back to the sample size, so a
  // header can disagree with the samples that follow.
  PutLe<std::uint32_t>(b, 8, f.dataBytes.value_or(sampleBytes));
  PutLe<std::uint32_t>(b, 12, static_cast<std::uint32_t>(4 * f.entries.size()));
  PutLe<std::uint16_t>(b, 16, static_cast<std::uint16_t>(f.annotations.size()));
  PutLe<std::int16_t>(b, 20, 600);
  b[24] = 1;
  b[25] = 1;
  b[26] = static_cast<char>(f.strips);
  PutLe<double>(b, 28, f.interval);
  PutLe<std::uint32_t>(b, 36, f.startTime);
  PutLe<std::uint32_t>(b, 40, f.stopTime);
  PutLe<std::int32_t>(b, 44, 1);
  PutLe<std::uint16_t>(b, 56, static_cast<std::uint16_t>(f.writePosition));
  PutLe<std::uint16_t>(b, 58, static_cast<std::uint16_t>(f.writePosition >> 16));
  b[65] = static_cast<char>((f.recordingState & 0xC0) | (f.displayOptions2 & 0x3F));
  // Stopping at 32 entries keeps the list within bytes 68-99, clear of the flags word at 100.
  for (std::size_t k = 0; k < f.waveformChannels.size() && k < 32; ++k) b[68 + k] = static_cast<char>(f.waveformChannels[k]);
  PutLe<std::uint16_t>(b, 100, f.fileFlags);
  PutLe<std::uint16_t>(b, 108, f.optionWord);
  // All 29 records are filled whatever the channel count, and start at 110 even if tableOffset
  // says otherwise. They end at 1154, below the block at 1440.
  for (unsigned i = 0; i < 29; ++i) {
    const std::size_t r = 110 + 36 * i;
    PutLe<float>(b, r, 1.0f);
    PutLe<double>(b, r + 8, i < f.slopes.size() ? f.slopes[i] : 20.0 / 32768.0);
    b[r + 32] = static_cast<char>(i < f.channelNumbers.size() ? f.channelNumbers[i] : i + 1);
    b[r + 33] = static_cast<char>(i < f.gainBytes.size() ? f.gainBytes[i] : 0);
    PutLe<std::uint16_t>(b, r + 34, i < f.channelModes.size() ? f.channelModes[i] : 0);
  }
  std::array<std::uint16_t, 40> block = f.countRangeBlock;
  // An all-zero block counts as unset, so a fixture cannot write one.
  if (block == std::array<std::uint16_t, 40>{}) block[36] = 0x8000;
  for (std::size_t i = 0; i < block.size(); ++i) PutLe<std::uint16_t>(b, 1440 + 2 * i, block[i]);
  PutLe<std::uint16_t>(b, 1534, 0x8001);
  if (!f.samples.empty()) Put(b, b.size(), f.samples.data(), 2 * f.samples.size());
  if (!f.entries.empty()) Put(b, b.size(), f.entries.data(), 4 * f.entries.size());
  b += f.annotations;
  b += f.tail;
  return b;
}

std::string WriteCardFixture(const std::string& path, const CardFixture& f) {
  pb::test::WriteBytes(path, CardFixtureBytes(f));
  return path;
}

// The samples must already be filled and hold scan s.
void MarkScan(CardFixture& f, unsigned s, int kind, std::uint32_t stamp) {
  const unsigned N = f.channels;
  f.samples[N * s] = static_cast<std::int16_t>(f.samples[N * s] | 3);
  if (kind < 0) return;
  // Replaces the whole marker word: kind 2 with stamp 10000 (0x2710) gives 0x1002 here and 0x2700
  // in the next scan.
  f.samples[N * s + N - 1] = static_cast<std::int16_t>(((stamp & 0xFF) << 8) | kind);
  // Bytes past the last stored scan are dropped, not carried round to scan 0. The words written
  // here lose their flags, so a later call can erase an earlier mark's kind.
  for (unsigned j = 1; j < 4 && s + j < f.samples.size() / N; ++j) {
    f.samples[N * (s + j) + N - 1] = static_cast<std::int16_t>(((stamp >> (8 * j)) & 0xFF) << 8);
  }
}

}  // namespace kx::pb::card::test
