// Internal to the file service (not for callers): what its opens, deletes and renames share.
#pragma once

#include <string>

#include "platform/win_types.h"

namespace plat::file_detail {

// errno of a call on `path` -> the Windows code (a missing folder is 3, a missing file 2, a
// folder where a file was named 5).
DWORD PathError(int error, const std::string& path);

}  // namespace plat::file_detail
