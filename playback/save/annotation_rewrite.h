// Rewriting the channel annotation block of a finished data file (the block between the event-mark
// entries and the comment pool of its trailer).
//
// A block of the same size is written over the old one in one write: the counts of the header
// stay right whatever part of it reached the disk. A block of another size moves the comment pool
// and every comment reference with it, and needs a new header count: the new file is written
// beside the old one (the samples copied, the header's annotation count, the entries with their
// references moved, the block and the pool), synced, and renamed over the old one in one step, so
// the file on disk is at every moment either the old one or the new one, each whole.
#pragma once

#include <string>

#include "playback/file/open_file_state.h"

namespace kx::pb {

// Writes `block` (the channels' texts, each with its NUL) as the annotation block of the viewed
// file, whose handle the caller opened for writing: 0, or 1 after message 5, 1, 3 or 386 with the
// file's name. On success the header image's annotation count and the annotation text follow the
// new block; either way the mark image is reloaded on its next use.
int RewriteAnnotationBlock(OpenFileState& state, const std::string& block);

}  // namespace kx::pb
