// The program, system, temporary, configuration and runtime folders.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "platform/filenames.h"
#include "platform/folders.h"
#include "platform/last_error.h"

namespace plat {

namespace {

// Works out folders from environment variables with fallbacks, or from the process itself, and
// ends them in a slash so that a bare name can be appended. A variable that is set but empty
// counts as unset. The runtime folder and the instance folder below it must also pass an ownership
// and mode check before their path is handed out. Nothing is cached, so a later call sees a
// changed environment.
std::string withSlash(std::string path) {
  if (path.empty() || path.back() != '/') path += '/';
  return path;
}

std::string environment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? std::string(value) : std::string();
}

// A private folder must be a real directory of ours that nobody else can enter.
bool isPrivateFolder(const std::string& path) {
  struct stat info;
  // lstat does not follow a link, so a link at this path fails the directory test even when it
  // leads to a folder of ours.
  if (::lstat(path.c_str(), &info) != 0) return false;
  if (!S_ISDIR(info.st_mode) || info.st_uid != ::getuid()) return false;
  // A folder found with mode 0755 gives 0755 & 0077 = 0055, so it is narrowed to 0700 and accepted
  // only if that works.
  if ((info.st_mode & 0077) != 0) return ::chmod(path.c_str(), 0700) == 0;
  return true;
}

}  // namespace

bool CreateFolders(const std::string& path, unsigned mode) {
  if (path.empty()) return false;
  std::string partial;
  size_t position = 0;
  while (position != std::string::npos) {
    // Searching from position + 1 skips a leading slash: "/a/b" makes "/a", then "/a/b", where
    // npos ends the loop.
    position = path.find('/', position + 1);
    partial = path.substr(0, position);
    if (partial.empty()) continue;
    if (::mkdir(partial.c_str(), static_cast<mode_t>(mode)) != 0 && errno != EEXIST) {
      SetLastErrorFromErrno();
      return false;
    }
  }
  // EEXIST is also what mkdir reports for a plain file, so this last look decides.
  struct stat info;
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::string CurrentFolder() {
  char buffer[PATH_MAX];
  if (::getcwd(buffer, sizeof buffer) == nullptr) {
    SetLastErrorFromErrno();
    return "./";
  }
  return withSlash(buffer);
}

std::string ProgramFolder() {
  char buffer[PATH_MAX];
  // readlink writes no NUL, hence the explicit length below.
  ssize_t length = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (length <= 0) return "./";
  return FolderPart(std::string(buffer, static_cast<size_t>(length)));
}

std::string SystemFolder() {
  std::string configured = environment("KX_SYSTEM_DIR");
  return configured.empty() ? ProgramFolder() : withSlash(configured);
}

std::string TempFolder() {
  std::string configured = environment("TMPDIR");
  return withSlash(configured.empty() ? std::string("/tmp") : configured);
}

std::string ConfigFolder() {
  std::string folder = environment("KX_CONFIG_DIR");
  if (folder.empty()) {
    std::string base = environment("XDG_CONFIG_HOME");
    if (base.empty()) {
      std::string home = environment("HOME");
      base = JoinPath(home.empty() ? std::string("/tmp") : home, ".config");
    }
    folder = JoinPath(base, "kxsuite");
  }
  CreateFolders(folder, 0700);
  return withSlash(folder);
}

std::string RuntimeFolder() {
  std::string folder = environment("KX_RUNTIME_DIR");
  if (folder.empty()) {
    std::string base = environment("XDG_RUNTIME_DIR");
    folder = base.empty() ? "/tmp/kxsuite-" + std::to_string(::getuid()) : JoinPath(base, "kxsuite");
  }
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  // The final slashes had to go first, because lstat on a path ending in one would follow a link.
  CreateFolders(folder, 0700);
  if (!isPrivateFolder(folder)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return "";
  }
  return withSlash(folder);
}

std::string InstanceCopyFolder() {
  const std::string runtime = RuntimeFolder();
  if (runtime.empty()) return "";
  const std::string folder = runtime + "instances";
  if (!CreateFolders(folder, 0700) || !isPrivateFolder(folder)) return "";
  return withSlash(folder);
}

}  // namespace plat
