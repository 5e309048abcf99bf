// Test support: the checks the playback program makes when it opens a data file with a current
// header, written from the header layout with plain byte offsets (none of the programs' structs or
// routines), so that a test can tell whether a recorded file would be opened or refused. Each
// refusal is named by the byte offset the playback program reports ("Illegal header value N
// bytes from start of file"), or by "16-bit data" and "end mark".
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace kx::acq::test {

namespace open_check_detail {
inline std::uint32_t U(const std::string& b, std::size_t at, int bytes) {
  std::uint32_t v = 0;
  for (int i = 0; i < bytes; ++i) v |= static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + i])) << (8 * i);
  return v;
}
inline double F64(const std::string& b, std::size_t at) {
  double d = 0;
  std::memcpy(&d, b.data() + at, sizeof d);
  return d;
}
}  // namespace open_check_detail

// The refusals of a file's bytes; empty when the playback program opens it.
inline std::vector<std::string> PlaybackOpenRefusals(const std::string& b) {
  using open_check_detail::F64;
  using open_check_detail::U;
  std::vector<std::string> refused;
  const auto at = [&](std::size_t offset) { refused.push_back("offset " + std::to_string(offset)); };
  if (b.size() < 112) return {"shorter than a header"};
  const std::uint32_t headerSize = U(b, 6, 2);
  if (headerSize < 112 || headerSize > b.size()) return {"offset 6"};
  const std::uint32_t records = (headerSize - 112) / 36;
  if (U(b, headerSize - 2, 2) != 0x8001) refused.push_back("end mark");
  const std::uint32_t n = U(b, 0, 2) & (records < 30 ? 0x1F : 0xFF);
  const std::uint32_t tableOffset = U(b, 4, 1);
  if (tableOffset < 100 || tableOffset > 110) return {"offset 4"};
  const std::uint32_t recordSize = U(b, 5, 1);
  if (recordSize < 30 || recordSize > 36) return {"offset 5"};
  if (headerSize < recordSize * n + tableOffset) return {"offset 6"};
  if (n == 0) refused.push_back("no channels");
  for (std::uint32_t i = 0; i < n; ++i) {
    const std::size_t slope = tableOffset + recordSize * i + 8;
    if (slope + 8 > b.size() || F64(b, slope) == 0.0) at(slope);
  }
  if (U(b, 100, 2) & 0x0002) refused.push_back("16-bit data");
  // Where the samples end: a finished file by its counts, an unfinished one by its size.
  const std::uint32_t dataBytes = U(b, 8, 4);
  const std::uint64_t dataStart = 112 + 36ull * records;
  std::uint64_t endOfData = dataStart + ((b.size() - dataStart) & ~1ull);
  if (dataBytes >= 2) {
    const std::uint64_t samples = dataBytes & ~1u;
    const std::uint64_t marks = U(b, 12, 4), annotations = U(b, 16, 2);
    if (b.size() < headerSize + samples) {
      at(8);
    } else if (b.size() < headerSize + samples + marks) {
      at(12);
    } else if (b.size() < headerSize + samples + marks + annotations) {
      at(16);
    }
    endOfData = headerSize + samples;
  }
  const std::uint32_t perStrip = U(b, 24, 1), slots = U(b, 25, 1) & 3, strips = U(b, 26, 1);
  if (perStrip != 1 && perStrip != 2) at(24);
  if (slots != 1 && slots != 2) at(25);
  if (strips < 1 || strips > 16 || slots * perStrip * strips > 32) at(26);
  if (!(F64(b, 28) > 0.0)) at(28);
  const auto code = static_cast<std::int32_t>(U(b, 44, 4));
  const auto width = static_cast<std::int32_t>(static_cast<std::int16_t>(U(b, 20, 2)));
  const std::uint64_t scans = n ? (endOfData > dataStart ? (endOfData - dataStart) / (2 * n) : 0) : 0;
  std::int32_t lowest = -10;
  if (scans != 0) {
    const std::int64_t room = (0x7FFFFFFDll - 3ll * width) / static_cast<std::int64_t>(scans);
    lowest = static_cast<std::int32_t>(-std::min<std::int64_t>(10, room));
  }
  if (code < lowest || !(code > 0 || code < -1)) at(44);
  return refused;
}

}  // namespace kx::acq::test
