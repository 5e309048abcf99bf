// Share modes as OFD locks on bytes of the file itself (see file_share_locks.h).
#include "platform/file_share_locks.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <random>
#include <string>
#include <thread>
#include <utility>

#include "platform/interrupted.h"
#include "platform/last_error.h"
#include "platform/syscalls.h"

namespace plat::shares {
namespace {

// Far beyond any data file, and far from the largest offset (a range must not overflow it).
constexpr int64_t kShareBase = int64_t{1} << 62;

bool lockByte(int fd, Marker marker, short type) {
  struct flock fl {};
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = kShareBase + marker;
  fl.l_len = 1;
  return RetryOnInterrupt([&] { return sys().fcntl(fd, F_OFD_SETLK, reinterpret_cast<intptr_t>(&fl)); }) == 0;
}

// A short random pause before the next try at the gate, longer after each failed try.
void stepBack(unsigned attempt) {
  thread_local std::minstd_rand random(static_cast<unsigned>(
      ::getpid() ^ std::chrono::steady_clock::now().time_since_epoch().count() ^
      reinterpret_cast<std::uintptr_t>(&attempt)));
  const unsigned longest = 100u << std::min(attempt, 4u);  // microseconds
  std::this_thread::sleep_for(std::chrono::microseconds(20 + random() % longest));
}

}  // namespace

int OpenLockDescriptor(int fd) {
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  return RetryOnInterrupt([&] { return sys().open(self.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC, 0); });
}

bool FileSystemKeepsNoLocks(int error) { return error == ENOLCK || error == EOPNOTSUPP; }

bool HeldByOthers(int lockFd, Marker marker) {
  struct flock fl {};
  fl.l_type = F_WRLCK;
  fl.l_whence = SEEK_SET;
  fl.l_start = kShareBase + marker;
  fl.l_len = 1;
  if (sys().fcntl(lockFd, F_OFD_GETLK, reinterpret_cast<intptr_t>(&fl)) != 0) return false;
  return fl.l_type != F_UNLCK;
}

bool Conflicts(int lockFd, const Request& r) {
  if (r.reads && HeldByOthers(lockFd, DenyRead)) return true;
  if ((r.writes || r.truncates) && HeldByOthers(lockFd, DenyWrite)) return true;
  // Truncating by a new open destroys the contents like a delete: it also needs every other open
  // to share delete (a live recording's side files are held shared for read and write).
  if ((r.truncates || r.deletes) && HeldByOthers(lockFd, DenyDelete)) return true;
  if (!hasShare(r.share, FileShare::Read) && HeldByOthers(lockFd, HasRead)) return true;
  if (!hasShare(r.share, FileShare::Write) && HeldByOthers(lockFd, HasWrite)) return true;
  return false;
}

bool TakeMarkers(int lockFd, const Request& r) {
  const std::pair<bool, Marker> markers[] = {
      {r.reads, HasRead},
      {r.writes, HasWrite},
      {!hasShare(r.share, FileShare::Read), DenyRead},
      {!hasShare(r.share, FileShare::Write), DenyWrite},
      {!hasShare(r.share, FileShare::Delete), DenyDelete},
  };
  for (const auto& [wanted, marker] : markers)
    if (wanted && !lockByte(lockFd, marker, F_RDLCK)) return false;
  return true;
}

namespace {

bool nameLeadsTo(const std::string& path, bool followLinks, int fd) {
  struct stat named {}, opened {};
  const int rc = followLinks ? sys().stat(path.c_str(), &named) : sys().lstat(path.c_str(), &named);
  return rc == 0 && sys().fstat(fd, &opened) == 0 && named.st_dev == opened.st_dev && named.st_ino == opened.st_ino;
}

}  // namespace

DWORD CheckUnderGate(int lockFd, const std::string& path, bool followLinks, const Request& request,
                     const std::function<DWORD(bool sharesKept)>& action) {
  if (lockFd < 0) return action(false);
  const GateLock gate(lockFd);
  if (!gate.held()) return FileSystemKeepsNoLocks(errno) ? action(false) : errnoToWin(errno);
  if (!nameLeadsTo(path, followLinks, lockFd)) return kNameMoved;
  if (Conflicts(lockFd, request)) return ERROR_SHARING_VIOLATION;
  return action(true);
}

GateLock::GateLock(int lockFd) : fd_(lockFd) {
  for (unsigned attempt = 0;; ++attempt) {
    if (!lockByte(fd_, Gate, F_RDLCK)) return;
    if (!HeldByOthers(fd_, Gate)) {
      held_ = true;
      return;
    }
    lockByte(fd_, Gate, F_UNLCK);
    stepBack(attempt);
  }
}

GateLock::~GateLock() {
  if (held_) lockByte(fd_, Gate, F_UNLCK);
}

}  // namespace plat::shares
