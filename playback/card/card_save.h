// File Save of a card recording in the memory-card edition. A recording the instrument may still
// be writing is completed on the user's word ("Is acquisition complete on this file?"): a
// wrapping ring (state 0x80) becomes a complete circular recording (0xC0) whose oldest scan is
// the one under the cursor, with its start and stop times moved back accordingly; a growing
// recording (0x40) becomes a finished one (0x00) cut after its trailer. Marks the sample search
// found are written into the trailer (then the next open reads them there and searches no
// more). The header goes back with its end mark at byte 1534.
//
// The save holds the file with write access denied to every other open (the share lock our
// programs honour), and checks the file's length again before it cuts it: a file that changed
// length since it was read is not cut. A save that writes found marks builds the new file beside
// the old one and renames it over it, so that a program stopped part-way leaves one or the other.
#pragma once

#include <cstdint>

#include "playback/card/card_edition.h"
#include "playback/save/data_file_save.h"

namespace kx::pb::card {

struct CardSaveContext {
  const SavedView* view = nullptr;  // the display state to store; none: the header's own
  std::int64_t cursorSample = 0;    // the data cursor (sample-word index), the new wrap point of a ring
  SaveContext ordinary;             // for ordinary data files opened in the edition
};

// 0 saved, 1 not saved (failure after its message, or Cancel). Ordinary data files are saved as
// the playback program saves them.
int SaveCardFile(OpenFileState& state, CardEdition& edition, const CardSaveContext& context);

// The marks the search found in a complete card recording, written into its trailer before the
// annotation block and the comments, and their byte count into the header on disk: a rewrite of
// the trailer then finds the marks, the annotations and the comments where the header says.
// 0 (also when there is nothing to write), or 1 after its message.
int SaveFoundMarks(OpenFileState& state, CardEdition& edition);

}  // namespace kx::pb::card
