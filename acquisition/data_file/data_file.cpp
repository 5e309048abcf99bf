// Header image bytes, header checks and whole reads and writes (see data_file.h).
#include "acquisition/data_file/data_file.h"

#include <cstring>

namespace kx::acq {

// Turns a header image into its bytes on disk and back, and judges whether the counts in it fit
// the file. ReadHeaderImage proves the geometry before it sizes the records; CheckHeader then
// takes that image and the file's size and tells the file's state. bytes() writes the geometry
// fields into a copy, so the image itself may hold stale ones; with 3 records the result is 112 +
// 3 x 36 = 220 bytes.
std::vector<std::uint8_t> DataFileImage::bytes() const {
  std::vector<std::uint8_t> out(headerSize(), 0);
  DataFileHeader h = header;
  h.channelTableOffset = kChannelTableOffset;
  h.channelRecordSize = kChannelRecordSize;
  h.headerSize = static_cast<std::uint16_t>(headerSize());
  std::memcpy(out.data(), &h, sizeof h);
  if (!records.empty()) std::memcpy(out.data() + sizeof h, records.data(), records.size() * sizeof(ChannelRecord));
  const std::uint16_t mark = HEADER_END_MARK;
  std::memcpy(out.data() + out.size() - 2, &mark, 2);
  return out;
}

// Leaves out the first 4 bytes and the end mark, neither of which changes while the record count
// stays the same; 3 records give 220 - 6 = 214 bytes.
std::vector<std::uint8_t> DataFileImage::rewriteBytes() const {
  std::vector<std::uint8_t> all = bytes();
  return std::vector<std::uint8_t>(all.begin() + 4, all.end() - 2);
}

HeaderCheck CheckHeader(const DataFileImage& image, std::uint64_t fileSize) {
  HeaderCheck check;
  const DataFileHeader& h = image.header;
  const std::uint64_t hs = image.headerSize();
  // On this return the state is still the default, unfinished, so a caller must look at valid
  // before state.
  if (h.headerSize != hs || hs > fileSize) return check;
  if (h.dataBytes == kUnfinishedDataBytes && h.annotationBytes == 0) {
    check.valid = h.eventMarkBytes == 0;
    check.state = DataFileState::unfinished;
    return check;
  }
  // Samples are 2 bytes, so an odd count is rounded down: 1001 counts as 1000. The 64-bit type
  // keeps the sums below from wrapping at 32 bits.
  const std::uint64_t samples = h.dataBytes & ~1u;
  if (h.annotationBytes == 0 && h.eventMarkBytes == 0) {
    check.valid = hs + samples <= fileSize;
    check.state = DataFileState::closing;
    return check;
  }
  check.valid = h.eventMarkBytes % 4 == 0 &&
                hs + samples + h.eventMarkBytes + h.annotationBytes <= fileSize;
  check.state = DataFileState::finished;
  return check;
}

std::optional<DataFileImage> ReadHeaderImage(plat::File& file) {
  const std::int64_t size = file.size();
  if (size < static_cast<std::int64_t>(headerSizeFor(0))) return std::nullopt;
  DataFileImage image;
  if (!ReadAt(file, 0, &image.header, sizeof image.header)) return std::nullopt;
  const DataFileHeader& h = image.header;
  if (h.channelTableOffset != kChannelTableOffset || h.channelRecordSize != kChannelRecordSize) return std::nullopt;
  const std::optional<unsigned> records = recordCountFromHeaderSize(h.headerSize);
  // Computing the size back from the record count refuses a headerSize that lies between two whole
  // records, before anything is allocated from it.
  if (!records || headerSizeFor(*records) != h.headerSize || h.headerSize > size) return std::nullopt;
  if (*records > kHeaderImageMaxRecords) return std::nullopt;
  image.records.resize(*records);
  if (*records && !ReadAt(file, sizeof h, image.records.data(), *records * sizeof(ChannelRecord))) return std::nullopt;
  std::uint16_t mark = 0;
  if (!ReadAt(file, h.headerSize - 2u, &mark, 2) || mark != HEADER_END_MARK) return std::nullopt;
  return image;
}

bool WriteAt(plat::File& file, std::uint64_t offset, const void* bytes, std::size_t count) {
  if (file.seek(static_cast<std::int64_t>(offset)) < 0) return false;
  plat::DWORD done = 0;
  return file.write(bytes, static_cast<plat::DWORD>(count), &done) && done == count;
}

bool ReadAt(plat::File& file, std::uint64_t offset, void* bytes, std::size_t count) {
  if (file.seek(static_cast<std::int64_t>(offset)) < 0) return false;
  plat::DWORD done = 0;
  return file.read(bytes, static_cast<plat::DWORD>(count), &done) && done == count;
}

std::optional<std::string> ReadWhole(plat::File& file) {
  const std::int64_t size = file.size();
  if (size < 0) return std::nullopt;
  std::string bytes(static_cast<std::size_t>(size), '\0');
  // An empty file skips the read and gives an empty string, which a caller can tell from the
  // nothing of a failure.
  if (size > 0 && !ReadAt(file, 0, bytes.data(), bytes.size())) return std::nullopt;
  return bytes;
}

bool CutAt(plat::File& file, std::uint64_t length) {
  // The end is set at the file position, so a failed seek must leave the length alone.
  return file.seek(static_cast<std::int64_t>(length)) >= 0 && file.setEnd();
}

}  // namespace kx::acq
