// Share modes kept with the file itself (internal to the file service). Every open of a regular
// file holds open-file-description (OFD) locks on a few bytes of that same file, far beyond any
// data: a lock past the end changes nothing in the file and takes no room on the disk. The
// locks live in the kernel with the file, so every process on the machine sees them, whatever
// folders it was started with, and they vanish with the description: a killed process never
// leaves a file locked.
//
// The bytes, from kShareBase: an open that reads, one that writes, one that refuses readers,
// writers, deletion (a truncating open counts as a deletion); and the gate. A new open, a delete
// or a rename (of its source and of the file it replaces) first enters the gate, makes sure the
// name still leads to the file it looked at, asks whether another open holds a byte that
// conflicts with it (F_OFD_GETLK) and fails with ERROR_SHARING_VIOLATION when one does, else
// acts (an open takes its own bytes, as shared locks) and leaves the gate.
//
// The locks sit on a second description of the file opened for reading only: shared locks need
// a readable description, a read-only one never stops the file from being run as a program, and
// a descriptor handed to another process carries none of them.
#pragma once

#include <functional>
#include <string>

#include "platform/file.h"

namespace plat::shares {

enum Marker : int { HasRead = 0, HasWrite = 1, DenyRead = 2, DenyWrite = 3, DenyDelete = 4, Gate = 5 };

struct Request {
  bool reads = false;
  bool writes = false;
  bool truncates = false;
  bool deletes = false;
  FileShare share = FileShare::None;
};

// A delete, a rename's source, and the file a rename replaces: every other open must share
// delete.
inline constexpr Request kDelete{false, false, false, true, FileShare::ReadWrite | FileShare::Delete};

// The answer of a check whose name no longer leads to the file it looked at (a delete or rename
// came in between): the caller looks at the name again. Never reaches a caller of the service.
inline constexpr DWORD kNameMoved = 0xFFFFFFFEu;

// The one check of share modes, for an open, a delete and the files of a rename. `lockFd` is a
// readable description of the file `path` led to when it was looked at, or -1 for a file that
// carries no share modes (action(false) runs at once). Under the file's gate: kNameMoved when
// `path` (its link itself unless followLinks) no longer leads to that file,
// ERROR_SHARING_VIOLATION when another open refuses `request`, else what action(true) gives. On a
// file system that keeps no locks the gate cannot be entered and action(false) runs unchecked.
DWORD CheckUnderGate(int lockFd, const std::string& path, bool followLinks, const Request& request,
                     const std::function<DWORD(bool sharesKept)>& action);

// Runs `attempt` again while it gives kNameMoved, a bounded number of times (a name that keeps
// changing under it ends in ERROR_SHARING_VIOLATION).
template <typename Attempt>
DWORD LookAgainWhileTheNameMoves(Attempt attempt) {
  for (int look = 0; look < 64; ++look) {
    const DWORD error = attempt();
    if (error != kNameMoved) return error;
  }
  return ERROR_SHARING_VIOLATION;
}

// A readable description of the file open as `fd`: the descriptor, or -1 with errno set.
int OpenLockDescriptor(int fd);

// True when the locks cannot be taken because the file system keeps none (errno of the failed
// call): such files are opened without share modes.
bool FileSystemKeepsNoLocks(int error);

// True when another description holds a lock on the marker byte.
bool HeldByOthers(int lockFd, Marker marker);

// True when another open's bytes refuse `request`, or `request` refuses another open.
bool Conflicts(int lockFd, const Request& request);

// Takes the bytes that say what the open does and refuses; false with errno on failure.
bool TakeMarkers(int lockFd, const Request& request);

// Holds the gate of one file while a check and its action run. Entering waits while another
// description is inside: the gate is a shared lock whose holder looks for a second holder and
// steps back for a random moment when there is one, since a read-only description cannot take
// an exclusive lock. Two that enter at once both see each other; at most one stays.
class GateLock {
 public:
  explicit GateLock(int lockFd);
  ~GateLock();
  GateLock(const GateLock&) = delete;
  GateLock& operator=(const GateLock&) = delete;
  // False with errno set when the gate's lock could not be taken.
  bool held() const { return held_; }

 private:
  int fd_;
  bool held_ = false;
};

}  // namespace plat::shares
