// Finishing an unfinished packed file: the stream of f full-rate scans keeps every channel's
// words but its last, which move into a tail scan of one word per channel (flags cleared where the
// channel's last interval is incomplete) at the stream's end L, and the file is cut after it:
//   L = headerSize + 2 x sum_i floor(f / d_i) - 2 x (channels whose last interval is complete)
//   word k of channel i lies after the words of every interval ending before scan (k + 1) d_i - 1
//   and after the words of lower channels ending at that scan.
// A channel whose last interval is incomplete has no word for it in the file; its tail word is
// its last stored word (0 when it has none).
#pragma once

#include "playback/file/open_file_state.h"

namespace kx::pb {

// Writes the tail scan and cuts the file (the handle open for writing); sets dataBytes to
// 2N x f in the image, the end of the data and the packed layout. 0, or 1 after message 5, 1 or
// 3 with the file name.
int FinishPackedFile(OpenFileState& state);

}  // namespace kx::pb
