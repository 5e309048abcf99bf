// A data file's header on disk: the image the program writes (fixed part, R channel records, end
// mark), its validation when a file is read back, and the small file operations the recording
// routines share (whole writes at an offset, sync, truncation). Layout: common/data_file_header.h.
//
// A header read back is checked against the file before anything is allocated or sought from its
// counts: headerSize = 112 + 36 x R with bytes 4 and 5 = 110 and 36, the end mark at
// headerSize - 2, headerSize within the file, and for a finished file the samples, the entries
// (a multiple of 4) and the annotation block within the file.
//
// States of a data file, by its header counts (what the recovery looks for):
//   unfinished   dataBytes 1, annotationBytes 0: samples up to the end of the file (whole scans)
//   closing      dataBytes > 1, eventMarkBytes 0, annotationBytes 0: the sample length is durable,
//                anything after it is a trailer not yet complete; the side files still hold the
//                marks
//   finished     annotationBytes > 0 (one NUL per recorded channel at least)
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/channel_record.h"
#include "common/data_file_header.h"
#include "platform/file.h"

namespace kx::acq {

struct DataFileImage {
  DataFileHeader header{};
  std::vector<ChannelRecord> records;  // R records

  unsigned recordCount() const { return static_cast<unsigned>(records.size()); }
  std::uint32_t headerSize() const { return headerSizeFor(recordCount()); }
  unsigned channels() const { return recordedChannels(header.channelCount, recordCount()); }
  std::uint32_t scanBytes() const { return 2u * (channels() ? channels() : 1u); }
  // Samples a second of all its channels, at the rate it was recorded with (0 when it has none).
  double totalRate() const { return header.sampleInterval > 0 ? channels() / header.sampleInterval : 0; }
  // Bytes 0-109, the records and the end mark.
  std::vector<std::uint8_t> bytes() const;
  // Bytes 4-109 and the records (what a rewrite puts at offset 4).
  std::vector<std::uint8_t> rewriteBytes() const;
};

enum class DataFileState { unfinished, closing, finished };

struct HeaderCheck {
  bool valid = false;
  DataFileState state = DataFileState::unfinished;
};

// The state a valid header says the file is in; invalid when the header does not fit the file.
HeaderCheck CheckHeader(const DataFileImage& image, std::uint64_t fileSize);

// Reads the header image of an open file (from offset 0): nothing when the file is too short or
// the geometry is wrong (headerSize, bytes 4-5, end mark).
std::optional<DataFileImage> ReadHeaderImage(plat::File& file);

// Writes all of `bytes` at `offset`; false (with the system error) on a failed or short write.
bool WriteAt(plat::File& file, std::uint64_t offset, const void* bytes, std::size_t count);
// Reads exactly `count` bytes at `offset`.
bool ReadAt(plat::File& file, std::uint64_t offset, void* bytes, std::size_t count);
// Reads a whole (side) file; nothing on a failed read.
std::optional<std::string> ReadWhole(plat::File& file);
// Sets the end of the file at `length`.
bool CutAt(plat::File& file, std::uint64_t length);

}  // namespace kx::acq
