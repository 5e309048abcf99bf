// The playback tests' writer of data files.
#include "playback/file/tests/support/fixture_writer.h"

#include <algorithm>
#include <cstring>
#include <fstream>

namespace kx::pb::test {

// The gap up to `at` fills with zero bytes, and bytes already past the value stay, so fields can
// be written in any order and a later write replaces an earlier one. Four bytes put at 10 into an
// empty buffer leave 14 bytes.
void Put(std::string& bytes, std::size_t at, const void* value, std::size_t count) {
  if (bytes.size() < at + count) bytes.resize(at + count, '\0');
  std::memcpy(bytes.data() + at, value, count);
}

void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::vector<std::int16_t> RampSamples(unsigned channels, unsigned scans) {
  std::vector<std::int16_t> out;
  for (unsigned s = 0; s < scans; ++s) {
    for (unsigned c = 0; c < channels; ++c) {
      // Values run from -4000 to 3999, so times 4 they fit 16 bits and leave the two low bits free
      // for the flag. Scan 0 gives -15999 on channel 0 and -12000 on channel 1.
      const int value = static_cast<int>((s * 7 + c * 1000) % 8000) - 4000;
      out.push_back(static_cast<std::int16_t>(value * 4 + (c == 0 ? 1 : 0)));
    }
  }
  return out;
}

std::string PackedStream(const std::vector<std::vector<std::int16_t>>& words, const std::vector<unsigned>& divisors,
                         std::uint64_t scans, bool finished) {
  const std::size_t n = divisors.size();
  std::string out;
  std::vector<std::size_t> next(n, 0);
  // A channel with fewer words than its intervals need is filled up with zeros.
  auto word = [&](std::size_t i, std::size_t k) { return k < words[i].size() ? words[i][k] : std::int16_t{0}; };
  // Words in the order their intervals end; a finished file keeps each channel's last word for
  // the tail scan.
  for (std::uint64_t s = 0; s < scans; ++s) {
    for (std::size_t i = 0; i < n; ++i) {
      // With divisors 1 and 2, channel 1 adds a word after channel 0's at scans 1, 3, 5 and so on.
      // A divisor must not be 0.
      if (s % divisors[i] != divisors[i] - 1) continue;
      const std::size_t k = next[i]++;
      // Rounded up, so an interval cut short by the end counts too: 5 scans at divisor 2 make 3
      // words. The loop reaches two of them, and the third goes out in the tail scan.
      const std::size_t total = (scans + divisors[i] - 1) / divisors[i];
      if (finished && k == total - 1) continue;
      const std::int16_t w = word(i, k);
      out.append(reinterpret_cast<const char*>(&w), 2);
    }
  }
  if (finished) {
    for (std::size_t i = 0; i < n; ++i) {
      const std::size_t total = (scans + divisors[i] - 1) / divisors[i];
      std::int16_t w = word(i, total - 1);
      // The last scan did not end this channel's interval, so the word goes out with its two low
      // bits cleared: at divisor 2 this happens with 5 scans, not with 4.
      if ((scans - 1) % divisors[i] != divisors[i] - 1) w = static_cast<std::int16_t>(w & ~3);
      out.append(reinterpret_cast<const char*>(&w), 2);
    }
  }
  return out;
}

std::string FixtureBytes(const Fixture& f) {
  std::string b;
  const std::uint16_t headerSize = f.headerSize.value_or(static_cast<std::uint16_t>(112 + 36 * f.records));
  // The fixed fields below need 112 bytes even when a smaller header is asked for; the resize
  // after the records cuts it back.
  b.resize(std::max<std::size_t>(headerSize, 112), '\0');
  PutLe<std::uint16_t>(b, 0, static_cast<std::uint16_t>(f.channels));
  PutLe<std::uint16_t>(b, 2, 1);
  PutLe<std::uint8_t>(b, 4, f.tableOffset);
  PutLe<std::uint8_t>(b, 5, f.recordSize);
  PutLe<std::uint16_t>(b, 6, headerSize);
  std::string data;
  if (f.packed) {
    std::vector<unsigned> divisors;
    // A divisor of 0 streams as 1, while the record keeps the 0. Only channels listed in
    // `channelRecords` get words; the default records added below come too late for the stream.
    for (const FixtureChannel& c : f.channelRecords) divisors.push_back(std::max<unsigned>(1, c.packedDivisor));
    data = PackedStream(f.packedWords, divisors, f.packedScans, !f.unfinished);
  } else {
    data.assign(reinterpret_cast<const char*>(f.samples.data()), 2 * f.samples.size());
  }
  // A packed file states its size at full rate, not the shorter stream's: 2 channels over 1000
  // scans give 4000.
  const std::uint32_t dataBytes = f.dataBytes.value_or(
      f.unfinished ? 1u : static_cast<std::uint32_t>(f.packed ? 2 * f.channels * f.packedScans : data.size()));
  std::string annotationBlock;
  for (const std::string& a : f.annotations) annotationBlock += a.substr(0, 32) + '\0';
  PutLe<std::uint32_t>(b, 8, dataBytes);
  PutLe<std::uint32_t>(b, 12, f.unfinished ? 0u : static_cast<std::uint32_t>(4 * f.entries.size()));
  PutLe<std::uint16_t>(b, 16, f.unfinished ? std::uint16_t{0} : static_cast<std::uint16_t>(annotationBlock.size()));
  PutLe<std::uint16_t>(b, 18, 400);
  PutLe<std::uint16_t>(b, 20, f.plotWidth);
  PutLe<std::int16_t>(b, 22, f.cursorColumn);
  PutLe<std::uint8_t>(b, 24, f.perStrip);
  PutLe<std::uint8_t>(b, 25, f.slots);
  PutLe<std::uint8_t>(b, 26, f.strips);
  PutLe<double>(b, 28, f.sampleInterval);
  PutLe<std::uint32_t>(b, 36, f.startTime);
  PutLe<std::uint32_t>(b, 40, f.startTime);
  PutLe<std::int32_t>(b, 44, f.compression);
  PutLe<std::uint32_t>(b, 48, f.cursorScan);
  PutLe<std::uint32_t>(b, 52, f.markerScan);
  PutLe<std::uint8_t>(b, 64, f.displayOptions);
  PutLe<std::uint8_t>(b, 65, f.displayOptions2);
  PutLe<std::uint8_t>(b, 67, f.paletteOptions);
  for (unsigned k = 0; k < 32; ++k) PutLe<std::uint8_t>(b, 68 + k, static_cast<std::uint8_t>(k));
  PutLe<std::uint16_t>(b, 100, static_cast<std::uint16_t>(f.fileFlags | (f.packed ? 0x4000 : 0)));
  std::vector<FixtureChannel> records = f.channelRecords;
  for (unsigned i = static_cast<unsigned>(records.size()); i < f.channels; ++i) {
    FixtureChannel c;
    c.physical = static_cast<std::uint8_t>(i + 1);
    records.push_back(c);
  }
  for (unsigned i = 0; i < records.size(); ++i) {
    std::string record(36, '\0');
    PutLe<float>(record, 0, 1.0f);
    PutLe<double>(record, 8, records[i].slope);
    Put(record, 24, "Volt", 4);
    PutLe<std::uint8_t>(record, 31, records[i].packedDivisor);
    PutLe<std::uint8_t>(record, 32, records[i].physical);
    PutLe<std::uint16_t>(record, 34, records[i].inputType);
    // A `recordSize` below 36 drops the record's last fields and packs the table closer.
    Put(b, f.tableOffset + static_cast<std::size_t>(f.recordSize) * i, record.data(), f.recordSize);
  }
  // Written after the records, so it wins where they overlap. By default 29 records from 110 end
  // at 1154, just where this word goes in a header of 1156.
  if (headerSize >= 2) PutLe<std::uint16_t>(b, headerSize - 2u, 0x8001);
  // Records may have grown the buffer past the header; the cut makes the data start exactly at
  // `headerSize`.
  b.resize(headerSize);
  b += data;
  if (!f.unfinished) {
    b.append(reinterpret_cast<const char*>(f.entries.data()), 4 * f.entries.size());
    b += annotationBlock;
    b += f.pool;
  }
  b += f.tail;
  return b;
}

std::string WriteFixture(const std::string& path, const Fixture& f) {
  WriteBytes(path, FixtureBytes(f));
  if (f.sideFiles) {
    // The side files share the name up to the last dot: SIDE.KVR gets SIDE.KVE, SIDE.KVN and
    // SIDE.KVU, written even when empty.
    const std::string base = path.substr(0, path.rfind('.'));
    WriteBytes(base + ".KVE", std::string(reinterpret_cast<const char*>(f.kve.data()), 4 * f.kve.size()));
    WriteBytes(base + ".KVN", f.kvn);
    WriteBytes(base + ".KVU", f.kvu);
  }
  return path;
}

std::string OlderHeaderBytes(unsigned channels, const std::vector<std::uint32_t>& markOffsets,
                             const std::vector<std::int16_t>& samples) {
  std::string b(1156, '\0');
  PutLe<std::uint16_t>(b, 0, static_cast<std::uint16_t>(channels));
  PutLe<std::uint16_t>(b, 2, 100);
  // The mark table holds word offsets from byte 4; every input range one the layout knows.
  for (std::size_t i = 0; i < markOffsets.size() && i < 256; ++i) PutLe<std::uint32_t>(b, 4 + 4 * i, markOffsets[i] / 2);
  // Sixteen words from 1124 end at 1156, where the samples begin.
  for (std::size_t i = 0; i < 16; ++i) PutLe<std::int16_t>(b, 1124 + 2 * i, 10000);
  b.append(reinterpret_cast<const char*>(samples.data()), 2 * samples.size());
  return b;
}

}  // namespace kx::pb::test
