// The staged copy of a file on POSIX.
#include "platform/staged_copy.h"

#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "platform/last_error.h"
#include "platform/syscalls.h"

namespace plat {

StagedCopy::StagedCopy(const std::string& path) {
  std::error_code error;
  const std::filesystem::path resolved = std::filesystem::canonical(path, error);
  target_ = error ? path : resolved.string();
  staged_ = target_ + ".new";
}

void StagedCopy::RemoveLeftOver(const std::string& path) {
  const StagedCopy copy(path);
  if (GetFileAttributes(copy.staged_) != INVALID_FILE_ATTRIBUTES) DeleteFile(copy.staged_);
}

StagedCopy::~StagedCopy() {
  if (pending_) discard();
}

void StagedCopy::discard() {
  const DWORD error = GetLastError();
  DeleteFile(staged_);
  SetLastError(error);
  pending_ = false;
}

bool StagedCopy::write(const std::function<bool(File&)>& fill) {
  struct stat existing {};
  const bool known = sys().stat(target_.c_str(), &existing) == 0;
  File copy = File::Open(staged_, FileAccess::Write, FileShare::None, FileDisposition::CreateAlways);
  if (!copy) return false;
  pending_ = true;
  // The replaced file's permissions: whoever could read or write it can do so after the replace.
  if (known && ::fchmod(copy.fd(), existing.st_mode & 07777) != 0) {
    SetLastError(errnoToWin(errno));
    discard();
    return false;
  }
  const bool written = fill(copy) && copy.flush();
  const bool closed = copy.close();
  if (written && closed) return true;
  discard();
  return false;
}

bool StagedCopy::replace() {
  if (!pending_) return false;
  if (MoveFileEx(staged_, target_, MOVEFILE_REPLACE_EXISTING)) {
    pending_ = false;
    return true;
  }
  discard();
  return false;
}

}  // namespace plat
