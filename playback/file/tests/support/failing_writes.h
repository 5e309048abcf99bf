// System calls whose Nth write, sync or truncation fails as on a full disk (ENOSPC; EIO for a
// sync), the others going to the system: for tests that fail every write of an operation in turn
// (N = 1, 2, ...) until the operation gets through (`seen` then stays below `failAt`). A plan
// marked `killed` stands for a process stopped at its Nth write, sync, truncation, deletion or rename:
// that one and every later one fail, so the files stay as the Nth step found them.
#pragma once

#include <cerrno>

#include "platform/syscalls.h"

namespace kx::pb::test {

struct WriteFaults {
  long failAt = 0;  // the write that fails, counted from 1
  long seen = 0;    // writes, syncs and truncations so far (and deletions and renames when killed)
  bool killed = false;
};

inline WriteFaults*& ActiveWriteFaults() {
  static WriteFaults* active = nullptr;
  return active;
}

inline bool FailsNow() {
  WriteFaults* plan = ActiveWriteFaults();
  if (!plan) return false;
  ++plan->seen;
  return plan->killed ? plan->seen >= plan->failAt : plan->seen == plan->failAt;
}

// Install with plat::ScopedSyscalls while `plan` lives.
inline plat::Syscalls FailingWrites(WriteFaults& plan) {
  ActiveWriteFaults() = &plan;
  plat::Syscalls calls = plat::realSyscalls();
  calls.write = [](int fd, const void* b, size_t n) -> long {
    if (FailsNow()) return errno = ENOSPC, -1;
    return plat::realSyscalls().write(fd, b, n);
  };
  calls.pwrite = [](int fd, const void* b, size_t n, int64_t o) -> long {
    if (FailsNow()) return errno = ENOSPC, -1;
    return plat::realSyscalls().pwrite(fd, b, n, o);
  };
  calls.writev = [](int fd, const struct ::iovec* pieces, int count) -> long {
    if (FailsNow()) return errno = ENOSPC, -1;
    return plat::realSyscalls().writev(fd, pieces, count);
  };
  calls.fsync = [](int fd) -> int {
    if (FailsNow()) return errno = EIO, -1;
    return plat::realSyscalls().fsync(fd);
  };
  calls.fdatasync = [](int fd) -> int {
    if (FailsNow()) return errno = EIO, -1;
    return plat::realSyscalls().fdatasync(fd);
  };
  calls.ftruncate = [](int fd, int64_t length) -> int {
    if (FailsNow()) return errno = ENOSPC, -1;
    return plat::realSyscalls().ftruncate(fd, length);
  };
  calls.unlink = [](const char* path) -> int {
    if (ActiveWriteFaults() && ActiveWriteFaults()->killed && FailsNow()) return errno = EIO, -1;
    return plat::realSyscalls().unlink(path);
  };
  calls.rename = [](const char* from, const char* to) -> int {
    if (ActiveWriteFaults() && ActiveWriteFaults()->killed && FailsNow()) return errno = EIO, -1;
    return plat::realSyscalls().rename(from, to);
  };
  calls.renameat2 = [](const char* from, const char* to, unsigned flags) -> int {
    if (ActiveWriteFaults() && ActiveWriteFaults()->killed && FailsNow()) return errno = EIO, -1;
    return plat::realSyscalls().renameat2(from, to, flags);
  };
  return calls;
}

}  // namespace kx::pb::test
