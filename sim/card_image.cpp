// Generated card recordings and the FAT-like card image around them.
#include "sim/card_image.h"

#include <algorithm>
#include <chrono>
#include <cstring>

#include "common/byte_order.h"
#include "common/card_recording.h"
#include "sim/waveform.h"

namespace kx::sim {
namespace {

// Builds card recordings and whole card images as byte vectors, keeping no state between calls.
// GenerateCardRecording fills a header, turns it into bytes and appends the samples scan by scan.
// BuildCardImage writes the boot block, the root directory and the file contents into a
// zero-filled image. File positions exist twice, as cluster numbers in the directory and as byte
// addresses from CardImageFileAddress; both count with clustersFor and must stay in step. No
// allocation table is filled in, so files are found by their consecutive clusters.
constexpr uint32_t kBlock = 512;
// Room for 512 entries of 32 bytes, the volume's and the instrument file's included.
constexpr uint32_t kRootDirectoryBytes = 0x4000;
constexpr size_t kEntryBytes = 32;
constexpr uint32_t kInstrumentFileBytes = 512;

// Cuts longer text at the width, pads shorter text with spaces and writes no terminator.
void putText(std::vector<uint8_t>& image, size_t at, const std::string& text, size_t width) {
  for (size_t i = 0; i < width; ++i) image[at + i] = static_cast<uint8_t>(i < text.size() ? text[i] : ' ');
}

// FAT date and time words of a moment (UTC).
std::pair<uint16_t, uint16_t> fatDateTime(int64_t unixSeconds) {
  using namespace std::chrono;
  const sys_seconds at{seconds{unixSeconds}};
  // Rounding down, not towards zero, keeps the time of day non-negative for moments before 1970.
  const sys_days day = floor<days>(at);
  const year_month_day date{day};
  const hh_mm_ss time{at - day};
  const int y = static_cast<int>(date.year()) - 1980;
  // Bits 9 up hold the years since 1980, bits 5-8 the month and bits 0-4 the day: 1600000000 is
  // 2020-09-13 12:26:40, giving 0x512D here and 0x6354 for the time.
  const uint16_t dateWord = static_cast<uint16_t>((y << 9) | (static_cast<unsigned>(date.month()) << 5) |
                                                  static_cast<unsigned>(date.day()));
  const uint16_t timeWord = static_cast<uint16_t>((time.hours().count() << 11) | (time.minutes().count() << 5) |
                                                  (time.seconds().count() / 2));
  return {dateWord, timeWord};
}

void putEntry(std::vector<uint8_t>& image, size_t at, const std::string& name, const std::string& ext,
              uint8_t attributes, int64_t saved, uint16_t cluster, uint32_t size) {
  putText(image, at, name, 8);
  putText(image, at + 8, ext, 3);
  image[at + 11] = attributes;
  const auto [date, time] = fatDateTime(saved);
  std::span<uint8_t> entry(image.data() + at, kEntryBytes);
  storeLe<uint16_t>(entry, 22, time);
  storeLe<uint16_t>(entry, 24, date);
  storeLe<uint16_t>(entry, 26, cluster);
  storeLe<uint32_t>(entry, 28, size);
}

// Rounds up, with one cluster even for an empty file so that the next file gets a start of its
// own. With 4096-byte clusters, 4096 bytes take 1 and 4097 take 2.
uint32_t clustersFor(uint32_t bytes, uint32_t clusterSize) {
  return std::max<uint32_t>(1, (bytes + clusterSize - 1) / clusterSize);
}

}  // namespace

// Also applied by CardRecording::Start to a configured header, so it touches nothing but these
// fields. The strip count is held to 1-16 while the channel count is stored as given.
void SetCardLayout(CardRecordingHeader& h, unsigned channels) {
  h.fixed.channelCount = static_cast<uint16_t>(channels);
  h.fixed.rateDivisor = 1;
  h.fixed.channelTableOffset = kChannelTableOffset;
  h.fixed.channelRecordSize = kChannelRecordSize;
  h.fixed.headerSize = kCardHeaderSize;
  h.fixed.screenFormat = 1;
  h.fixed.slotsAndGrid = 1;
  h.fixed.stripCount = static_cast<uint8_t>(std::clamp(channels, 1u, 16u));
  h.fixed.compressionSetting = 1;
  h.endMark = HEADER_END_MARK;
}

int16_t GeneratedSample(const CardRecordingSpec& recording, unsigned c, uint32_t k) {
  if (recording.markerChannel && c + 1 == recording.channels) return 0;
  // Waveforms are numbered from 1, hence c + 1. Clearing the two low bits keeps the flag bits 0:
  // 1003 becomes 1000.
  return static_cast<int16_t>(waveformValue(defaultWaveform(c + 1), k) & ~3);
}

std::vector<uint8_t> GenerateCardRecording(const CardRecordingSpec& recording) {
  CardRecordingHeader h{};
  SetCardLayout(h, recording.channels);
  h.fixed.dataBytes = recording.scans * recording.channels * 2;
  h.fixed.sampleInterval = recording.interval;
  h.fixed.startTime = recording.startTime;
  h.fixed.stopTime = recording.stopTime;
  h.fixed.displayOptions2 = recording.recordingState & kCardStateMask;
  setCardWritePosition(h, recording.writePosition.value_or(recording.scans));
  for (unsigned c = 0; c < recording.channels && c < kCardChannelRecords; ++c) {
    ChannelRecord& r = h.channels[c];
    r.displayScale = kDefaultDisplayScale;
    r.calSlope = kDefaultCalSlope;
    std::memcpy(r.unitTag, kDefaultUnitTag, 4);
    r.physicalChannel = static_cast<uint8_t>(c + 1);
  }
  // Must follow the loop, which has just given this record an ordinary channel number. The check
  // on channels keeps the index from wrapping below 0.
  if (recording.markerChannel && recording.channels >= 1) h.channels[recording.channels - 1].physicalChannel = kEventMarkerChannel;
  h.countRangeBlock[36] = 0x8000;

  std::vector<uint8_t> bytes(CARD_HEADER_BYTES + h.fixed.dataBytes);
  recordToBytes(h, std::span<uint8_t>(bytes));
  size_t at = CARD_HEADER_BYTES;
  // Samples are interleaved: channel c of scan k lies 2 x (k x channels + c) bytes after the
  // header, so with 2 channels scan 3, channel 1 is at 14.
  for (uint32_t k = 0; k < recording.scans; ++k)
    for (unsigned c = 0; c < recording.channels; ++c, at += 2)
      storeLe<int16_t>(bytes, at, GeneratedSample(recording, c, k));
  return bytes;
}

uint32_t CardImageDataOffset(int volumeKind) { return volumeKind == 2 ? 0x1E800 : 64000; }

// Adds up the clusters of everything before file i. With the default card, the instrument file
// takes cluster 2 and file 0 starts at cluster 3: 4096 + 64000 + 16384 = 84480. The index may
// equal the number of files, which gives the end of the last file's clusters.
uint32_t CardImageFileAddress(const CardImageSpec& card, size_t i) {
  const uint32_t clusterSize = card.sectorsPerCluster * kBlock;
  uint32_t cluster = 2;
  if (card.instrumentFile) cluster += clustersFor(kInstrumentFileBytes, clusterSize);
  for (size_t f = 0; f < i; ++f) cluster += clustersFor(static_cast<uint32_t>(card.files[f].bytes.size()), clusterSize);
  return (cluster - 2) * clusterSize + CardImageDataOffset(card.volumeKind) + kRootDirectoryBytes;
}

std::vector<uint8_t> BuildCardImage(const CardImageSpec& spec) {
  static const char* kNames[] = {"DADAVER0", "VORNAXC1", "VORNAXC2"};
  const uint32_t clusterSize = spec.sectorsPerCluster * kBlock;
  const uint32_t dataOffset = CardImageDataOffset(spec.volumeKind);
  const uint32_t end = CardImageFileAddress(spec, spec.files.size());
  std::vector<uint8_t> image(std::max<uint32_t>(end, dataOffset + kRootDirectoryBytes), 0);

  putText(image, 3, spec.volumeKind >= 0 && spec.volumeKind <= 2 ? kNames[spec.volumeKind] : "NOVOLUME", 8);
  image[13] = spec.sectorsPerCluster;
  putText(image, 43, spec.label, 11);
  image[510] = 0x55;
  image[511] = 0xAA;

  size_t entry = dataOffset;
  // The label is split 8 + 3, "LOGGER CARD" into "LOGGER C" and "ARD". The length check is needed
  // because substr throws when it starts past the end. Attribute 0x08 marks a volume label, which
  // owns no cluster.
  putEntry(image, entry, spec.label.substr(0, 8), spec.label.size() > 8 ? spec.label.substr(8, 3) : "", 0x08, 0, 0, 0);
  entry += kEntryBytes;
  uint16_t cluster = 2;
  if (spec.instrumentFile) {
    // Only the entry is written; the file's cluster keeps its zeros.
    putEntry(image, entry, "HARDWARE", "BIN", 0x01, 0, cluster, kInstrumentFileBytes);
    cluster = static_cast<uint16_t>(cluster + clustersFor(kInstrumentFileBytes, clusterSize));
    entry += kEntryBytes;
  }
  for (size_t i = 0; i < spec.files.size(); ++i, entry += kEntryBytes) {
    const CardFile& file = spec.files[i];
    const uint32_t size = static_cast<uint32_t>(file.bytes.size());
    putEntry(image, entry, file.name, file.extension, 0x20, file.savedUtc, cluster, size);
    // The address is counted afresh from the file sizes, while the entry above took the running
    // cluster number, so a change to either count must be made to both.
    std::copy(file.bytes.begin(), file.bytes.end(), image.begin() + CardImageFileAddress(spec, i));
    cluster = static_cast<uint16_t>(cluster + clustersFor(size, clusterSize));
  }
  return image;
}

}  // namespace kx::sim
