// Save Default Setup's byte ranges.
#include "common/parameter_file/default_setup.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "common/byte_order.h"

namespace kx {
namespace {

// Turns a set-up held in memory into a list of offsets and bytes, plus the file size they lead to,
// without touching the file itself. The layout, the record count and the file size depend on each
// other, so planSave settles them together before a range is built. It tries the program's wider
// table first, then the file's own layout, then that layout with the records cut to the room there
// is. Bytes builds the ranges: values are appended back to back, so the order of the put calls is
// the order in the file.
class Bytes {
 public:
  template <class T>
  Bytes& put(T value) {
    // The argument's type decides the width: a uint16_t adds 2 bytes, a uint32_t 4, with no
    // padding between. Changing a field's type in DefaultSetup therefore shifts every value put
    // after it.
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

bool sameLayout(const std::optional<ParameterFileLayout>& a, const ParameterFileLayout& b) {
  // An empty optional means that the size has no layout, which counts as different.
  return a && a->channels == b.channels && a->annotationOffset == b.annotationOffset &&
         a->headerImageOffset == b.headerImageOffset;
}

// Where the save puts the table and the image, how many records it writes and the file's size
// afterwards.
struct SavePlan {
  ParameterFileLayout layout;
  unsigned records;
  std::uint64_t fileSize;
};

// The plan for `layout` with up to `records` records, when the file it leaves reads back in
// that layout.
std::optional<SavePlan> planFor(const ParameterFileLayout& layout, std::size_t records,
                                std::uint64_t fileSize, std::uint64_t laidOutSize) {
  SavePlan plan{layout, static_cast<unsigned>(std::min<std::size_t>(layout.channels, records)), 0};
  const std::uint64_t imageEnd = std::uint64_t{layout.headerImageOffset} + DATA_FILE_HEADER_BYTES +
                                 std::uint64_t{plan.records} * CHANNEL_RECORD_BYTES;
  // The file never shrinks, and it grows to the image's end when needed: 16 records at image
  // offset 2048 end at 2048 + 110 + 16 x 36 = 2734.
  plan.fileSize = std::max({fileSize, imageEnd, laidOutSize});
  // Growing for the records can itself give a size that selects another layout; the plan is then
  // dropped and planSave goes on to its next choice.
  if (!sameLayout(parameterFileLayout(plan.fileSize), layout)) return std::nullopt;
  return plan;
}

// Whether the file's own layout would lose part of the set-up: recorded channels beyond its
// table, a record count that would tell the next start a narrower channel-number mask than the
// records were built with, or the annotation of a channel beyond its table.
bool ownLayoutLoses(const DefaultSetup& s, const ParameterFileLayout& own) {
  const auto records = static_cast<unsigned>(s.records.size());
  if (recordedChannels(s.header.channelCount, records) > own.channels) return true;
  if (channelCountMask(records) != channelCountMask(std::min(own.channels, records))) return true;
  for (std::size_t c = own.channels; c < s.annotations.size() && c < s.tableChannels; ++c) {
    // An entry that starts with a zero byte counts as empty, so dropping it loses nothing.
    if (s.annotations[c][0] != '\0') return true;
  }
  return false;
}

SavePlan planSave(const DefaultSetup& s, const ParameterFileLayout& own, std::uint64_t fileSize) {
  // A tableChannels of 0 fails the first test, which is how a set-up without a table size keeps
  // the file's layout.
  if (s.tableChannels > own.channels && ownLayoutLoses(s, own)) {
    const std::uint64_t laidOut = parameterFileSizeHolding(s.tableChannels);
    // The wider layout must have exactly the program's channel count; otherwise the file's own
    // layout is tried.
    if (const auto wider = parameterFileLayout(laidOut); wider && wider->channels == s.tableChannels) {
      if (auto plan = planFor(*wider, s.records.size(), fileSize, laidOut)) return *plan;
    }
  }
  if (auto plan = planFor(own, s.records.size(), fileSize, 0)) return *plan;
  // Reached when holding all the records would change the layout. The size stays, and the record
  // count is the smallest of table, records and room.
  const unsigned room = std::min({own.channels, static_cast<unsigned>(s.records.size()),
                                  headerImageRoom(own, fileSize)});
  return {own, room, fileSize};
}

}  // namespace

unsigned headerImageRoom(const ParameterFileLayout& layout, std::uint64_t fileSize) {
  const std::uint64_t start = std::uint64_t{layout.headerImageOffset} + DATA_FILE_HEADER_BYTES;
  // Without this test the unsigned subtraction below would wrap to a huge room.
  if (fileSize < start) return 0;
  // A partial record does not count: (2734 - 2158) / 36 = 16, and so does a file up to 35 bytes
  // longer.
  return static_cast<unsigned>((fileSize - start) / CHANNEL_RECORD_BYTES);
}

DefaultSetupWrite defaultSetupPatches(const DefaultSetup& s, const ParameterFileLayout& fileLayout,
                                      std::uint64_t fileSize) {
  const SavePlan plan = planSave(s, fileLayout, fileSize);
  const ParameterFileLayout& layout = plan.layout;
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
      // The whole table is written, so a channel without an entry has its old text in the file
      // cleared.
      const ChannelAnnotation& entry = c < s.annotations.size() ? s.annotations[c] : empty;
      table.put(entry.data(), entry.size());
    }
    patches.push_back({layout.annotationOffset, table.take()});
  }

  const unsigned written = plan.records;
  const std::uint32_t headerSize = headerSizeFor(written);
  DataFileHeader header = s.header;  // the caller's copy keeps its own values
  header.headerSize = static_cast<std::uint16_t>(headerSize);
  // Reading back adds the two fields: a default size of 66224 with 16 records gives 66224 - 688 =
  // 65536. A default size no larger than the header stores 0 instead of wrapping.
  header.dataBytes = static_cast<std::uint32_t>(
      s.defaultFileSize > headerSize ? s.defaultFileSize - headerSize : 0);
  Bytes image;
  image.put(&header, sizeof header);
  // Each branch of planSave limits the count to s.records.size(), so this copy stays inside the
  // vector.
  image.put(s.records.data(), std::size_t{written} * CHANNEL_RECORD_BYTES);
  patches.push_back({layout.headerImageOffset, image.take()});
  // A file laid out anew grows to the size of its new layout.
  const std::uint64_t end =
      std::max<std::uint64_t>(fileSize, layout.headerImageOffset + patches.back().bytes.size());
  // For example, 144 records in the 256-channel layout end at 9216 + 110 + 5184 = 14510, so a
  // shorter file gets 4032 zeros to reach 18542. The image must be the last patch pushed before
  // this, because its length gives the end.
  if (plan.fileSize > end) {
    patches.push_back({static_cast<std::uint32_t>(end), std::vector<std::uint8_t>(plan.fileSize - end, 0)});
  }
  return {std::move(patches), plan.fileSize};
}

}  // namespace kx
