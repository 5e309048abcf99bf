// RefreshGrowingFile: re-reads the counts of a file the acquisition program may still be writing
// and moves the end of the data with it; takes the event marks and annotations that arrived in
// the side files; notices a recording that was finished since the last look (then the trailer
// replaces the side files). An edition may refresh its own files (FileEdition::RefreshFile).
#pragma once

#include "playback/file/open_file_state.h"

namespace kx::pb {

inline constexpr int kRefreshNothingNew = 0;
inline constexpr int kRefreshGrew = 1;       // data, side-file marks, or a failed annotation re-read
inline constexpr int kRefreshFinished = -1;  // finished since the last look and nothing grew

// Only for current headers (0 otherwise). A file that cannot be reopened, or whose finished
// header no longer fits the file, raises the program's exception 2. The state's onDataGrew runs
// whenever the data the program reads changed: grown, its end moved, or finished since.
int RefreshGrowingFile(OpenFileState& state);

// The refresh's reopen: the write handle again when the file is being written, else shared
// reading (error message 2 and exception 2 when the file is gone).
void ReopenForRefresh(OpenFileState& state);

}  // namespace kx::pb
