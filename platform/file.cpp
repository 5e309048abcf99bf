// Portable part of the file service: whole-file reads, and file-name wildcards as the programs
// use them in patterns such as "*.KVR" (case-insensitive; "*.*" also matches names without an
// extension).
#include <cctype>

#include "platform/file.h"

namespace plat {
namespace {

bool sameChar(char a, char b) {
  return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
}

bool match(const char* p, const char* n) {
  for (; *p; ++p) {
    if (*p == '*') {
      while (p[1] == '*') ++p;
      if (!p[1]) return true;
      for (const char* s = n; *s; ++s)
        if (match(p + 1, s)) return true;
      return match(p + 1, n + std::char_traits<char>::length(n));
    }
    if (!*n) return false;
    if (*p != '?' && !sameChar(*p, *n)) return false;
    ++n;
  }
  return *n == 0;
}

}  // namespace

bool ReadWholeFile(const std::string& path, std::string* contents) {
  File f = File::Open(path, FileAccess::Read, FileShare::ReadWrite | FileShare::Delete, FileDisposition::OpenExisting);
  if (!f) return false;
  const int64_t size = f.size();
  if (size < 0) return false;
  contents->resize(static_cast<size_t>(size));
  DWORD got = 0;
  if (!f.read(contents->data(), static_cast<DWORD>(contents->size()), &got)) return false;
  contents->resize(got);
  return true;
}

bool MatchFileName(const std::string& pattern, const std::string& name) {
  if (match(pattern.c_str(), name.c_str())) return true;
  // A trailing ".*" also matches a name without an extension ("*.*" is every file).
  if (pattern.size() >= 2 && pattern.compare(pattern.size() - 2, 2, ".*") == 0 &&
      name.find('.') == std::string::npos)
    return match(pattern.substr(0, pattern.size() - 2).c_str(), name.c_str());
  return false;
}

}  // namespace plat
