// System names to disk names, and the path helpers every caller uses to split and join paths.
#include "platform/filenames.h"

#include <cctype>
#include <utility>

#include "platform/folders.h"

namespace plat {

namespace {

// System extension -> extension on disk.
constexpr std::pair<std::string_view, std::string_view> kExtensionMap[] = {
    {".DLL", ".so"},
    {".EXE", ""},
};

bool hasFolder(std::string_view path) { return path.find('/') != std::string_view::npos; }

}  // namespace

// Compares byte by byte through tolower, so only single-byte letters fold, and as the C locale in
// force defines them.
bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    // The casts are needed because tolower is undefined for negative char values other than EOF,
    // which bytes above 127 can be.
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

// The folder keeps its closing slash, so folder + fileName gives the path back: "a/b.txt" splits
// into "a/" and "b.txt", and "a/" leaves an empty file name.
PathParts SplitPath(std::string_view path) {
  size_t slash = path.rfind('/');
  if (slash == std::string_view::npos) return {"", std::string(path)};
  return {std::string(path.substr(0, slash + 1)), std::string(path.substr(slash + 1))};
}

std::string FileNamePart(std::string_view path) { return SplitPath(path).fileName; }
std::string FolderPart(std::string_view path) { return SplitPath(path).folder; }

std::string ExtensionPart(std::string_view path) {
  std::string name = FileNamePart(path);
  size_t dot = name.rfind('.');
  // A leading dot starts a name, not an extension: ".profile" has none, while "a.tar.gz" gives
  // ".gz".
  if (dot == std::string::npos || dot == 0) return "";
  return name.substr(dot);
}

std::string ReplaceExtension(std::string_view path, std::string_view newExtension) {
  std::string result(path);
  std::string extension = ExtensionPart(path);
  // The extension is always the tail of the path, so cutting its length off the end leaves folder
  // and stem intact.
  result.resize(result.size() - extension.size());
  result += newExtension;
  return result;
}

std::string JoinPath(std::string_view folder, std::string_view name) {
  std::string result(folder);
  while (!name.empty() && name.front() == '/' && !result.empty()) name.remove_prefix(1);
  // An empty folder adds no slash, so the name stays relative, or absolute if it began with one.
  if (!result.empty() && result.back() != '/') result += '/';
  result += name;
  return result;
}

std::string DiskNameFor(std::string_view systemName) {
  std::string extension = ExtensionPart(systemName);
  for (const auto& [system, disk] : kExtensionMap) {
    // "Foo.dll" becomes "Foo.so" and "RUN.EXE" becomes "RUN"; other names pass unchanged.
    if (EqualsNoCase(extension, system)) {
      std::string result(systemName.substr(0, systemName.size() - extension.size()));
      return result + std::string(disk);
    }
  }
  return std::string(systemName);
}

std::string ResolveProgram(std::string_view systemName) {
  std::string diskName = DiskNameFor(systemName);
  auto findIn = [&](const std::string& folder, const std::string& fileName,
                    const std::string& given) {
    std::string found = FindFileNoCase(folder, fileName);
    // The mapped name wins; the name as given is tried only when the mapping changed it.
    if (found.empty() && given != fileName) found = FindFileNoCase(folder, given);
    return found;
  };
  // A name with a folder is looked up there alone, without falling back to the program or system
  // folder.
  if (hasFolder(systemName)) {
    PathParts disk = SplitPath(diskName);
    return findIn(disk.folder, disk.fileName, FileNamePart(systemName));
  }
  std::string given(systemName);
  // Order matters: a match in the program folder hides one in the system folder.
  for (const std::string& folder : {ProgramFolder(), SystemFolder()}) {
    std::string found = findIn(folder, diskName, given);
    if (!found.empty()) return found;
  }
  return "";
}

}  // namespace plat
