// A file's new contents put in its place in one step: they are written whole into a copy beside
// it (with the file's permission bits), synced, and renamed over the file. A program that ends
// part-way leaves the file as it was, or the new file complete. Where the folder allows it the
// copy has no name while it is written (an unnamed file in the folder) and is named "<name>.new"
// only for its rename, so a program stopped part-way leaves nothing beside the file; elsewhere it
// is "<name>.new" from the start. A staged copy left under that name is written anew or removed
// by the next replace of that file, or removed by RemoveLeftOver.
//
// From its creation until it is renamed or deleted, the staged copy is held by an exclusive
// advisory lock (flock) on a second descriptor of it, which carries no share mode and so does not
// stand in the way of the rename. RemoveLeftOver deletes a copy only when it can take that lock
// at once, so a copy whose writer still lives (also between its close and its rename) stays.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "platform/file.h"

struct stat;

namespace plat {

class StagedCopy {
 public:
  // For the file `path` names (through links, so that the file itself is replaced, not the link).
  explicit StagedCopy(const std::string& path);
  ~StagedCopy();  // deletes a staged copy that was not put in place
  StagedCopy(const StagedCopy&) = delete;
  StagedCopy& operator=(const StagedCopy&) = delete;

  // Creates the copy, has `fill` write the new contents into it, then syncs and closes it: false
  // (with the error) when any of that fails; the copy is then gone.
  bool write(const std::function<bool(File&)>& fill);
  // The same in steps, for a writer that fills the copy as it goes: `create` gives the copy open
  // for writing (not open, with the error, when it cannot be made); `finish` syncs and closes it,
  // or, when `filled` is false or that fails, deletes it: false then.
  File create();
  bool finish(File& copy, bool filled = true);
  // Renames the written copy over the file: false (with the error) when that is refused, for
  // example because another open of the file does not share deletion; the copy is then gone and
  // the file as it was.
  bool replace();

  const std::string& target() const { return target_; }

  // The whole of it for contents at hand: `count` bytes put in place of the file `path` names
  // (write, then replace); false with the error, the file then as it was. Where the folder
  // refuses the copy but the file may be written, the file is written in place.
  static bool WriteWhole(const std::string& path, const void* bytes, std::size_t count);

  // After a copy of `path` could not be made: true when only the folder refused it (access
  // denied, nothing in the way under the copy's name) while `path` is a plain file, which may
  // then be written in place as the only way left. Something left under the copy's name (a
  // folder, another writer's copy) is not the folder's refusal: the write fails.
  static bool FolderRefusedCopy(const std::string& path);

  // Removes the copy a replace of `path` left when its program was stopped before the rename; a
  // copy whose replace is still in progress, in this process or another, stays. Safe to call at
  // any time, by any reader of the file.
  static void RemoveLeftOver(const std::string& path);

 private:
  void discard();
  void release();
  File createUnnamed(const struct stat* existing);
  bool linkUnnamed();
  std::string target_;
  std::string staged_;
  bool pending_ = false;
  bool unnamed_ = false;  // the copy is an unnamed file held by guard_
  bool linked_ = false;   // ... that has been given the copy's name
  int guard_ = -1;  // the descriptor that holds the staged copy's lock
};

}  // namespace plat
