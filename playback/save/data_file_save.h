// SaveDataFile (File Save): writes back into the viewed file. A finished file gets its header
// (the display state and the channel records) and end mark; a recording the acquisition program
// left unfinished is finished on the user's word: a packed file gets its tail scan, the side
// files become the trailer and are deleted; a file with an older header is converted in place to
// the current header with its marks as a trailer.
//
// The samples are never rewritten, and the writes come in an order that leaves a file both
// programs read at every step (each step synced before the next):
//   finishing   [packed: tail scan, cut] -> header "closing" (the sample length in whole scans,
//               no trailer counts; the acquisition program's recovery still rebuilds from the side
//               files) -> trailer, cut after it -> finished header -> side files deleted
//   older       the converted file (current header, the whole scans, trailer) written beside
//               as "<name>.new" and renamed over the file; when another program's open keeps the
//               file from being replaced: trailer after the whole scans -> the whole current
//               header in one write (on a failure the file is cut back to its old length)
//   otherwise   the header in one write
// Answering No to "Is acquisition complete on this file?" stores only the display state: the
// file stays an unfinished recording and keeps its side files, which hold its marks.
// A finishing stopped after its "closing" header (the program ended there) leaves the sample
// length with the side files beside it: the next open reads the marks from them and the next
// save writes their trailer without asking again. One stopped after the finished header leaves
// only side files the trailer already holds: the next save deletes them.
#pragma once

#include <cstdint>

#include "playback/file/open_file_state.h"
#include "playback/file/time_positions.h"
#include "playback/save/header_writer.h"

namespace kx::pb {

struct SaveContext {
  const SavedView* view = nullptr;       // the display state to store; none: the header's own
  TimePositions* positions = nullptr;    // the stop time of a recording finished here
  // An older header: the rate value worked out at open and whether it came from the decade code.
  std::uint32_t olderRateValue = 0;
  bool olderRateFromDecadeCode = false;
};

// Makes the viewed file's handle one that writes while others only read (unless it is one):
// 0, or 1 after its message.
int TakeWriteAccess(OpenFileState& state);

// 0 saved, 1 not saved (failure after its message, or Cancel). The caller refreshes a file that
// was unfinished (RefreshGrowingFile) afterwards.
int SaveDataFile(OpenFileState& state, const SaveContext& context);

}  // namespace kx::pb
