// A data file's new version built beside it and put in its place by one rename, for a save that
// changes the file in more than one place where no order of writes in place leaves a file every
// step of which reads right (the trailer's layout and the header's counts of it). A program
// stopped part-way leaves the file as it was, or the new one whole.
//
// The copy is `<path>.new`: the first bytes of the file read through the saver's own handle, then
// the save's writes. The rename replaces the file only while no open of it refuses deletion (the
// saver closes its own handle first); when it cannot, the copy is removed and the file is as it was.
// A copy left by a program stopped before the rename is replaced by the file's next such save; the
// memory-card edition removes it when it opens the card recording again.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/file.h"
#include "playback/file/message_boxes.h"
#include "playback/file/open_file_state.h"

namespace kx::pb {

class StagedDataFile {
 public:
  StagedDataFile() = default;
  StagedDataFile(const StagedDataFile&) = delete;
  StagedDataFile& operator=(const StagedDataFile&) = delete;
  // Removes a copy that did not take the file's place.
  ~StagedDataFile();

  // Creates the copy of `path` holding the first `keep` bytes read from `source`, with the file's
  // permissions. The message of a failure (cannotRead, cannotWrite; nothing is left beside the file).
  std::optional<PbString> Begin(plat::File& source, const std::string& path, std::uint64_t keep);
  // The copy, for the save's writes.
  plat::File& file() { return staged_; }
  // Syncs and closes the copy: false (the copy removed) when that fails.
  bool Finish();
  // Renames the finished copy over the file: false (the copy removed, the file untouched) when
  // the file cannot be replaced.
  bool Replace();

  // Removes the copy a save of `path` left when it was stopped before the rename (one a save in
  // progress holds refuses deletion and stays).
  static void RemoveLeftOver(const std::string& path);

 private:
  void Remove();

  std::string path_, stagedPath_;
  plat::File staged_;
  bool created_ = false;
};

// The viewed file's new version: `writes` done on a copy of its first `keep` bytes, which then
// takes its place; the file's handle is opened again, in the mode it had, on the file that bears
// the name (a failure of that reopen is reported; the handle then reads shared). notReplaced: the
// file is as it was and the handle as before (the caller may write in place or give up);
// handleLost: the file is as it was and the handle could not be had back in its mode.
enum class Replacement { replaced, notReplaced, handleLost };
Replacement ReplaceViewedFile(OpenFileState& state, std::uint64_t keep, const std::function<bool(plat::File&)>& writes);

}  // namespace kx::pb
