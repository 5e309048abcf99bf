// The card's volume and directory as the device manager reads them: the boot block names the
// volume kind, the sectors per cluster and the label; the root directory (FAT entries of 32 bytes,
// 16 per block) starts at the data offset of the volume kind, and a file's blocks start at
// (first cluster - 2) x cluster size + data offset + 16384.
//
// Directory entry (little-endian):
//   offset size  field
//   0      8     name (blank padded); a first byte 0 ends the directory
//   8      3     extension
//   22     2     time: bits 0-4 seconds / 2, bits 5-10 minutes, bits 11-15 hours
//   24     2     date: bits 0-4 day, bits 5-8 month, bits 9-15 year - 1980
//   26     2     first cluster
//   28     4     size in bytes
// Entry 0 of the first directory block is the volume's own entry; entry 1 named "HARDWARE.BIN"
// is the instrument's and is not listed.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "devicemanager/card/card_block.h"
#include "devicemanager/globals/day_count.h"

namespace kx::dm {

// One file of the card. timeStamp: the date-time (days since 1899-12-30, UTC) of timeText.
struct CardFileEntry {
  std::string name;  // 8 name characters, ".", 3 extension characters, blanks kept
  std::uint32_t size = 0;
  std::string timeText;  // "15:25:30 2/1/2009 UTC"
  std::uint16_t firstCluster = 0;
  TDateTime timeStamp = 0;
  std::int64_t savedUtc = 0;  // the same moment in seconds since 1970
};

// A directory entry whose date or time is impossible; what() names the file.
class CardDirectoryError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Volume kinds by the boot block's name ("DADAVER0", "VORNAXC1", "VORNAXC2" at block bytes 3-10,
// characters 5 to 12 of the block's reply); -1 for any other name.
int CardVolumeIndex(const CardBlock& bootBlock);

// Where a volume keeps its directory and files.
struct CardVolume {
  int kind = -1;
  std::uint32_t dataOffset = 0;   // cardDataOffset: the first directory block
  std::uint32_t clusterSize = 0;  // cardClusterSize: sectors per cluster x 512
  std::string label;              // boot-block bytes 43 to 53
};
inline constexpr std::uint32_t kCardDataOffset = 64000;
inline constexpr std::uint32_t kCardDataOffsetKind2 = 0x1E800;
inline constexpr std::uint32_t kCardRootDirectoryBytes = 0x4000;
inline constexpr std::uint32_t kCardVolumeTailAddress = 0x200;  // read after the directory

CardVolume CardVolumeOf(const CardBlock& bootBlock);
// The card byte address of a file's first block; nothing for a cluster below 2 or an address
// past 32 bits.
std::optional<std::uint32_t> CardFileAddress(const CardVolume& volume, std::uint16_t firstCluster);

// Decoded FAT date and time words.
struct FatDateTime {
  int year, month, day, hour, minute, second;
};
FatDateTime DecodeFatDateTime(std::uint16_t date, std::uint16_t time);
std::string FatTimeText(const FatDateTime& t);  // "9:05:02 3/12/2010 UTC"
// The date-time (day count) of the fields; nothing for an impossible date or time.
std::optional<TDateTime> FatDateTimeValue(const FatDateTime& t);

// Reads the directory whose first block is at `firstAddress` and appends its files to `list`;
// returns how many were appended. After `failureLimit` consecutive unreadable blocks past the
// first the directory counts as ended. Throws CardDirectoryError for an impossible date or time.
inline constexpr int kCardDirectoryFailureLimit = 3;
int ReadCardDirectory(const CardBlockReader& read, std::uint32_t firstAddress,
                      std::vector<CardFileEntry>& list,
                      int failureLimit = kCardDirectoryFailureLimit);

}  // namespace kx::dm
