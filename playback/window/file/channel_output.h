// The one-file-per-channel output of Save As: after each channel's file is written the next
// channel to write is chosen (every channel, or with "visible only" the next slot that shows a
// real channel, the transform channel in the second slot counting as the record after the last),
// its file named by replacing the extension's three characters (FormatChannelExtension) and
// created, and its 512-byte header prepared.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/file.h"
#include "ui/base/win_types.h"

namespace kx::pb {

struct ChannelOutput {
  std::string baseName;          // the output name chosen in the Save As dialog
  bool visibleOnly = false;
  std::vector<int> slotChannels; // channel of each slot (>= channels: empty; == channels: transform)
  int channels = 0;
  int transformRecord = -1;      // the transform's record index (the channel count), -1 without
  int next = 0;                  // the channel index or slot to look at next
  int current = -1;              // the channel being written
  plat::File file;
  std::string fileName;
};

inline constexpr int kNoChannelLeft = -1;
inline constexpr int kCloseFailed = -2;

// Closes the previous channel's file (kCloseFailed when that fails), finds the next channel
// (kNoChannelLeft when none is left) and creates its file (message 0 and kNoChannelLeft when it
// cannot be made). The channel index otherwise.
int NextChannelOutputFile(ChannelOutput& out, ui::HWND owner);

}  // namespace kx::pb
