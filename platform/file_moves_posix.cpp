// Deletes, moves and copies of files with share modes on POSIX. A delete, the source of a move and
// the file a move replaces each need every other open of that file to share delete: each is
// checked under its file's gate (file_share_locks.h), after making sure the name still leads to
// the file that was looked at; a folder moves only when every file inside it may be deleted.
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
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
// end. A name that may vanish (the file a replace would destroy, a file inside a folder being
// moved) has the caller look again when it is gone: nothing is left there to refuse the rename.
struct Name {
  std::string path;
  bool mayVanish = false;
};

class NamedFile {
 public:
  explicit NamedFile(Name name) : name_(std::move(name)) {}
  NamedFile(const NamedFile&) = delete;
  NamedFile& operator=(const NamedFile&) = delete;
  ~NamedFile() { forget(); }

  // ERROR_SUCCESS, or the error of the look (2 or 3 when nothing has the name).
  DWORD look() {
    const std::string& path = name_.path;
    struct stat st {};
    if (sys().lstat(path.c_str(), &st) != 0) return missing(PathError(errno, path));
    if (S_ISREG(st.st_mode)) {
      locks_ = RetryOnInterrupt(
          [&] { return sys().open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0); });
      if (locks_ < 0 && errno != EACCES) return missing(PathError(errno, path));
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
    return shares::CheckUnderGate(locks_, name_.path, false, shares::kDelete, [&](bool) { return action(); });
  }

 private:
  DWORD missing(DWORD error) const {
    return name_.mayVanish && error == ERROR_FILE_NOT_FOUND ? shares::kNameMoved : error;
  }

  Name name_;
  int locks_ = -1;
  std::tuple<dev_t, ino_t> file_{};
};

// Looks at every name and runs `action` when no other open refuses deleting any of their files:
// the gates are entered in one order (device, then inode), so that two moves between the same
// files never wait on each other, and a file two names share is checked once.
DWORD whenAllDeletable(const std::vector<Name>& names, const std::function<DWORD()>& action) {
  std::vector<std::unique_ptr<NamedFile>> files;
  for (const Name& name : names) {
    files.push_back(std::make_unique<NamedFile>(name));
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

// The regular files inside a folder and its subfolders (links are not followed). A folder moves
// only when each of them may be deleted: each loses the name an open of it was made by.
void addFilesInside(const std::string& folder, std::vector<Name>& names) {
  namespace fs = std::filesystem;
  std::error_code error;
  for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
    if (it->symlink_status(error).type() == fs::file_type::regular) names.push_back({it->path().string(), true});
}

// rename that never replaces: EEXIST when something has the name. Where the file system cannot
// refuse for it (EINVAL, ENOSYS), a look comes first, and a file that takes the name between the
// look and the rename is replaced.
int renameNoReplace(const std::string& from, const std::string& to) {
  if (sys().renameat2(from.c_str(), to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return -1;
  struct stat st {};
  if (sys().lstat(to.c_str(), &st) == 0) {
    errno = EEXIST;
    return -1;
  }
  return sys().rename(from.c_str(), to.c_str());
}

// A name of this process's own beside `path`, for a file on its way.
std::string wayName(const std::string& path, unsigned n) {
  return FolderPart(path) + ".kxmove-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(n);
}

// One rename of a move: onto the checked target when `targetThere`, else only while nothing has
// the name. A target that appeared since the look refuses a move (183) and has a replace look
// again, so that it is checked like any target.
DWORD renameOnto(const std::string& staged, const std::string& to, bool targetThere, bool replace) {
  if ((targetThere ? sys().rename(staged.c_str(), to.c_str()) : renameNoReplace(staged, to)) == 0)
    return ERROR_SUCCESS;
  if (!targetThere && errno == EEXIST) return replace ? shares::kNameMoved : ERROR_ALREADY_EXISTS;
  return PathError(errno, to);
}

// The copy of a move to another file system takes the target's name and the source goes. The
// source first takes a name beside it, which needs what its delete needs: a source that cannot
// go (a read-only mount, a folder that refuses changes) refuses the move before the target is
// touched, and a target that cannot be replaced gives the source its name back.
DWORD replaceByCopy(const std::string& from, const std::string& staged, const std::string& to, bool targetThere,
                    bool replace) {
  std::string aside;
  for (unsigned n = 0;; ++n) {
    aside = wayName(from, n);
    if (renameNoReplace(from, aside) == 0) break;
    if (errno != EEXIST || n == 100) return PathError(errno, from);
  }
  DWORD error = renameOnto(staged, to, targetThere, replace);
  if (error == ERROR_SUCCESS && sys().unlink(aside.c_str()) != 0) error = PathError(errno, from);
  if (error != ERROR_SUCCESS) renameNoReplace(aside, from);
  return error;
}

// Renames `staged` to `to` once `from`, a file at `to` and the files inside a folder `from` may
// be deleted: `staged` is the source itself, or its copy on the destination's file system (the
// source is then deleted under the same check). ERROR_NOT_SAME_DEVICE when the rename cannot
// cross file systems.
DWORD renameChecked(const std::string& from, const std::string& staged, const std::string& to, bool replace) {
  return shares::LookAgainWhileTheNameMoves([&]() -> DWORD {
    struct stat st {};
    const bool targetThere = sys().lstat(to.c_str(), &st) == 0;
    if (targetThere && !replace) return ERROR_ALREADY_EXISTS;
    std::vector<Name> checked{{from, false}};
    if (targetThere) checked.push_back({to, true});
    if (sys().lstat(from.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) addFilesInside(from, checked);
    return whenAllDeletable(checked, [&]() -> DWORD {
      return staged == from ? renameOnto(from, to, targetThere, replace)
                            : replaceByCopy(from, staged, to, targetThere, replace);
    });
  });
}

// A move to another file system: the source is copied beside the destination under a name of its
// own, and the copy takes the destination's name only once the source may be deleted, so that a
// source found held leaves a destination that was there as it was.
DWORD moveByCopy(const std::string& from, const std::string& to, bool replace) {
  std::string staged;
  for (unsigned n = 0;; ++n) {
    staged = wayName(to, n);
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
    return whenAllDeletable({Name{path}}, [&] { return sys().unlink(path.c_str()) == 0 ? ERROR_SUCCESS : PathError(errno, path); });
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
