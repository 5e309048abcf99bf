// Profile (INI) files: GetPrivateProfileString/Int and WritePrivateProfileString. Sections and
// keys compare case-insensitively, values are cut to the caller's buffer, a bare file name
// ("ZODAROZ.INI") lives in ConfigFolder(), and written files use CR LF line ends.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/win_types.h"

namespace plat {

// Reads a value into out (size bytes, always NUL-terminated when size > 0) and returns the number
// of characters copied, without the NUL. A missing key gives the default (trailing blanks
// removed). A value longer than the buffer is cut: size - 1 characters are copied.
// section == nullptr: the section names, each NUL-terminated, with a final extra NUL;
// key == nullptr: the key names of the section, in the same form (returns size - 2 when cut).
DWORD GetPrivateProfileString(const char* section, const char* key, const char* defaultValue,
                              char* out, DWORD size, const char* fileName);

// Decimal integer at the start of the value (optional sign); the default when the key is missing
// or holds no number.
int32_t GetPrivateProfileInt(const char* section, const char* key, int32_t defaultValue,
                             const char* fileName);

// Sets a value; value == nullptr deletes the key, key == nullptr deletes the section. Creates the
// file and the section when needed. FALSE with GetLastError() on failure.
BOOL WritePrivateProfileString(const char* section, const char* key, const char* value,
                               const char* fileName);

// Sets (value) or deletes (no value) several keys of one section in a single rewrite of the file,
// in order, as that many WritePrivateProfileString calls would leave it. FALSE with GetLastError()
// on failure (the file is then unchanged).
BOOL WritePrivateProfileValues(const char* section,
                               const std::vector<std::pair<std::string, std::optional<std::string>>>& values,
                               const char* fileName);

// Where a profile file name resolves: a name without a folder lives in ConfigFolder() (an
// existing file of that name in any letter case is used).
std::string ProfilePath(const std::string& fileName);

// The parsed form of a profile file, kept in order (comments and blank lines included) so that a
// rewrite changes only what was set.
class IniDocument {
 public:
  static IniDocument parse(const std::string& text);
  std::string serialize() const;  // CR LF line ends

  std::optional<std::string> get(const std::string& section, const std::string& key) const;
  void set(const std::string& section, const std::string& key, const std::string& value);
  void removeKey(const std::string& section, const std::string& key);
  void removeSection(const std::string& section);
  std::vector<std::string> sections() const;
  std::vector<std::string> keys(const std::string& section) const;

 private:
  struct Line {
    std::string text;   // the original line (without its line end)
    std::string key;    // key of a "key=value" line, empty otherwise
    std::string value;  // value of that line
  };
  struct Section {
    std::string name;  // empty for lines before the first section header
    std::string header;
    std::vector<Line> lines;
  };
  Section* findSection(const std::string& name);
  const Section* findSection(const std::string& name) const;
  std::vector<Section> sections_;
};

}  // namespace plat
