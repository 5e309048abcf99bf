// Whether a name still leads to a file held open: a writer that waited for a shared file's lock
// learns whether the file was replaced (renamed over) or deleted meanwhile.
#pragma once

#include <string>

#include "platform/file.h"

namespace plat {

// True while `path` names the very file `file` holds open.
bool StillNamedBy(const File& file, const std::string& path);

}  // namespace plat
