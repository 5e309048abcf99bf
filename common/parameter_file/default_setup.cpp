// Save Default Setup's byte ranges.
#include "common/parameter_file/default_setup.h"

#include <algorithm>
#include <cstring>

#include "common/byte_order.h"

namespace kx {
namespace {

class Bytes {
 public:
  template <class T>
  Bytes& put(T value) {
    const auto at = data_.size();
    data_.resize(at + sizeof(T));
    std::memcpy(data_.data() + at, &value, sizeof(T));
    return *this;
  }
  Bytes& put(const void* bytes, std::size_t count) {
    const auto* p = static_cast<const std::uint8_t*>(bytes);
    data_.insert(data_.end(), p, p + count);
    return *this;
  }
  std::vector<std::uint8_t> take() { return std::move(data_); }

 private:
  std::vector<std::uint8_t> data_;
};

}  // namespace

unsigned headerImageRoom(const ParameterFileLayout& layout, std::uint64_t fileSize) {
  const std::uint64_t start = std::uint64_t{layout.headerImageOffset} + DATA_FILE_HEADER_BYTES;
  if (fileSize < start) return 0;
  return static_cast<unsigned>((fileSize - start) / CHANNEL_RECORD_BYTES);
}

std::vector<FilePatch> defaultSetupPatches(const DefaultSetup& s, const ParameterFileLayout& layout,
                                           std::uint64_t fileSize) {
  std::vector<FilePatch> patches;
  patches.push_back({116, Bytes().put(s.displayModeCode).take()});
  patches.push_back({kSettingsRunOffset, Bytes()
                                             .put(s.updateInterval)
                                             .put(s.scrollLimit)
                                             .put(s.skipFactor)
                                             .put(s.reserved942)
                                             .put(s.acquisitionOptions)
                                             .put(s.sampleRateDivisor)
                                             .put(s.markSizing)
                                             .take()});
  Bytes flags;
  flags.put(s.acquisitionFlags).put(s.rmsWindowSize);
  if (s.acquisitionFlags & AcquisitionFlag::exitOnFull) {
    flags.put(s.windowOrigin[0]).put(s.windowOrigin[1]);
  }
  patches.push_back({offsetof(ParameterBlock, acquisitionFlags), flags.take()});
  patches.push_back({offsetof(ParameterBlock, f2vWindowSamples),
                     Bytes().put(s.f2vWindowSamples).put(s.f2vTrigger).take()});
  if (s.writeMaxUsbBurstDivisor) {
    patches.push_back({offsetof(ParameterBlock, maxUsbBurstDivisor),
                       Bytes().put(s.maxUsbBurstDivisor).take()});
  }

  if (layout.channels > 0) {
    Bytes table;
    const ChannelAnnotation empty{};
    for (unsigned c = 0; c < layout.channels; ++c) {
      const ChannelAnnotation& entry = c < s.annotations.size() ? s.annotations[c] : empty;
      table.put(entry.data(), entry.size());
    }
    patches.push_back({layout.annotationOffset, table.take()});
  }

  const unsigned written = std::min({layout.channels, s.recordedChannels,
                                     static_cast<unsigned>(s.records.size()),
                                     headerImageRoom(layout, fileSize)});
  const std::uint32_t headerSize = headerSizeFor(written);
  DataFileHeader header = s.header;  // the caller's copy keeps its own values
  header.headerSize = static_cast<std::uint16_t>(headerSize);
  header.dataBytes = static_cast<std::uint32_t>(
      s.defaultFileSize > headerSize ? s.defaultFileSize - headerSize : 0);
  Bytes image;
  image.put(&header, sizeof header);
  image.put(s.records.data(), std::size_t{written} * CHANNEL_RECORD_BYTES);
  patches.push_back({layout.headerImageOffset, image.take()});
  return patches;
}

}  // namespace kx
