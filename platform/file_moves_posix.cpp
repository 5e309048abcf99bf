// Deletes, moves and copies of files with share modes on POSIX. A delete, the source of a move and
// the file a move replaces each need every other open of that file to share delete: each is
// checked under its file's gate (file_share_locks.h), after making sure the name still leads to
// the file that was looked at.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "platform/file.h"
#include "platform/file_internal.h"
#include "platform/file_share_locks.h"
#include "platform/filenames.h"
#include "platform/interrupted.h"
#include "platform/last_error.h"
#include "platform/process.h"
#include "platform/syscalls.h"

namespace plat {
namespace {

using file_detail::PathError;

// A name looked at for a delete or a rename: the file it led to and the description that carries
// that file's share modes (-1 for a link, pipe, device or a file this process cannot read, which
// carry none). The look never waits: a pipe swapped in is opened without waiting for its other
// end.
class NamedFile {
 public:
  explicit NamedFile(std::string path) : path_(std::move(path)) {}
  NamedFile(const NamedFile&) = delete;
  NamedFile& operator=(const NamedFile&) = delete;
  ~NamedFile() { forget(); }

  // ERROR_SUCCESS, or the error of the look (2 or 3 when nothing has the name).
  DWORD look() {
    struct stat st {};
    if (sys().lstat(path_.c_str(), &st) != 0) return PathError(errno, path_);
    if (S_ISREG(st.st_mode)) {
      locks_ = RetryOnInterrupt(
          [&] { return sys().open(path_.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0); });
      if (locks_ < 0 && errno != EACCES) return PathError(errno, path_);
      if (locks_ >= 0 && sys().fstat(locks_, &st) != 0) return errnoToWin(errno);
    }
    file_ = {st.st_dev, st.st_ino};
    return ERROR_SUCCESS;
  }
  // Another name of the same file is checked under its gate already.
  void forget() {
    if (locks_ >= 0) sys().close(locks_);
    locks_ = -1;
  }
  std::tuple<dev_t, ino_t> file() const { return file_; }

  // Runs `action` under this file's gate when no other open refuses its deletion.
  DWORD whenDeletable(const std::function<DWORD()>& action) const {
    return shares::CheckUnderGate(locks_, path_, false, shares::kDelete, [&](bool) { return action(); });
  }

 private:
  std::string path_;
  int locks_ = -1;
  std::tuple<dev_t, ino_t> file_{};
};

// Looks at every name and runs `action` when no other open refuses deleting any of their files:
// the gates are entered in one order (device, then inode), so that two moves between the same
// files never wait on each other, and a file two names share is checked once.
DWORD whenAllDeletable(const std::vector<std::string>& paths, const std::function<DWORD()>& action) {
  std::vector<std::unique_ptr<NamedFile>> files;
  for (const std::string& path : paths) {
    files.push_back(std::make_unique<NamedFile>(path));
    if (const DWORD error = files.back()->look(); error != ERROR_SUCCESS) return error;
  }
  std::sort(files.begin(), files.end(), [](const auto& a, const auto& b) { return a->file() < b->file(); });
  for (size_t i = 1; i < files.size(); ++i)
    if (files[i]->file() == files[i - 1]->file()) files[i]->forget();
  std::function<DWORD(size_t)> from = [&](size_t i) -> DWORD {
    return i == files.size() ? action() : files[i]->whenDeletable([&] { return from(i + 1); });
  };
  return from(0);
}

// Renames `staged` to `to` once `from` and a file at `to` may be deleted: `staged` is the source
// itself, or its copy on the destination's file system (the source is then deleted under the
// same check). ERROR_NOT_SAME_DEVICE when the rename cannot cross file systems.
DWORD renameChecked(const std::string& from, const std::string& staged, const std::string& to, bool replace) {
  return shares::LookAgainWhileTheNameMoves([&]() -> DWORD {
    struct stat st {};
    const bool targetThere = sys().lstat(to.c_str(), &st) == 0;
    if (targetThere && !replace) return ERROR_ALREADY_EXISTS;
    std::vector<std::string> checked{from};
    if (targetThere) checked.push_back(to);
    return whenAllDeletable(checked, [&]() -> DWORD {
      if (!targetThere && sys().lstat(to.c_str(), &st) == 0) return replace ? shares::kNameMoved : ERROR_ALREADY_EXISTS;
      if (sys().rename(staged.c_str(), to.c_str()) != 0) return PathError(errno, to);
      if (staged != from && sys().unlink(from.c_str()) != 0) return PathError(errno, from);
      return ERROR_SUCCESS;
    });
  });
}

// A move to another file system: the source is copied beside the destination under a name of its
// own, and the copy takes the destination's name only once the source may be deleted, so that a
// source found held leaves a destination that was there as it was.
DWORD moveByCopy(const std::string& from, const std::string& to, bool replace) {
  std::string staged;
  for (unsigned n = 0;; ++n) {
    staged = FolderPart(to) + ".kxmove-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(n);
    if (CopyFile(from, staged, true)) break;
    if (GetLastError() != ERROR_FILE_EXISTS || n == 100) return GetLastError();
  }
  const DWORD error = renameChecked(from, staged, to, replace);
  if (error != ERROR_SUCCESS) sys().unlink(staged.c_str());
  return error;
}

bool succeeded(DWORD error) {
  if (error == ERROR_SUCCESS) return true;
  SetLastError(error);
  return false;
}

}  // namespace

bool DeleteFile(const std::string& path) {
  struct stat st {};
  if (sys().lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return false;
  }
  return succeeded(shares::LookAgainWhileTheNameMoves([&] {
    return whenAllDeletable({path}, [&] { return sys().unlink(path.c_str()) == 0 ? ERROR_SUCCESS : PathError(errno, path); });
  }));
}

bool MoveFile(const std::string& from, const std::string& to) { return MoveFileEx(from, to, 0); }

bool MoveFileEx(const std::string& from, const std::string& to, DWORD flags) {
  const bool replace = (flags & MOVEFILE_REPLACE_EXISTING) != 0;
  DWORD error = renameChecked(from, from, to, replace);
  if (error == ERROR_NOT_SAME_DEVICE) error = moveByCopy(from, to, replace);
  return succeeded(error);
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

}  // namespace plat
