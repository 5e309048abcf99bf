// The calling thread's last error code (GetLastError/SetLastError) and the mapping of POSIX
// errno values to those codes; every platform service reports failures this way.
#pragma once

#include "platform/win_types.h"

namespace plat {

DWORD GetLastError();
void SetLastError(DWORD code);

// Maps an errno value to the closest Windows error code (ENOENT -> 2, EACCES -> 5, EEXIST -> 80,
// ENOSPC -> 112, EAGAIN/EWOULDBLOCK on a lock -> 32 ...). Unknown values -> ERROR_GEN_FAILURE.
DWORD errnoToWin(int errnoValue);

// SetLastError(errnoToWin(errno)) for the calling thread's current errno.
void SetLastErrorFromErrno();

}  // namespace plat
