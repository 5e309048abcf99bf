// Writes data files for the playback tests from the format's layout tables, with plain byte
// offsets (none of the reader's structs or routines): current headers with any channel-table
// offset and record size, older headers, unfinished recordings with their side files, packed
// files (stream order by interval end, tail scan), header-only and malformed files.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kx::pb::test {

struct FixtureChannel {
  double slope = 20.0 / 32768.0;
  std::uint8_t physical = 1;
  std::uint8_t packedDivisor = 0;
  std::uint16_t inputType = 0;  // word at record +34 (0x6000: digital)
};

struct Fixture {
  unsigned channels = 2;
  unsigned records = 29;
  std::uint8_t tableOffset = 110;
  std::uint8_t recordSize = 36;
  std::optional<std::uint16_t> headerSize{};  // default 112 + 36 x records
  std::optional<std::uint32_t> dataBytes{};   // default: the samples' bytes (1 when unfinished)
  bool unfinished = false;
  double sampleInterval = 0.1;
  std::uint32_t startTime = 1600000000;
  std::int32_t compression = 1;
  std::uint32_t cursorScan = 0, markerScan = 0;
  std::int16_t cursorColumn = 0;
  std::uint16_t plotWidth = 600;
  std::uint8_t perStrip = 1, slots = 1, strips = 4;
  std::uint8_t displayOptions = 0, displayOptions2 = 0, paletteOptions = 0;
  std::uint16_t fileFlags = 0;
  std::vector<FixtureChannel> channelRecords{};  // default: channels x FixtureChannel{physical i+1}
  std::vector<std::int16_t> samples;           // interleaved scans (ordinary file)
  std::vector<std::int32_t> entries{};           // trailer event-mark entries
  std::vector<std::string> annotations{};        // the annotation block's texts
  std::string pool{};                            // comment pool (NUL-terminated texts)
  std::string tail{};                            // bytes appended after everything
  // Side files of an unfinished recording (written when `sideFiles`).
  bool sideFiles = false;
  std::vector<std::int32_t> kve{};
  std::string kvn{}, kvu{};
  // Packed: words[i] are channel i's stored words; S full-rate scans (finished when not
  // unfinished: the last words go to the tail scan).
  bool packed = false;
  std::vector<std::vector<std::int16_t>> packedWords{};
  std::uint64_t packedScans = 0;
};

// The file's bytes.
std::string FixtureBytes(const Fixture& f);
// Writes the file (and its side files) at `path`; the path.
std::string WriteFixture(const std::string& path, const Fixture& f);

// An older header: word 0 channels, rate word 100, the event-mark table from byte 4 (the byte
// offsets given, stored as word offsets), every input range 10000 mV, samples from 1156.
std::string OlderHeaderBytes(unsigned channels, const std::vector<std::uint32_t>& markOffsets,
                             const std::vector<std::int16_t>& samples);

// Little-endian writes at a byte offset (growing the buffer when needed).
void Put(std::string& bytes, std::size_t at, const void* value, std::size_t count);
template <class T>
void PutLe(std::string& bytes, std::size_t at, T value) {
  Put(bytes, at, &value, sizeof value);
}

// Samples of `scans` scans of `channels` channels: channel c of scan s is ((s * 7 + c * 1000) % 8000) x 4
// with the flag bits given (01 on channel 0).
std::vector<std::int16_t> RampSamples(unsigned channels, unsigned scans);

// The packed stream of a finished (tail scan) or unfinished file, from the layout table.
std::string PackedStream(const std::vector<std::vector<std::int16_t>>& words,
                         const std::vector<unsigned>& divisors, std::uint64_t scans, bool finished);

void WriteBytes(const std::string& path, const std::string& bytes);

}  // namespace kx::pb::test
