// Share modes kept with the file itself (internal to the file service). Every open of a regular
// file holds open-file-description (OFD) locks on a few bytes of that same file, far beyond any
// data: a lock past the end changes nothing in the file and takes no room on the disk. The
// locks live in the kernel with the file, so every process on the machine sees them, whatever
// folders it was started with, and they vanish with the description: a killed process never
// leaves a file locked.
//
// The bytes, from kShareBase: an open that reads, one that writes, one that refuses readers,
// writers, deletion (a truncating open counts as a deletion); and the gate. A new open, a delete
// or a rename first enters the gate, asks whether another open holds a byte that conflicts with
// it (F_OFD_GETLK) and fails with ERROR_SHARING_VIOLATION when one does, else takes its own bytes
// (shared locks) and leaves the gate.
//
// The locks sit on a second description of the file opened for reading only: shared locks need
// a readable description, a read-only one never stops the file from being run as a program, and
// a descriptor handed to another process carries none of them.
#pragma once

#include "platform/file.h"

namespace plat::shares {

enum Marker : int { HasRead = 0, HasWrite = 1, DenyRead = 2, DenyWrite = 3, DenyDelete = 4, Gate = 5 };

struct Request {
  bool reads = false;
  bool writes = false;
  bool truncates = false;
  FileShare share = FileShare::None;
};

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
