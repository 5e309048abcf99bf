// The staged copy of a file on POSIX.
#include "platform/staged_copy.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <string>
#include <system_error>
#include <thread>

#include "platform/interrupted.h"
#include "platform/last_error.h"
#include "platform/syscalls.h"

namespace plat {
namespace {

constexpr int kGetsWhole = 64;  // attempts of a writer whose copy another writer renamed away

// A descriptor of the regular file `path` names (its link itself is never followed), for the
// staged copy's lock: -1 with errno set when there is none. A copy with the permissions of a
// file its owner may only write is opened for writing (which changes nothing in it).
int openLockDescriptor(const std::string& path) {
  const auto open = [&](int access) {
    return RetryOnInterrupt([&] { return sys().open(path.c_str(), access | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0); });
  };
  int fd = open(O_RDONLY);
  if (fd < 0 && errno == EACCES) fd = open(O_WRONLY);
  if (fd < 0) return -1;
  struct stat st {};
  if (sys().fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    const int error = S_ISREG(st.st_mode) ? errno : EINVAL;
    sys().close(fd);
    errno = error;
    return -1;
  }
  return fd;
}

// True when `path` still names the file open as `fd`.
bool stillNamed(int fd, const std::string& path) {
  struct stat held {}, named {};
  return sys().fstat(fd, &held) == 0 && sys().lstat(path.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
         held.st_ino == named.st_ino;
}

// The name of an open descriptor in the process's own descriptor folder: an unnamed file is
// reopened and given its name through it.
std::string descriptorPath(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

}  // namespace

StagedCopy::StagedCopy(const std::string& path) {
  std::error_code error;
  const std::filesystem::path resolved = std::filesystem::canonical(path, error);
  target_ = error ? path : resolved.string();
  staged_ = target_ + ".new";
}

void StagedCopy::RemoveLeftOver(const std::string& path) {
  const StagedCopy copy(path);
  const DWORD error = GetLastError();
  const int fd = openLockDescriptor(copy.staged_);
  if (fd < 0) return;
  // A writer that lives holds the lock; once it is ours the name must still lead to the copy
  // looked at, since its writer may have put it in place before the lock was free.
  if (RetryOnInterrupt([&] { return sys().flock(fd, LOCK_EX | LOCK_NB); }) == 0 && stillNamed(fd, copy.staged_))
    DeleteFile(copy.staged_);
  sys().close(fd);
  SetLastError(error);
}

StagedCopy::~StagedCopy() {
  if (pending_) discard();
  release();
}

void StagedCopy::release() {
  if (guard_ >= 0) sys().close(guard_);
  guard_ = -1;
}

void StagedCopy::discard() {
  const DWORD error = GetLastError();
  // An unnamed copy goes with its last descriptor; a named one (or one already linked under the
  // copy's name) is deleted by that name while its lock is still held.
  if (!unnamed_ || linked_) DeleteFile(staged_);
  SetLastError(error);
  unnamed_ = linked_ = false;
  pending_ = false;
  release();
}

bool StagedCopy::write(const std::function<bool(File&)>& fill) {
  File copy = create();
  if (!copy) return false;
  const bool filled = fill(copy);
  return finish(copy, filled);
}

File StagedCopy::createUnnamed(const struct stat* existing) {
  const std::string folder = std::filesystem::path(target_).parent_path().string();
  // Made writable by its owner, so that it can be opened for writing; the replaced file's
  // permissions are given to it once it is open.
  const unsigned mode = existing ? 0600 : 0666;
  const int fd = RetryOnInterrupt([&] {
    return sys().open(folder.empty() ? "." : folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
  });
  if (fd < 0) return File();
  // The copy is written through an ordinary open of it; `fd` keeps the file, and its lock, until
  // it is given its name.
  File copy = File::Open(descriptorPath(fd), FileAccess::Write, FileShare::None, FileDisposition::OpenExisting);
  if (!copy || RetryOnInterrupt([&] { return sys().flock(fd, LOCK_EX); }) != 0 ||
      (existing && ::fchmod(fd, existing->st_mode & 07777) != 0)) {
    copy = File();
    sys().close(fd);
    return File();
  }
  release();
  guard_ = fd;
  pending_ = unnamed_ = true;
  linked_ = false;
  return copy;
}

File StagedCopy::create() {
  struct stat existing {};
  const bool known = sys().stat(target_.c_str(), &existing) == 0;
  // A folder, pipe or device is never replaced by a plain file (the name stays the node's).
  if (known && !S_ISREG(existing.st_mode)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return File();
  }
  // Where the folder allows it the copy has no name while it is written: a program stopped
  // part-way leaves nothing beside the file.
  if (File unnamed = createUnnamed(known ? &existing : nullptr)) return unnamed;
  File copy;
  // The copy is emptied only once its lock is held and its name still leads to it: a copy found
  // there may be another writer's, whole and about to be renamed, or one a reader is removing.
  for (int attempt = 0;; ++attempt) {
    copy = File::Open(staged_, FileAccess::Write, FileShare::None, FileDisposition::OpenAlways);
    if (!copy) return copy;
    release();
    guard_ = openLockDescriptor(staged_);
    if (guard_ < 0 || RetryOnInterrupt([&] { return sys().flock(guard_, LOCK_EX); }) != 0) {
      SetLastError(errnoToWin(errno));
      release();
      copy.close();
      return File();
    }
    if (stillNamed(copy.fd(), staged_) && stillNamed(guard_, staged_)) break;
    copy.close();
    if (attempt + 1 == kGetsWhole) {
      release();
      SetLastError(ERROR_SHARING_VIOLATION);
      return File();
    }
  }
  pending_ = true;
  // The replaced file's permissions: whoever could read or write it can do so after the replace.
  bool ready = copy.setEnd();
  if (ready && known && ::fchmod(copy.fd(), existing.st_mode & 07777) != 0) {
    SetLastError(errnoToWin(errno));
    ready = false;
  }
  if (!ready) {
    const DWORD error = GetLastError();
    copy.close();
    SetLastError(error);
    discard();
    return File();
  }
  return copy;
}

bool StagedCopy::finish(File& copy, bool filled) {
  const bool written = filled && copy.flush();
  const DWORD error = GetLastError();
  const bool closed = copy.close();
  if (written && closed) return true;
  if (!written) SetLastError(error);
  discard();
  return false;
}

bool StagedCopy::WriteWhole(const std::string& path, const void* bytes, std::size_t count) {
  const auto fill = [&](File& f) {
    const auto* p = static_cast<const char*>(bytes);
    for (std::size_t left = count; left > 0;) {
      const auto piece = static_cast<DWORD>(std::min<std::size_t>(left, 1u << 30));
      DWORD done = 0;
      if (!f.write(p, piece, &done) || done != piece) return false;
      p += done;
      left -= done;
    }
    return true;
  };
  StagedCopy copy(path);
  if (copy.write(fill)) return copy.replace();
  // A folder may refuse the copy's new name while the file in it may be written (the rights on
  // the folder and on the file differ): the file is then written in place, the only way left.
  if (!FolderRefusedCopy(path)) return false;
  File inPlace = File::Open(copy.target(), FileAccess::Write, FileShare::None, FileDisposition::CreateAlways);
  if (!inPlace) return false;
  const bool written = fill(inPlace) && inPlace.flush();
  return inPlace.close() && written;
}

bool StagedCopy::FolderRefusedCopy(const std::string& path) {
  if (GetLastError() != ERROR_ACCESS_DENIED) return false;
  const StagedCopy copy(path);
  struct stat inTheWay {};
  const bool free = sys().lstat(copy.staged_.c_str(), &inTheWay) != 0 && errno == ENOENT;
  SetLastError(ERROR_ACCESS_DENIED);
  return free && IsRegularFile(copy.target());
}

bool StagedCopy::linkUnnamed() {
  // A copy left under the name by a program stopped between the two steps below is removed; a
  // copy whose writer lives is renamed away by it shortly.
  int error = EEXIST;
  for (int attempt = 0; attempt < kGetsWhole && error == EEXIST; ++attempt) {
    if (::linkat(AT_FDCWD, descriptorPath(guard_).c_str(), AT_FDCWD, staged_.c_str(), AT_SYMLINK_FOLLOW) == 0) {
      linked_ = true;
      return true;
    }
    error = errno;
    if (error != EEXIST) break;
    RemoveLeftOver(target_);
    if (attempt > 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  SetLastError(error == EEXIST ? ERROR_SHARING_VIOLATION : errnoToWin(error));
  return false;
}

bool StagedCopy::replace() {
  if (!pending_) return false;
  // An unnamed copy gets the copy's name just before the rename, under the lock that keeps a
  // reader's clean-up away from it.
  if (unnamed_ && !linked_ && !linkUnnamed()) {
    discard();
    return false;
  }
  if (MoveFileEx(staged_, target_, MOVEFILE_REPLACE_EXISTING)) {
    pending_ = unnamed_ = linked_ = false;
    release();
    return true;
  }
  discard();
  return false;
}

}  // namespace plat
