// Reading the parameter file DIZERARO.BIN: finding it, choosing its layout by its size
// (common/parameter_block.h), reading the ParameterBlock with the channel annotation table, and
// the default header image (a DataFileHeader and its channel records, no end mark).
//
// A file is refused (ParameterFileError::cannotRead) when no layout has its size, when it is
// shorter than the bytes its layout reads, or when its header image names more channel records
// than the file holds; nothing is ever read past the file's end. Sizes are computed in 64 bits.
//
// Worked example: a 2734-byte file is the 16-channel layout. Its first 1024 bytes are the block,
// the 16 annotations lie inside it at 144-655, and the header image starts at 2048:
//   2048  22 00 0A 00 6E 24 B0 02 00 00 01 00 ...   2 channels, header size 0x02B0 = 688
//                                                   (16 records), data bytes 0x00010000
// so the default data-file size is 65536 + 688 and the image ends exactly at 2048 + 110 + 576.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/channel_record.h"
#include "common/data_file_header.h"
#include "common/parameter_block.h"
#include "platform/file.h"

namespace kx {

// What went wrong, in the terms of the messages the programs show (each names the file).
enum class ParameterFileError {
  none,
  cannotOpen,   // not found, or the open failed ("Cannot open %s.")
  cannotRead,   // no layout, short read, a header image the file cannot hold ("Cannot read %s.")
  cannotWrite,  // a short write ("Cannot write %s.")
  cannotClose,  // ("Cannot close %s.")
  cannotSeek,   // a failed seek while writing ("Cannot seek %s.")
  sizeUnknown,  // the size could not be taken (no message)
};

// The channel annotation table entry of one channel: 32 characters, NUL-padded, not terminated
// when all 32 are used.
using ChannelAnnotation = std::array<char, kAnnotationEntryBytes>;

// The header image as read: the fixed header and its records.
struct HeaderImage {
  DataFileHeader header;
  std::vector<ChannelRecord> records;
};

// Where the parameter file is: `kParameterFileName` in the current folder, else in
// `programFolder` (names compared without regard to case). Nothing when neither has it;
// *triedPath (when given) then names the last path tried, for the message.
std::optional<std::string> findParameterFile(const std::string& programFolder,
                                             std::string* triedPath = nullptr);

class ParameterFile {
 public:
  // Opens the file for reading (sharing reads and writes, existing file only) and loads it; the
  // file stays open for the header image reader until close().
  static std::optional<ParameterFile> load(const std::string& path, ParameterFileError* error);

  const std::string& path() const { return path_; }
  std::uint64_t fileSize() const { return fileSize_; }
  const ParameterFileLayout& layout() const { return layout_; }
  const ParameterBlock& block() const { return block_; }
  ParameterBlock& block() { return block_; }

  unsigned annotationCount() const { return layout_.channels; }
  // Nothing for a channel beyond the table.
  std::optional<ChannelAnnotation> annotation(unsigned channel) const;

  // The header image's header-size field (image offset 6), its records ((size - 112) / 36) and
  // data-byte field (image offset 8); the default data-file size is data bytes + header size.
  std::uint16_t imageHeaderSize() const { return imageHeaderSize_; }
  unsigned imageRecords() const;
  std::uint32_t imageDataBytes() const { return imageDataBytes_; }
  std::uint64_t defaultFileSize() const {
    return std::uint64_t{imageDataBytes_} + imageHeaderSize_;
  }

  // Reads the whole header image from the open file; nothing on a failed seek or short read.
  std::optional<HeaderImage> readHeaderImage();
  // The open file (positioned anywhere), for readers that take the image from it.
  plat::File& file() { return file_; }
  bool isOpen() const { return file_.isOpen(); }
  // Closes the file; false when the close failed.
  bool close() { return file_.close(); }

 private:
  ParameterFile() = default;

  std::string path_;
  plat::File file_;
  std::uint64_t fileSize_ = 0;
  ParameterFileLayout layout_{};
  ParameterBlock block_{};
  std::vector<std::uint8_t> startBytes_;  // the bytes read at start: block, then annotations
  std::uint16_t imageHeaderSize_ = 0;
  std::uint32_t imageDataBytes_ = 0;
};

// Bytes a header image of `headerSize` occupies in the parameter file (no end mark); nothing for
// a header size below the fixed header and its end mark.
std::optional<std::uint64_t> headerImageBytes(std::uint16_t headerSize);

}  // namespace kx
