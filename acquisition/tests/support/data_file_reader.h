// An independent reader of data files for tests, written from the format's layout tables with
// plain byte offsets (it uses none of the program's structs or routines): the header fields the
// recording sets, the channel numbers of the records, the samples as scans, the event-mark
// entries resolved into marks with their time stamps and comment texts, the annotations and the
// comment pool; of each record in use its channel, display scale, calibration slope and unit.
// Every inconsistency it finds is listed in `problems` (empty for a sound file).
#pragma once

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace kx::acq::test {

struct ReadMark {
  std::uint32_t scan = 0;
  std::optional<std::uint32_t> stamp;
  std::optional<std::string> comment;
};

struct ReadDataFile {
  std::vector<std::string> problems;
  unsigned channels = 0, records = 0;
  std::uint32_t headerSize = 0, dataBytes = 0, eventMarkBytes = 0, annotationBytes = 0;
  std::uint32_t startTime = 0, stopTime = 0, cursorScan = 0, timeMarkerScan = 0;
  std::uint8_t displayOptions = 0;
  double sampleInterval = 0;                // seconds per scan
  unsigned rateDivisor = 0;                 // frames of the instrument averaged into one scan
  std::vector<unsigned> physicalChannels;  // of the records in use
  std::vector<double> recordGains;         // of the records in use: the gain of the gain code
  std::vector<double> recordSlopes;        // of the records in use: the calibration slope
  std::vector<double> recordIntercepts;    // of the records in use: the calibration intercept
  std::vector<float> displayScales;        // of the records in use
  std::vector<std::string> unitTags;       // of the records in use
  std::vector<std::vector<std::int16_t>> scans;
  std::vector<std::int32_t> entries;
  std::vector<ReadMark> marks;
  std::vector<std::string> annotations;
  std::string pool;
  std::uint64_t fileSize = 0;

  bool sound() const { return problems.empty(); }
  bool unfinished() const { return dataBytes == 1 && annotationBytes == 0; }
};

namespace reader_detail {
inline std::uint32_t U(const std::string& b, std::size_t at, int bytes) {
  std::uint32_t v = 0;
  for (int i = 0; i < bytes; ++i) v |= static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + i])) << (8 * i);
  return v;
}
}  // namespace reader_detail

inline ReadDataFile ReadDataFileBytes(const std::string& b) {
  using reader_detail::U;
  ReadDataFile f;
  f.fileSize = b.size();
  if (b.size() < 112) {
    f.problems.push_back("shorter than a header");
    return f;
  }
  f.headerSize = U(b, 6, 2);
  if (U(b, 4, 1) != 110 || U(b, 5, 1) != 36) f.problems.push_back("bytes 4-5 are not 110, 36");
  if (f.headerSize < 112 || (f.headerSize - 112) % 36 != 0 || f.headerSize > b.size()) {
    f.problems.push_back("headerSize does not fit");
    return f;
  }
  f.records = (f.headerSize - 112) / 36;
  f.channels = U(b, 0, 2) & (f.records < 30 ? 0x1F : 0xFF);
  f.dataBytes = U(b, 8, 4);
  f.eventMarkBytes = U(b, 12, 4);
  f.annotationBytes = U(b, 16, 2);
  f.startTime = U(b, 36, 4);
  f.stopTime = U(b, 40, 4);
  f.cursorScan = U(b, 48, 4);
  f.timeMarkerScan = U(b, 52, 4);
  f.displayOptions = static_cast<std::uint8_t>(U(b, 64, 1));
  std::memcpy(&f.sampleInterval, b.data() + 28, 8);
  f.rateDivisor = U(b, 2, 2);
  if (U(b, f.headerSize - 2, 2) != 0x8001) f.problems.push_back("no end mark");
  // Gain code: byte 33 bits 0-3, byte 34 bit 0 as bit 4.
  static constexpr double kGains[32] = {1,     2,     5,    10,   50,   100,   500,     1000,    4,   8,     20,
                                        200,   10000, 1e5,  40,   80,   16,    32,      64,      128, 256,   512,
                                        5000,  10000, 2500, 2048, 1280, 5e5,   1e6,     0,       64000, 20000};
  for (unsigned r = 0; r < f.records; ++r) {
    const std::size_t at = 110 + 36 * r;
    const unsigned c = U(b, at + 32, 1) & (f.records < 30 ? 0x1F : 0xFF);
    if (c == 0) continue;
    f.physicalChannels.push_back(c);
    f.recordGains.push_back(kGains[(U(b, at + 33, 1) & 0x0F) | ((U(b, at + 34, 1) & 1) << 4)]);
    double slope = 0;
    std::memcpy(&slope, b.data() + at + 8, sizeof slope);
    f.recordSlopes.push_back(slope);
    double intercept = 0;
    std::memcpy(&intercept, b.data() + at + 16, sizeof intercept);
    f.recordIntercepts.push_back(intercept);
    float scale = 0;
    std::memcpy(&scale, b.data() + at, 4);
    f.displayScales.push_back(scale);
    f.unitTags.push_back(std::string(b.c_str() + at + 24, strnlen(b.c_str() + at + 24, 6)));
  }
  if (f.physicalChannels.size() != f.channels) f.problems.push_back("records in use differ from the channel count");
  if (f.channels == 0) {
    f.problems.push_back("no channels");
    return f;
  }
  const std::uint64_t scanBytes = 2ull * f.channels;
  std::uint64_t sampleBytes = f.dataBytes;
  if (f.unfinished()) {
    sampleBytes = (b.size() - f.headerSize) / scanBytes * scanBytes;
  } else if (f.dataBytes % scanBytes != 0) {
    f.problems.push_back("dataBytes is not whole scans");
  }
  if (f.headerSize + sampleBytes > b.size()) {
    f.problems.push_back("samples run past the end");
    return f;
  }
  const std::uint64_t scanCount = sampleBytes / scanBytes;
  for (std::uint64_t s = 0; s < scanCount; ++s) {
    std::vector<std::int16_t> scan(f.channels);
    for (unsigned c = 0; c < f.channels; ++c) {
      scan[c] = static_cast<std::int16_t>(U(b, f.headerSize + s * scanBytes + 2 * c, 2));
    }
    f.scans.push_back(std::move(scan));
  }
  if (f.unfinished()) return f;
  const std::uint64_t trailer = f.headerSize + sampleBytes;
  if (f.eventMarkBytes % 4 != 0 || trailer + f.eventMarkBytes + f.annotationBytes > b.size()) {
    f.problems.push_back("trailer counts do not fit the file");
    return f;
  }
  for (std::uint32_t at = 0; at < f.eventMarkBytes; at += 4) {
    f.entries.push_back(static_cast<std::int32_t>(U(b, trailer + at, 4)));
  }
  const std::string block = b.substr(trailer + f.eventMarkBytes, f.annotationBytes);
  const std::string rest = b.substr(trailer + f.eventMarkBytes + f.annotationBytes);
  f.pool = rest;
  std::size_t at = 0;
  for (unsigned k = 0; k < f.channels; ++k) {
    const std::size_t nul = block.find('\0', at);
    if (nul == std::string::npos) {
      f.problems.push_back("annotation block short");
      break;
    }
    if (nul - at > 32) f.problems.push_back("annotation longer than 32");
    f.annotations.push_back(block.substr(at, nul - at));
    at = nul + 1;
  }
  if (at != block.size() && f.annotations.size() == f.channels) f.problems.push_back("annotation block too long");
  if (!f.pool.empty() && f.pool.back() != '\0') f.problems.push_back("comment pool not NUL-terminated");
  // Entries: a reference is at or below minus the scan count and points into the pool.
  const std::int64_t bound = -static_cast<std::int64_t>(scanCount);
  for (std::size_t i = 0; i < f.entries.size(); ++i) {
    const std::int64_t e = f.entries[i];
    if (e >= 0) {
      ReadMark m;
      m.scan = static_cast<std::uint32_t>(e);
      if (i + 1 >= f.entries.size()) {
        f.problems.push_back("stamp missing");
      } else {
        m.stamp = static_cast<std::uint32_t>(f.entries[++i]);
      }
      if (m.scan >= scanCount) f.problems.push_back("mark beyond the samples");
      f.marks.push_back(m);
    } else if (e > bound) {
      ReadMark m;
      m.scan = static_cast<std::uint32_t>(-e);
      f.marks.push_back(m);
    } else {
      const std::uint32_t offset = static_cast<std::uint32_t>(e) & 0x7FFFFFFFu;
      if (f.marks.empty() || f.marks.back().comment) {
        f.problems.push_back("reference without a mark");
        continue;
      }
      if (offset < f.annotationBytes || offset - f.annotationBytes >= f.pool.size()) {
        f.problems.push_back("reference outside the pool");
        continue;
      }
      f.marks.back().comment = std::string(f.pool.c_str() + (offset - f.annotationBytes));
    }
  }
  return f;
}

inline ReadDataFile ReadDataFileAt(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return ReadDataFileBytes(bytes);
}

}  // namespace kx::acq::test
