// RefreshGrowingFile: re-reads the counts of a file the acquisition program may still be writing
// and moves the end of the data with it; takes the event marks and annotations that arrived in
// the side files; notices a recording that was finished since the last look (then the trailer
// replaces the side files).
#pragma once

#include "playback/file/open_file_state.h"

namespace kx::pb {

inline constexpr int kRefreshNothingNew = 0;
inline constexpr int kRefreshGrew = 1;       // data, side-file marks, or a failed annotation re-read
inline constexpr int kRefreshFinished = -1;  // finished since the last look and nothing grew

// Only for current headers (0 otherwise). A file that cannot be reopened, or whose finished
// header no longer fits the file, raises the program's exception 2.
int RefreshGrowingFile(OpenFileState& state);

}  // namespace kx::pb
