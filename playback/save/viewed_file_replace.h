// Replacing the viewed file whole: its new contents are written into a copy beside it, synced,
// and renamed over it in one step (plat::StagedCopy), so that the file on disk is at every moment
// either the old one or the new one, each whole. This program's own handle refuses deletion, and
// a file held that way is not replaced: the handle lets the file go for the rename and is opened
// again, in the same mode, on whichever file then bears the name.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "platform/file.h"
#include "playback/file/open_file_state.h"
#include "playback/file/playback_strings.h"

namespace kx::pb {

// How a replace of the viewed file ended.
struct ViewedFileReplace {
  bool replaced = false;
  // Why the new file was not written (cannotRead or cannotWrite); nothing when it was written
  // and the rename was refused (another program holds the file without sharing deletion).
  std::optional<PbString> failure;
  // The rename was refused because another open of the file (another window showing it) does
  // not share deletion.
  bool heldElsewhere = false;
};

// Copies the `count` bytes at `from` of the viewed file to `to` of `out`: nothing, or
// cannotRead / cannotWrite.
std::optional<PbString> CopyViewedBytes(OpenFileState& state, std::uint64_t from, plat::File& out, std::uint64_t to,
                                        std::uint64_t count);

// `fill` writes the new contents into the copy (nothing, or the message of its failure). The
// handle holds the file in its mode afterwards, as ReopenDataFile leaves it.
ViewedFileReplace ReplaceViewedFile(OpenFileState& state,
                                    const std::function<std::optional<PbString>(plat::File&)>& fill);

}  // namespace kx::pb
