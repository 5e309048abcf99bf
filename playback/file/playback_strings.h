// The playback program's string table as far as the file layer uses it: the numbered texts of
// its messages, with the ids the code names. RegisterPlaybackStrings puts them into the process's
// string table (ui/window/string_table.h); the program's other layers add theirs beside them.
#pragma once

#include <cstdint>

namespace kx::pb {

enum class PbString : std::uint32_t {
  cannotOpen = 0,
  cannotRead = 1,
  cannotReopen = 2,
  cannotWrite = 3,
  cannotClose = 4,
  cannotSeek = 5,
  cannotReopenForWrite = 6,
  illegalHeaderValue = 7,
  unpackFirst = 11,
  dataBlockDiskError = 12,
  insertMedium = 13,
  tooShortForOlderHeader = 14,
  noMemoryForMarks = 64,
  noMemoryForAnnotation = 68,
  headerWithoutData = 116,
  timeInGap = 133,
  timeBeforeData = 134,
  timeAfterData = 135,
  noMemoryForPacked = 383,
  sixteenBitData = 385,
  noMemoryForMarkImage = 386,
  otherProcessWrites = 388,
  cardRecording = 464,
};

// Adds the file layer's texts to the process's string table.
void RegisterPlaybackStrings();

}  // namespace kx::pb
