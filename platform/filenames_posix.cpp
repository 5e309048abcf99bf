// Case-insensitive lookup of a name in a folder.
#include <dirent.h>
#include <sys/stat.h>

#include <memory>

#include "platform/filenames.h"
#include "platform/last_error.h"

namespace plat {

// Finds a folder entry by name without regard to case: a stat of the exact path comes first, and
// only when that fails is the folder scanned, the first match in readdir order being taken.
std::string FindFileNoCase(const std::string& folder, const std::string& name) {
  if (name.empty()) return "";
  std::string exact = JoinPath(folder, name);
  struct stat info;
  if (::stat(exact.c_str(), &info) == 0) return exact;
  // An empty folder scans the working folder.
  std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.empty() ? "." : folder.c_str()),
                                          &::closedir);
  if (!dir) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return "";
  }
  while (struct dirent* entry = ::readdir(dir.get())) {
    if (EqualsNoCase(entry->d_name, name)) return JoinPath(folder, entry->d_name);
  }
  SetLastError(ERROR_FILE_NOT_FOUND);
  return "";
}

}  // namespace plat
