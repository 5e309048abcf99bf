// The card's volume kind, its directory entries and the walk over the directory blocks.
#include "devicemanager/card/card_directory.h"

#include <cstring>

#include "common/byte_order.h"

namespace kx::dm {
namespace {

// Turns raw card blocks into a volume description and a list of files. The boot block gives the
// volume kind, whose data offset is where the directory walk begins; the walk fetches block after
// block through the caller's reader, filters the entries and decodes the rest. The same data
// offset, with the cluster size, later turns an entry's first cluster into a card address. No
// state is kept between calls: results go into return values or the caller's list.
constexpr const char* kVolumeNames[] = {"DADAVER0", "VORNAXC1", "VORNAXC2"};
constexpr std::size_t kVolumeNameAt = 3;
constexpr std::size_t kVolumeLabelAt = 43;
constexpr std::size_t kVolumeLabelBytes = 11;
constexpr std::size_t kSectorsPerClusterAt = 13;
constexpr std::size_t kEntryBytes = 32;
constexpr std::size_t kEntriesPerBlock = kCardBlockBytes / kEntryBytes;
constexpr char kInstrumentFile[] = "HARDWARE.BIN";
constexpr std::uint8_t kDeletedMark = 0xE5;
constexpr std::size_t kAttributesAt = 11;
constexpr std::uint8_t kLongNameParts = 0x0F;

std::string twoDigits(int value) {
  return std::string(1, static_cast<char>('0' + value / 10 % 10)) + static_cast<char>('0' + value % 10);
}

// A deleted file (first name byte 0xE5) and a long-name part (attributes 0x0F, written when a
// computer changed the card) are no files: their clusters may already hold other data.
bool holdsFile(const std::uint8_t* entry) {
  return entry[0] != kDeletedMark && (entry[kAttributesAt] & kLongNameParts) != kLongNameParts;
}

std::string entryName(const std::uint8_t* entry) {
  return std::string(reinterpret_cast<const char*>(entry), 8) + "." +
         std::string(reinterpret_cast<const char*>(entry + 8), 3);
}

// The loadLe results are dereferenced unchecked because the fields read lie within the 32-byte
// span, the last one ending at byte 31. An impossible date throws before the entry reaches the
// list, so files appended earlier stay there.
CardFileEntry entryOf(const CardBlock& block, std::size_t index) {
  const std::span<const std::uint8_t> bytes(block.data() + index * kEntryBytes, kEntryBytes);
  CardFileEntry entry;
  entry.name = entryName(bytes.data());
  entry.size = *loadLe<std::uint32_t>(bytes, 28);
  entry.firstCluster = *loadLe<std::uint16_t>(bytes, 26);
  const FatDateTime when = DecodeFatDateTime(*loadLe<std::uint16_t>(bytes, 24), *loadLe<std::uint16_t>(bytes, 22));
  entry.timeText = FatTimeText(when);
  const auto stamp = FatDateTimeValue(when);
  if (!stamp) throw CardDirectoryError("Invalid date or time of card file " + entry.name + ": " + entry.timeText);
  entry.timeStamp = *stamp;
  entry.savedUtc = DayCountToUnix(*stamp);
  return entry;
}

// Appends the files of entries first..15 of a block; false once an entry ends the directory
// (the rest of the block is still examined).
bool examineBlock(const CardBlock& block, std::size_t first, bool skipInstrumentFile,
                  std::vector<CardFileEntry>& list, int& added) {
  bool more = true;
  for (std::size_t i = first; i < kEntriesPerBlock; ++i) {
    if (block[i * kEntryBytes] == 0) {
      more = false;
      continue;
    }
    // The name counts only in slot 1 of the first block, the one call that passes
    // skipInstrumentFile as true; a file of that name elsewhere is listed.
    if (skipInstrumentFile && i == 1 && entryName(block.data() + kEntryBytes) == kInstrumentFile)
      continue;
    if (!holdsFile(block.data() + i * kEntryBytes)) continue;
    list.push_back(entryOf(block, i));
    ++added;
  }
  return more;
}

}  // namespace

// The position in kVolumeNames is the kind number that CardVolumeOf and ReadCardListing compare
// with, so reordering the names changes the offset and listing a card gets.
int CardVolumeIndex(const CardBlock& bootBlock) {
  for (int kind = 0; kind < 3; ++kind)
    if (std::memcmp(bootBlock.data() + kVolumeNameAt, kVolumeNames[kind], 8) == 0) return kind;
  return -1;
}

CardVolume CardVolumeOf(const CardBlock& bootBlock) {
  CardVolume volume;
  volume.kind = CardVolumeIndex(bootBlock);
  volume.dataOffset = volume.kind == 2 ? kCardDataOffsetKind2 : kCardDataOffset;
  volume.clusterSize = static_cast<std::uint32_t>(bootBlock[kSectorsPerClusterAt]) * kCardBlockBytes;
  volume.label.assign(reinterpret_cast<const char*>(bootBlock.data() + kVolumeLabelAt), kVolumeLabelBytes);
  return volume;
}

std::optional<std::uint32_t> CardFileAddress(const CardVolume& volume, std::uint16_t firstCluster) {
  if (firstCluster < 2) return std::nullopt;
  // Widened to 64 bits before multiplying, so that a large cluster number gives a detectable
  // overflow instead of a wrapped address. Cluster 5 with 4096-byte clusters at data offset 64000
  // gives 3 x 4096 + 64000 + 16384 = 92672.
  const std::uint64_t address = static_cast<std::uint64_t>(firstCluster - 2) * volume.clusterSize +
                                volume.dataOffset + kCardRootDirectoryBytes;
  if (address > 0xFFFFFFFFu) return std::nullopt;
  return static_cast<std::uint32_t>(address);
}

// Date 0x3A41 splits into 29, 2 and 1, time 0x7B2F into 15, 25 and 15, which is 2/1/2009 15:25:30.
// Nothing is range checked here: a month of 0 or 15 passes through and is left to
// FatDateTimeValue.
FatDateTime DecodeFatDateTime(std::uint16_t date, std::uint16_t time) {
  return FatDateTime{1980 + (date >> 9), (date >> 5) & 0x0F, date & 0x1F,
                     time >> 11,         (time >> 5) & 0x3F, 2 * (time & 0x1F)};
}

std::string FatTimeText(const FatDateTime& t) {
  return std::to_string(t.hour) + ":" + twoDigits(t.minute) + ":" + twoDigits(t.second) + " " +
         std::to_string(t.month) + "/" + std::to_string(t.day) + "/" + std::to_string(t.year) + " UTC";
}

std::optional<TDateTime> FatDateTimeValue(const FatDateTime& t) {
  return EncodeDateTime(t.year, t.month, t.day, t.hour, t.minute, t.second);
}

int ReadCardDirectory(const CardBlockReader& read, std::uint32_t firstAddress,
                      std::vector<CardFileEntry>& list, int failureLimit) {
  int added = 0;
  const auto first = read(CardAddressText(firstAddress));
  // An unreadable first block gives the same 0 as an empty directory; the failure limit applies to
  // later blocks.
  if (!first) return 0;
  bool more = examineBlock(*first, 1, true, list, added);
  std::uint64_t address = firstAddress;
  int failures = 0;
  while (more && failures < failureLimit) {
    address += kCardBlockBytes;
    if (address > 0xFFFFFFFFu) break;
    const auto block = read(CardAddressText(static_cast<std::uint32_t>(address)));
    if (!block) {
      // The address moves on before the next read, so an unreadable block is skipped rather than
      // asked for again by this loop.
      ++failures;
      continue;
    }
    failures = 0;
    more = examineBlock(*block, 0, false, list, added);
  }
  return added;
}

}  // namespace kx::dm
