// The folder lock on POSIX: flock on the lock file, released by closing it.
#include "platform/folder_lock.h"

#include <fcntl.h>
#include <sys/file.h>

#include <cerrno>

#include "platform/interrupted.h"
#include "platform/last_error.h"
#include "platform/syscalls.h"

namespace plat {

FolderLock::FolderLock(const std::string& folder, const char* fileName)
    : fd_(sys().open((folder + fileName).c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600)) {
  if (fd_ >= 0 && RetryOnInterrupt([&] { return sys().flock(fd_, LOCK_EX); }) != 0) {
    const int err = errno;
    sys().close(fd_);
    fd_ = -1;
    errno = err;
  }
  if (fd_ < 0) SetLastError(errnoToWin(errno));
}

FolderLock::~FolderLock() {
  if (fd_ >= 0) sys().close(fd_);
}

}  // namespace plat
