// Files with share modes on POSIX. The share mode of every open is kept as OFD locks on the file
// itself (file_share_locks.h), so that every process on the machine honours it. Only regular
// files are opened: a pipe or a device node named as a data, parameter or profile file is
// refused at once (its open could wait for a partner for ever), and the open itself never waits.
#include "platform/file.h"
#include "platform/file_internal.h"
#include "platform/file_share_locks.h"
#include "platform/interrupted.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/filenames.h"
#include "platform/last_error.h"
#include "platform/syscalls.h"

namespace plat {
namespace {

// flock on an open file's description, with the error set on failure.
bool flockOrFail(int fd, int operation) {
  if (fd < 0) {
    SetLastError(ERROR_INVALID_HANDLE);
    return false;
  }
  if (RetryOnInterrupt([&] { return sys().flock(fd, operation); }) != 0) {
    SetLastError(errnoToWin(errno));
    return false;
  }
  return true;
}

bool folderExists(const std::string& path) {
  std::string folder = FolderPart(path);
  if (folder.empty()) return true;
  struct stat st {};
  return sys().stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

int openFlags(FileAccess access, FileDisposition disposition, FileFlags flags) {
  static constexpr int kAccess[] = {0, O_RDONLY, O_WRONLY, O_RDWR};
  static constexpr int kDisposition[] = {O_CREAT | O_EXCL, O_CREAT, 0, O_CREAT, 0};
  int f = kAccess[static_cast<int>(access)] | kDisposition[static_cast<int>(disposition)] | O_CLOEXEC;
  if (hasFlag(flags, FileFlags::WriteThrough)) f |= O_DSYNC;
  if (hasFlag(flags, FileFlags::Append)) f |= O_APPEND;
  return f;
}

bool validRequest(FileAccess access, FileDisposition disposition) {
  const auto a = static_cast<uint32_t>(access);
  const auto d = static_cast<uint32_t>(disposition);
  if (a < 1 || a > 3 || d > 4) return false;
  return !(disposition == FileDisposition::TruncateExisting && access == FileAccess::Read);
}

// Truncation by a CreateAlways or TruncateExisting open of a file that was there.
DWORD truncateIfAsked(int fd, const struct stat& st, const shares::Request& request) {
  if (!request.truncates || st.st_size == 0 || sys().ftruncate(fd, 0) == 0) return ERROR_SUCCESS;
  return errnoToWin(errno);
}

// Records the share mode of a new open of a regular file and then truncates it when asked, both
// under the file's gate: ERROR_SUCCESS with *locks the descriptor that holds the mode (-1 for a
// file that cannot carry one), kNameMoved when `path` no longer leads to the file `fd` opened,
// else the error that refuses the open.
DWORD recordShareMode(int fd, const std::string& path, const struct stat& st, const shares::Request& request,
                      int* locks) {
  *locks = shares::OpenLockDescriptor(fd);
  // A file this process may write but not read cannot hold shared locks: it goes without.
  if (*locks < 0 && errno != EACCES) return errnoToWin(errno);
  bool kept = false;
  const DWORD error = shares::CheckUnderGate(*locks, path, true, request, [&](bool sharesKept) {
    kept = sharesKept;
    if (sharesKept && !shares::TakeMarkers(*locks, request)) return errnoToWin(errno);
    return truncateIfAsked(fd, st, request);
  });
  if ((error != ERROR_SUCCESS || !kept) && *locks >= 0) {
    sys().close(*locks);
    *locks = -1;
  }
  return error;
}

// Clears O_NONBLOCK, with which every file is opened so that the open never waits.
bool clearNonBlocking(int fd) {
  const int flags = sys().fcntl(fd, F_GETFL, 0);
  return flags >= 0 && sys().fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0;
}

// One try of File::Open: the open descriptor in *fd, or the error (kNameMoved: try again).
DWORD openOnce(const std::string& path, FileAccess access, FileShare share, FileDisposition disposition,
               FileFlags flags, int* fd, int* locks, bool* existed) {
  struct stat before {};
  *existed = sys().stat(path.c_str(), &before) == 0;
  // A folder, pipe or device is refused before it is opened: a pipe's open waits for its other
  // end, a device's acts on the device. (CreateNew never opens what is there.)
  if (*existed && !S_ISREG(before.st_mode) && disposition != FileDisposition::CreateNew) return ERROR_ACCESS_DENIED;
  *fd = RetryOnInterrupt(
      [&] { return sys().open(path.c_str(), openFlags(access, disposition, flags) | O_NONBLOCK, 0666); });
  if (*fd < 0) return file_detail::PathError(errno, path);
  struct stat st {};
  const shares::Request request{access != FileAccess::Write, access != FileAccess::Read,
                                *existed && (disposition == FileDisposition::CreateAlways ||
                                             disposition == FileDisposition::TruncateExisting),
                                false, share};
  DWORD error = ERROR_SUCCESS;
  if (sys().fstat(*fd, &st) != 0) {
    error = errnoToWin(errno);
  } else if (!S_ISREG(st.st_mode)) {
    error = ERROR_ACCESS_DENIED;  // put there since the look above
  } else if (!clearNonBlocking(*fd)) {
    error = errnoToWin(errno);
  } else {
    error = recordShareMode(*fd, path, st, request, locks);
  }
  if (error != ERROR_SUCCESS) {
    sys().close(*fd);
    *fd = -1;
  }
  return error;
}

}  // namespace

namespace file_detail {

DWORD PathError(int error, const std::string& path) {
  if (error == ENOENT && !folderExists(path)) return ERROR_PATH_NOT_FOUND;
  if (error == ENOTDIR) return ERROR_PATH_NOT_FOUND;
  if (error == EISDIR) return ERROR_ACCESS_DENIED;
  return errnoToWin(error);
}

}  // namespace file_detail

// The open is taken first and its share mode afterwards; a delete or rename of the name in
// between would leave an open of a file without that name, so the check under the gate makes
// sure the name still leads to the opened file, and the open starts again when it does not.
File File::Open(const std::string& path, Access access, Share share, Disposition disposition, Flags flags) {
  if (path.empty() || !validRequest(access, disposition) || static_cast<uint32_t>(share) > 7) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return File();
  }
  int fd = -1, locks = -1;
  bool existed = false;
  const DWORD error = shares::LookAgainWhileTheNameMoves(
      [&] { return openOnce(path, access, share, disposition, flags, &fd, &locks, &existed); });
  if (error != ERROR_SUCCESS) {
    SetLastError(error);
    return File();
  }
  if (hasFlag(flags, Flags::Sequential)) posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
  // CreateAlways and OpenAlways report whether the file was there before.
  SetLastError((disposition == Disposition::CreateAlways || disposition == Disposition::OpenAlways) && existed
                   ? ERROR_ALREADY_EXISTS
                   : ERROR_SUCCESS);
  return File(fd, locks, path);
}

File::File(File&& other) noexcept : fd_(other.fd_), lockFd_(other.lockFd_), path_(std::move(other.path_)) {
  other.fd_ = other.lockFd_ = -1;
}

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    reset();
    fd_ = other.fd_;
    lockFd_ = other.lockFd_;
    path_ = std::move(other.path_);
    other.fd_ = other.lockFd_ = -1;
  }
  return *this;
}

File::~File() { reset(); }

void File::reset() {
  if (fd_ >= 0) sys().close(fd_);
  if (lockFd_ >= 0) sys().close(lockFd_);  // drops this open's share mode after the file
  fd_ = lockFd_ = -1;
}

bool File::close() {
  if (fd_ < 0) {
    SetLastError(ERROR_INVALID_HANDLE);
    return false;
  }
  const int rc = sys().close(fd_);
  const int err = errno;
  fd_ = -1;
  reset();
  if (rc != 0 && err != EINTR) {
    SetLastError(errnoToWin(err));
    return false;
  }
  return true;
}

namespace {

// ReadFile's loop: `call`(destination, bytes, bytes read so far) until `count` bytes or the end,
// interrupted calls repeated; a failure reports the bytes read before it.
template <class Call>
bool ReadUntilCountOrEnd(int fd, void* buffer, DWORD count, DWORD* done, Call call) {
  DWORD total = 0;
  if (done) *done = 0;
  if (fd < 0) {
    SetLastError(ERROR_INVALID_HANDLE);
    return false;
  }
  auto* p = static_cast<char*>(buffer);
  while (total < count) {
    const long n = RetryOnInterrupt([&] { return call(p + total, count - total, total); });
    if (n < 0) {
      SetLastError(errnoToWin(errno));
      if (done) *done = total;
      return false;
    }
    if (n == 0) break;
    total += static_cast<DWORD>(n);
  }
  if (done) *done = total;
  return true;
}

}  // namespace

bool File::read(void* buffer, DWORD count, DWORD* done) {
  return ReadUntilCountOrEnd(fd_, buffer, count, done,
                             [&](char* p, DWORD n, DWORD) { return sys().read(fd_, p, n); });
}

bool File::readAt(int64_t offset, void* buffer, DWORD count, DWORD* done) {
  return ReadUntilCountOrEnd(fd_, buffer, count, done,
                             [&](char* p, DWORD n, DWORD before) { return sys().pread(fd_, p, n, offset + before); });
}

bool File::write(const void* buffer, DWORD count, DWORD* done) {
  DWORD total = 0;
  if (done) *done = 0;
  if (fd_ < 0) {
    SetLastError(ERROR_INVALID_HANDLE);
    return false;
  }
  const auto* p = static_cast<const char*>(buffer);
  while (total < count) {
    const long n = RetryOnInterrupt([&] { return sys().write(fd_, p + total, count - total); });
    if (n <= 0) {
      SetLastError(n == 0 ? ERROR_DISK_FULL : errnoToWin(errno));
      if (done) *done = total;
      return false;
    }
    total += static_cast<DWORD>(n);
  }
  if (done) *done = total;
  return true;
}

bool File::writeGather(std::span<const Piece> pieces, DWORD* done) {
  DWORD total = 0;
  if (done) *done = 0;
  if (fd_ < 0) {
    SetLastError(ERROR_INVALID_HANDLE);
    return false;
  }
  std::vector<iovec> left;
  left.reserve(pieces.size());
  for (const Piece& piece : pieces) {
    if (piece.count > 0) left.push_back({const_cast<void*>(piece.data), piece.count});
  }
  std::size_t first = 0;  // the first piece not yet written whole
  while (first < left.size()) {
    const long n = RetryOnInterrupt(
        [&] { return sys().writev(fd_, left.data() + first, static_cast<int>(left.size() - first)); });
    if (n <= 0) {
      SetLastError(n == 0 ? ERROR_DISK_FULL : errnoToWin(errno));
      if (done) *done = total;
      return false;
    }
    total += static_cast<DWORD>(n);
    // On past what was written: whole pieces, then into the first one that was not.
    auto rest = static_cast<std::size_t>(n);
    while (first < left.size() && rest >= left[first].iov_len) rest -= left[first++].iov_len;
    if (rest > 0) {
      left[first].iov_base = static_cast<char*>(left[first].iov_base) + rest;
      left[first].iov_len -= rest;
    }
  }
  if (done) *done = total;
  return true;
}

int64_t File::seek(int64_t offset, SeekFrom from) {
  static constexpr int kWhence[] = {SEEK_SET, SEEK_CUR, SEEK_END};
  if (fd_ < 0 || static_cast<uint32_t>(from) > 2) {
    SetLastError(fd_ < 0 ? ERROR_INVALID_HANDLE : ERROR_INVALID_PARAMETER);
    return -1;
  }
  const int64_t pos = sys().lseek(fd_, offset, kWhence[static_cast<int>(from)]);
  if (pos < 0) SetLastError(errno == EINVAL ? 131 /* ERROR_NEGATIVE_SEEK */ : errnoToWin(errno));
  return pos;
}

int64_t File::position() { return seek(0, SeekFrom::Current); }

int64_t File::size() {
  struct stat st {};
  if (fd_ < 0 || sys().fstat(fd_, &st) != 0) {
    SetLastError(fd_ < 0 ? ERROR_INVALID_HANDLE : errnoToWin(errno));
    return -1;
  }
  return st.st_size;
}

bool File::setEnd() {
  const int64_t pos = position();
  if (pos < 0) return false;
  if (sys().ftruncate(fd_, pos) != 0) {
    SetLastError(errnoToWin(errno));
    return false;
  }
  return true;
}

bool File::lock() { return flockOrFail(fd_, LOCK_EX); }

bool File::unlock() { return flockOrFail(fd_, LOCK_UN); }

bool File::flush() {
  if (fd_ < 0) {
    SetLastError(ERROR_INVALID_HANDLE);
    return false;
  }
  if (sys().fsync(fd_) != 0) {
    SetLastError(errnoToWin(errno));
    return false;
  }
  return true;
}

bool File::startWriteBack(int64_t offset, int64_t bytes) {
  if (fd_ < 0) {
    SetLastError(ERROR_INVALID_HANDLE);
    return false;
  }
  if (sys().syncFileRange(fd_, offset, bytes, SYNC_FILE_RANGE_WRITE) != 0) {
    SetLastError(errnoToWin(errno));
    return false;
  }
  return true;
}

bool File::inMemory() const {
  struct statfs fs {};
  if (fd_ < 0 || ::fstatfs(fd_, &fs) != 0) return false;
  return fs.f_type == TMPFS_MAGIC || fs.f_type == RAMFS_MAGIC;
}

namespace {

bool SameInode(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

}  // namespace

bool SameFile(const std::string& a, const std::string& b) {
  struct stat sa {}, sb {};
  return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && SameInode(sa, sb);
}

bool StillNamedBy(const File& file, const std::string& path) {
  struct stat open {}, named {};
  return file.isOpen() && sys().fstat(file.fd(), &open) == 0 && sys().stat(path.c_str(), &named) == 0 &&
         SameInode(open, named);
}

bool IsRegularFile(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool CreateDirectory(const std::string& path) {
  if (sys().mkdir(path.c_str(), 0777) == 0) return true;
  if (errno == EEXIST) {
    SetLastError(ERROR_ALREADY_EXISTS);
  } else {
    SetLastError(file_detail::PathError(errno, path));
  }
  return false;
}

DWORD GetFileAttributes(const std::string& path) {
  struct stat st {};
  if (sys().stat(path.c_str(), &st) != 0) {
    SetLastError(file_detail::PathError(errno, path));
    return INVALID_FILE_ATTRIBUTES;
  }
  DWORD attributes = 0;
  if (S_ISDIR(st.st_mode)) attributes |= FILE_ATTRIBUTE_DIRECTORY;
  if ((st.st_mode & S_IWUSR) == 0) attributes |= FILE_ATTRIBUTE_READONLY;
  return attributes ? attributes : FILE_ATTRIBUTE_NORMAL;
}

std::vector<FoundFile> FindFiles(const std::string& pattern) {
  const PathParts parts = SplitPath(pattern);
  const std::string folder = parts.folder.empty() ? "./" : parts.folder;
  std::vector<FoundFile> found;
  DIR* dir = opendir(folder.c_str());
  if (!dir) {
    SetLastError(file_detail::PathError(errno, folder + "x"));
    return found;
  }
  while (const dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (name == "." || name == ".." || !MatchFileName(parts.fileName, name)) continue;
    struct stat st {};
    if (sys().stat((folder + name).c_str(), &st) != 0) continue;
    found.push_back({name, static_cast<uint64_t>(st.st_size), S_ISDIR(st.st_mode), st.st_mtime});
  }
  closedir(dir);
  std::sort(found.begin(), found.end(), [](const FoundFile& a, const FoundFile& b) { return a.name < b.name; });
  SetLastError(found.empty() ? ERROR_FILE_NOT_FOUND : ERROR_SUCCESS);
  return found;
}

void TreatFileSizeLimitAsDiskFull() { ::signal(SIGXFSZ, SIG_IGN); }

}  // namespace plat
