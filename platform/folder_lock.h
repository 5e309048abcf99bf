// A folder's lock: an exclusive flock on a lock file of its own inside the folder, held while the
// object lives. Processes that change the folder's entries together take it around the change.
#pragma once

#include <string>

namespace plat {

class FolderLock {
 public:
  // Waits for the lock on `folder` + `fileName` (created 0600 when missing; a link there is not
  // followed). When the file cannot be opened or locked, holds nothing, sets the last error and
  // tests false.
  FolderLock(const std::string& folder, const char* fileName);
  ~FolderLock();
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;
  explicit operator bool() const { return fd_ >= 0; }

 private:
  int fd_;
};

}  // namespace plat
