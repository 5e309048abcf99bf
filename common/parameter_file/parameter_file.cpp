// Finding and loading the parameter file.
#include "common/parameter_file/parameter_file.h"

#include <cstring>

#include "common/byte_order.h"
#include "platform/filenames.h"
#include "platform/folders.h"
#include "platform/staged_copy.h"

namespace kx {
namespace {

// Locates the parameter file, checks it against the layout its size selects, and keeps its opening
// bytes in memory. load does the checks in order, since the size gives the layout and the layout
// gives the offsets read next. The annotations are then served from memory, while readHeaderImage
// goes back to the file that load left open, so it must run before close().
constexpr std::int64_t kImageSizeFieldOffset = 6;  // header size (u16), then data bytes (u32)

// A read can succeed with fewer bytes at the file's end, so the count is checked as well.
bool readExactly(plat::File& file, void* buffer, std::uint32_t count) {
  plat::DWORD done = 0;
  return file.read(buffer, count, &done) && done == count;
}

}  // namespace

std::optional<std::uint64_t> headerImageBytes(std::uint16_t headerSize) {
  const auto records = recordCountFromHeaderSize(headerSize);
  if (!records) return std::nullopt;
  // The header size counts a 2-byte end mark that this file does not store: 688 means 16 records,
  // but 110 + 576 = 686 bytes here.
  return std::uint64_t{DATA_FILE_HEADER_BYTES} + std::uint64_t{CHANNEL_RECORD_BYTES} * *records;
}

std::optional<std::string> findParameterFile(const std::string& programFolder,
                                             std::string* triedPath) {
  // The current folder wins when both folders hold a copy.
  std::string found = plat::FindFileNoCase(plat::CurrentFolder(), kParameterFileName);
  if (found.empty()) found = plat::FindFileNoCase(programFolder, kParameterFileName);
  if (!found.empty()) return found;
  if (triedPath) *triedPath = plat::JoinPath(programFolder, kParameterFileName);
  return std::nullopt;
}

std::optional<ParameterFile> ParameterFile::load(const std::string& path,
                                                 ParameterFileError* error) {
  ParameterFileError ignored;
  ParameterFileError& result = error ? *error : ignored;
  ParameterFile pf;
  pf.path_ = path;
  // The whole-file rewrite a stopped writer left beside the file (parameter_patch.h) goes, so
  // that every program's start clears it.
  plat::StagedCopy::RemoveLeftOver(path);
  // Deletion is not shared, so while this handle is open a writer that cannot rename a new file
  // into place writes into this one instead.
  pf.file_ = plat::File::Open(path, plat::FileAccess::Read, plat::FileShare::ReadWrite,
                              plat::FileDisposition::OpenExisting);
  if (!pf.file_.isOpen()) {
    result = ParameterFileError::cannotOpen;
    return std::nullopt;
  }
  const std::int64_t size = pf.file_.seek(0, plat::SeekFrom::End);
  if (size < 0) {
    result = ParameterFileError::sizeUnknown;
    return std::nullopt;
  }
  pf.fileSize_ = static_cast<std::uint64_t>(size);
  result = ParameterFileError::cannotRead;  // every failure from here on

  const auto layout = parameterFileLayout(pf.fileSize_);
  if (!layout || layout->bytesReadAtStart > pf.fileSize_) return std::nullopt;
  pf.layout_ = *layout;

  pf.startBytes_.resize(layout->bytesReadAtStart);
  if (pf.file_.seek(0) != 0 ||
      !readExactly(pf.file_, pf.startBytes_.data(), layout->bytesReadAtStart)) {
    return std::nullopt;
  }
  // The block is a copy: edits made through block() do not reach startBytes_, from which
  // annotation() reads.
  std::memcpy(&pf.block_, pf.startBytes_.data(), sizeof pf.block_);

  std::uint8_t sizes[6];
  const std::int64_t fieldOffset = std::int64_t{layout->headerImageOffset} + kImageSizeFieldOffset;
  if (pf.file_.seek(fieldOffset) != fieldOffset || !readExactly(pf.file_, sizes, sizeof sizes)) {
    return std::nullopt;
  }
  // The u32 follows the u16 without padding, so it is loaded from byte 2. B0 02 00 00 01 00 gives
  // 688 and 65536.
  pf.imageHeaderSize_ = *loadLe<std::uint16_t>(sizes, 0);
  pf.imageDataBytes_ = *loadLe<std::uint32_t>(sizes, 2);

  // The records the image names must lie inside the file.
  const auto imageBytes = headerImageBytes(pf.imageHeaderSize_);
  // An image ending exactly at the file's end is accepted: 2048 + 686 = 2734. One more record
  // would need 2770 bytes and is refused.
  if (!imageBytes || layout->headerImageOffset + *imageBytes > pf.fileSize_) return std::nullopt;

  result = ParameterFileError::none;
  return pf;
}

std::optional<ChannelAnnotation> ParameterFile::annotation(unsigned channel) const {
  if (channel >= layout_.channels) return std::nullopt;
  const std::size_t offset = layout_.annotationOffset + std::size_t{kAnnotationEntryBytes} * channel;
  // With the table at 144, channel 15 takes bytes 624 to 655; an entry not wholly inside the
  // loaded bytes gives nothing.
  if (offset + kAnnotationEntryBytes > startBytes_.size()) return std::nullopt;
  ChannelAnnotation entry;
  std::memcpy(entry.data(), startBytes_.data() + offset, entry.size());
  return entry;
}

unsigned ParameterFile::imageRecords() const {
  // load refuses a header size without a record count, so a loaded file does not reach the 0.
  return recordCountFromHeaderSize(imageHeaderSize_).value_or(0);
}

std::optional<HeaderImage> ParameterFile::readHeaderImage() {
  const std::int64_t offset = layout_.headerImageOffset;
  if (!file_.isOpen() || file_.seek(offset) != offset) return std::nullopt;
  HeaderImage image;
  // The count comes from the header size taken at load, not from the header read next.
  image.records.resize(imageRecords());
  if (!readExactly(file_, &image.header, sizeof image.header)) return std::nullopt;
  const std::uint32_t recordBytes =
      static_cast<std::uint32_t>(image.records.size() * CHANNEL_RECORD_BYTES);
  // An image without records is valid and needs no second read.
  if (recordBytes && !readExactly(file_, image.records.data(), recordBytes)) return std::nullopt;
  return image;
}

}  // namespace kx
