// errno values mapped to the Windows error codes callers test for.
#include <cerrno>
#include <utility>

#include "platform/last_error.h"

namespace plat {

namespace {
// Translates errno values into Windows error codes by searching one constant table from the top,
// and can store the result as the calling thread's last error. Several errno values may share a
// code, so the mapping cannot be turned back. EAGAIN and EWOULDBLOCK are one number on Linux, and
// both rows carry the same code.
constexpr std::pair<int, DWORD> kErrnoTable[] = {
    {0, ERROR_SUCCESS},
    {ENOENT, ERROR_FILE_NOT_FOUND},
    {ENOTDIR, ERROR_PATH_NOT_FOUND},
    {ELOOP, ERROR_PATH_NOT_FOUND},
    {EMFILE, ERROR_TOO_MANY_OPEN_FILES},
    {ENFILE, ERROR_TOO_MANY_OPEN_FILES},
    {EACCES, ERROR_ACCESS_DENIED},
    {EPERM, ERROR_ACCESS_DENIED},
    {EROFS, ERROR_ACCESS_DENIED},
    {EISDIR, ERROR_ACCESS_DENIED},
    {EBADF, ERROR_INVALID_HANDLE},
    {ENOMEM, ERROR_NOT_ENOUGH_MEMORY},
    {EIO, ERROR_WRITE_FAULT},
    {EWOULDBLOCK, ERROR_SHARING_VIOLATION},
    {EBUSY, ERROR_BUSY},
    {EEXIST, ERROR_FILE_EXISTS},
    {EINVAL, ERROR_INVALID_PARAMETER},
    {ERANGE, ERROR_INVALID_PARAMETER},
    {EPIPE, ERROR_BROKEN_PIPE},
    {ENOSPC, ERROR_DISK_FULL},
    {EDQUOT, ERROR_DISK_FULL},
    {EFBIG, ERROR_DISK_FULL},
    {ENAMETOOLONG, ERROR_FILENAME_EXCED_RANGE},
    {ENOTEMPTY, ERROR_DIR_NOT_EMPTY},
    {EXDEV, ERROR_NOT_SAME_DEVICE},
    {ENOEXEC, ERROR_BAD_EXE_FORMAT},
    {ETIMEDOUT, ERROR_TIMEOUT},
    {ENOSYS, ERROR_NOT_SUPPORTED},
    {EOPNOTSUPP, ERROR_NOT_SUPPORTED},
    {EAGAIN, ERROR_SHARING_VIOLATION},
    {EINTR, ERROR_OPERATION_ABORTED},
    {ESRCH, ERROR_INVALID_HANDLE},
};
}  // namespace

DWORD errnoToWin(int errnoValue) {
  for (const auto& [e, code] : kErrnoTable) {
    if (e == errnoValue) return code;
  }
  // An errno without a row still has to read as a failure, so it never becomes ERROR_SUCCESS.
  return ERROR_GEN_FAILURE;
}

// Call it straight after the failing call: any call in between, even a close, may change errno.
void SetLastErrorFromErrno() { SetLastError(errnoToWin(errno)); }

}  // namespace plat
