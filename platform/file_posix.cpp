// Files with share modes on POSIX. The share mode of every open is recorded as open-file-
// description (OFD) locks in one per-user record file (RuntimeFolder()/file-shares.lock): each
// file (device + inode) owns a small range of bytes there, and an open holds shared locks on the
// bytes that say what it does (reads, writes) and what it refuses to others (read, write,
// delete). A new open, a delete or a truncation first takes the range's gate byte exclusively,
// asks whether any other open holds a conflicting byte (F_OFD_GETLK), and fails with
// ERROR_SHARING_VIOLATION when one does. The locks vanish with the descriptions, so a killed
// process never leaves a file locked.
#include "platform/file.h"
#include "platform/interrupted.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/filenames.h"
#include "platform/folders.h"
#include "platform/last_error.h"
#include "platform/syscalls.h"

namespace plat {
namespace {

// Byte roles inside a file's range of the record file.
enum Marker : int64_t { HasRead = 0, HasWrite = 1, DenyRead = 2, DenyWrite = 3, DenyDelete = 4, Gate = 5 };
constexpr int64_t kRangeBytes = 8;

int64_t rangeBase(const struct stat& st) {
  uint64_t h = static_cast<uint64_t>(st.st_dev) * 0x9E3779B97F4A7C15ull;
  h ^= static_cast<uint64_t>(st.st_ino) + 0x632BE59BD9B4E019ull + (h << 6) + (h >> 2);
  h *= 0xBF58476D1CE4E5B9ull;
  h ^= h >> 31;
  return static_cast<int64_t>(h & ((1ull << 40) - 1)) * kRangeBytes;
}

int openShareRecord() {
  const std::string folder = RuntimeFolder();
  if (folder.empty()) return -1;
  const std::string path = folder + "file-shares.lock";
  return RetryOnInterrupt([&] { return sys().open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600); });
}

bool lockByte(int fd, int64_t offset, short type, bool wait) {
  struct flock fl {};
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = offset;
  fl.l_len = 1;
  return RetryOnInterrupt([&] { return sys().fcntl(fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, reinterpret_cast<intptr_t>(&fl)); }) == 0;
}

// True when some other open file description holds a lock on the byte.
bool heldByOthers(int fd, int64_t offset) {
  struct flock fl {};
  fl.l_type = F_WRLCK;
  fl.l_whence = SEEK_SET;
  fl.l_start = offset;
  fl.l_len = 1;
  if (sys().fcntl(fd, F_OFD_GETLK, reinterpret_cast<intptr_t>(&fl)) != 0) return false;
  return fl.l_type != F_UNLCK;
}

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

// Holds the gate of one file's range for the duration of a check-and-act.
class GateLock {
 public:
  GateLock(int fd, int64_t base) : fd_(fd), base_(base) { held_ = lockByte(fd_, base_ + Gate, F_WRLCK, true); }
  ~GateLock() {
    if (held_) lockByte(fd_, base_ + Gate, F_UNLCK, false);
  }
  bool held() const { return held_; }

 private:
  int fd_;
  int64_t base_;
  bool held_;
};

struct ShareRequest {
  bool reads, writes, truncates;
  FileShare share;
};

bool conflicts(int fd, int64_t base, const ShareRequest& r) {
  if (r.reads && heldByOthers(fd, base + DenyRead)) return true;
  if ((r.writes || r.truncates) && heldByOthers(fd, base + DenyWrite)) return true;
  // Truncating by a new open destroys the contents like a delete: it also needs every other open
  // to share delete (a live recording's side files are held shared for read and write).
  if (r.truncates && heldByOthers(fd, base + DenyDelete)) return true;
  if (!hasShare(r.share, FileShare::Read) && heldByOthers(fd, base + HasRead)) return true;
  if (!hasShare(r.share, FileShare::Write) && heldByOthers(fd, base + HasWrite)) return true;
  return false;
}

bool takeMarkers(int fd, int64_t base, const ShareRequest& r) {
  const std::pair<bool, Marker> markers[] = {
      {r.reads, HasRead},
      {r.writes, HasWrite},
      {!hasShare(r.share, FileShare::Read), DenyRead},
      {!hasShare(r.share, FileShare::Write), DenyWrite},
      {!hasShare(r.share, FileShare::Delete), DenyDelete},
  };
  for (const auto& [wanted, marker] : markers)
    if (wanted && !lockByte(fd, base + marker, F_RDLCK, false)) return false;
  return true;
}

bool folderExists(const std::string& path) {
  std::string folder = FolderPart(path);
  if (folder.empty()) return true;
  struct stat st {};
  return sys().stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// errno of a call on path -> the Windows code (a missing folder is 3, a missing file 2).
void setPathError(int err, const std::string& path) {
  if (err == ENOENT && !folderExists(path)) {
    SetLastError(ERROR_PATH_NOT_FOUND);
  } else if (err == ENOTDIR) {
    SetLastError(ERROR_PATH_NOT_FOUND);
  } else if (err == EISDIR) {
    SetLastError(ERROR_ACCESS_DENIED);
  } else {
    SetLastError(errnoToWin(err));
  }
}

int openFlags(FileAccess access, FileDisposition disposition, FileFlags flags) {
  static constexpr int kAccess[] = {0, O_RDONLY, O_WRONLY, O_RDWR};
  static constexpr int kDisposition[] = {O_CREAT | O_EXCL, O_CREAT, 0, O_CREAT, 0};
  int f = kAccess[static_cast<int>(access)] | kDisposition[static_cast<int>(disposition)] | O_CLOEXEC;
  if (hasFlag(flags, FileFlags::WriteThrough)) f |= O_DSYNC;
  return f;
}

bool validRequest(FileAccess access, FileDisposition disposition) {
  const auto a = static_cast<uint32_t>(access);
  const auto d = static_cast<uint32_t>(disposition);
  if (a < 1 || a > 3 || d > 4) return false;
  return !(disposition == FileDisposition::TruncateExisting && access == FileAccess::Read);
}

// Runs fn under the gate of path's range when no other open refuses delete; the error otherwise.
template <typename Fn>
bool withDeleteAccess(const std::string& path, Fn fn) {
  struct stat st {};
  if (sys().lstat(path.c_str(), &st) != 0) {
    setPathError(errno, path);
    return false;
  }
  const int rec = openShareRecord();
  if (rec < 0) {
    SetLastError(ERROR_ACCESS_DENIED);
    return false;
  }
  const int64_t base = rangeBase(st);
  bool ok = false;
  {
    GateLock gate(rec, base);
    if (!gate.held()) {
      SetLastErrorFromErrno();
    } else if (heldByOthers(rec, base + DenyDelete)) {
      SetLastError(ERROR_SHARING_VIOLATION);
    } else {
      ok = fn();
    }
  }
  sys().close(rec);
  return ok;
}

}  // namespace

File File::Open(const std::string& path, Access access, Share share, Disposition disposition, Flags flags) {
  if (path.empty() || !validRequest(access, disposition) || static_cast<uint32_t>(share) > 7) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return File();
  }
  struct stat before {};
  const bool existed = sys().stat(path.c_str(), &before) == 0;
  int fd;
  fd = RetryOnInterrupt([&] { return sys().open(path.c_str(), openFlags(access, disposition, flags), 0666); });
  if (fd < 0) {
    setPathError(errno, path);
    return File();
  }
  struct stat st {};
  const int rec = openShareRecord();
  if (rec < 0 || sys().fstat(fd, &st) != 0) {
    SetLastError(rec < 0 ? ERROR_ACCESS_DENIED : errnoToWin(errno));
    if (rec >= 0) sys().close(rec);
    sys().close(fd);
    return File();
  }
  if (S_ISDIR(st.st_mode)) {
    sys().close(rec);
    sys().close(fd);
    SetLastError(ERROR_ACCESS_DENIED);
    return File();
  }
  const bool truncates = existed && (disposition == Disposition::CreateAlways ||
                                     disposition == Disposition::TruncateExisting);
  const ShareRequest request{access != Access::Write, access != Access::Read, truncates, share};
  const int64_t base = rangeBase(st);
  DWORD error = ERROR_SUCCESS;
  {
    GateLock gate(rec, base);
    if (!gate.held()) {
      error = errnoToWin(errno);
    } else if (conflicts(rec, base, request)) {
      error = ERROR_SHARING_VIOLATION;
    } else if (!takeMarkers(rec, base, request)) {
      error = errnoToWin(errno);
    } else if (truncates && st.st_size != 0 && sys().ftruncate(fd, 0) != 0) {
      error = errnoToWin(errno);
    }
  }
  if (error != ERROR_SUCCESS) {
    sys().close(fd);
    sys().close(rec);
    SetLastError(error);
    return File();
  }
  if (hasFlag(flags, Flags::Sequential)) posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
  // CreateAlways and OpenAlways report whether the file was there before.
  SetLastError((disposition == Disposition::CreateAlways || disposition == Disposition::OpenAlways) && existed
                   ? ERROR_ALREADY_EXISTS
                   : ERROR_SUCCESS);
  return File(fd, rec, path);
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
  if (lockFd_ >= 0) sys().close(lockFd_);  // drops this open's share record after the file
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

bool SameFile(const std::string& a, const std::string& b) {
  struct stat sa {}, sb {};
  if (::stat(a.c_str(), &sa) != 0 || ::stat(b.c_str(), &sb) != 0) return false;
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

bool IsRegularFile(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool DeleteFile(const std::string& path) {
  struct stat st {};
  if (sys().lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return false;
  }
  return withDeleteAccess(path, [&] {
    if (sys().unlink(path.c_str()) == 0) return true;
    setPathError(errno, path);
    return false;
  });
}

bool MoveFile(const std::string& from, const std::string& to) { return MoveFileEx(from, to, 0); }

bool MoveFileEx(const std::string& from, const std::string& to, DWORD flags) {
  struct stat st {};
  if (!(flags & MOVEFILE_REPLACE_EXISTING) && sys().lstat(to.c_str(), &st) == 0) {
    SetLastError(ERROR_ALREADY_EXISTS);
    return false;
  }
  return withDeleteAccess(from, [&] {
    if (sys().rename(from.c_str(), to.c_str()) == 0) return true;
    if (errno != EXDEV) {
      setPathError(errno, to);
      return false;
    }
    // Another file system: copy, then remove the source (still under its gate).
    if (!CopyFile(from, to, !(flags & MOVEFILE_REPLACE_EXISTING))) return false;
    if (sys().unlink(from.c_str()) == 0) return true;
    setPathError(errno, from);
    return false;
  });
}

bool CopyFile(const std::string& from, const std::string& to, bool failIfExists) {
  File src = File::Open(from, FileAccess::Read, FileShare::Read, FileDisposition::OpenExisting, FileFlags::Sequential);
  if (!src) return false;
  struct stat st {};
  if (sys().fstat(src.fd(), &st) != 0) {
    SetLastError(errnoToWin(errno));
    return false;
  }
  File dst = File::Open(to, FileAccess::Write, FileShare::None,
                        failIfExists ? FileDisposition::CreateNew : FileDisposition::CreateAlways);
  if (!dst) return false;
  std::vector<char> buffer(1 << 16);
  for (;;) {
    DWORD got = 0;
    if (!src.read(buffer.data(), static_cast<DWORD>(buffer.size()), &got)) return false;
    if (got == 0) break;
    if (!dst.write(buffer.data(), got, nullptr)) return false;
  }
  if (fchmod(dst.fd(), st.st_mode & 07777) != 0) {
    SetLastError(errnoToWin(errno));
    return false;
  }
  return dst.close();
}

bool CreateDirectory(const std::string& path) {
  if (sys().mkdir(path.c_str(), 0777) == 0) return true;
  if (errno == EEXIST) {
    SetLastError(ERROR_ALREADY_EXISTS);
  } else {
    setPathError(errno, path);
  }
  return false;
}

DWORD GetFileAttributes(const std::string& path) {
  struct stat st {};
  if (sys().stat(path.c_str(), &st) != 0) {
    setPathError(errno, path);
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
    setPathError(errno, folder + "x");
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
