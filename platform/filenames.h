// File names: the system's own names ("KX105NT.DLL", "KXCOM105.EXE") as they appear in settings,
// INI files and command lines, mapped to the names on disk ("KX105NT.so", "KXCOM105") in this
// one place, and the path helpers every place that splits or joins a path uses. Paths use "/".
#pragma once

#include <string>
#include <string_view>

namespace plat {

// "KX105NT.DLL" -> "KX105NT.so", "KXCOM105.EXE" -> "KXCOM105" (extensions matched without
// regard to case); other names unchanged. A folder part is kept.
std::string DiskNameFor(std::string_view systemName);

// Path of the entry of folder whose name equals name without regard to case (an exact match
// wins); "" when there is none.
std::string FindFileNoCase(const std::string& folder, const std::string& name);

// Path of a program or library named by its system name: a path with a folder is looked up
// there; a bare name in the program folder, then the system folder. Both the disk name and the
// name as given are tried, case-insensitively. "" when not found.
std::string ResolveProgram(std::string_view systemName);

struct PathParts {
  std::string folder;    // with its final "/" ("" when the path has no folder)
  std::string fileName;
};
PathParts SplitPath(std::string_view path);

// Joins a folder and a name with exactly one "/" between them.
std::string JoinPath(std::string_view folder, std::string_view name);

std::string FileNamePart(std::string_view path);    // "/a/b.KVR" -> "b.KVR"
std::string FolderPart(std::string_view path);      // "/a/b.KVR" -> "/a/"
std::string ExtensionPart(std::string_view path);   // "/a/b.KVR" -> ".KVR", "" when none
// Replaces (or appends) the extension: ReplaceExtension("/a/b.KVR", ".KVE") -> "/a/b.KVE".
std::string ReplaceExtension(std::string_view path, std::string_view newExtension);

// Case-insensitive comparison of ASCII names.
bool EqualsNoCase(std::string_view a, std::string_view b);

}  // namespace plat
