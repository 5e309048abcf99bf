// Profile (INI) files: parsing and writing in the system's way (case-insensitive names, first
// match wins, quotes around a value dropped on read, CR LF on write). File access goes through
// the file service; a rewrite goes to a staged copy that then replaces the profile, so a
// crash never leaves half a profile, and writers of one profile take turns, so that two
// processes setting different keys at once both keep their values.
#include "platform/ini_file.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <functional>
#include <thread>
#include <cstdlib>
#include <cstring>

#include "platform/file.h"
#include "platform/filenames.h"
#include "platform/folders.h"
#include "platform/last_error.h"
#include "platform/process.h"
#include "platform/staged_copy.h"

namespace plat {
namespace {

std::string trim(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
  return s.substr(b, e - b);
}

std::string unquote(const std::string& v) {
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
    return v.substr(1, v.size() - 2);
  return v;
}

// Serialises the read-modify-write of one profile among our processes: an exclusive open of a
// lock file in the runtime folder named after the profile's path (waits while another writer
// holds it, at most a few seconds).
class ProfileWriteLock {
 public:
  explicit ProfileWriteLock(const std::string& path) {
    const std::string folder = RuntimeFolder();
    if (folder.empty()) return;
    const std::string lockPath = folder + "profile-" + std::to_string(std::hash<std::string>{}(path)) + ".lock";
    for (int attempt = 0; attempt < 500; ++attempt) {
      lock_ = File::Open(lockPath, FileAccess::ReadWrite, FileShare::None, FileDisposition::OpenAlways);
      if (lock_ || GetLastError() != ERROR_SHARING_VIOLATION) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }

 private:
  File lock_;
};

// The profile's new text put in its place in one rename (StagedCopy: synced, with the replaced
// file's permissions, through a link to the file it names).
bool writeWholeFile(const std::string& path, const std::string& text) {
  return StagedCopy::WriteWhole(path, text.data(), text.size());
}

// Copies a list of names as "a\0b\0\0" into out (the system's form). A list that does not fit
// is cut to size - 2 characters and closed by two NULs; the result is then size - 2.
DWORD copyNameList(const std::vector<std::string>& names, char* out, DWORD size) {
  if (!out || size == 0) return 0;
  if (size == 1) {
    out[0] = 0;
    return 0;
  }
  const size_t text = size - 2;  // room for characters before the two closing NULs
  size_t pos = 0;
  for (const std::string& name : names) {
    if (pos + name.size() + 1 > size - 1) {
      // pos may already be text + 1 (the previous name's NUL took the last character place).
      if (pos < text) std::memcpy(out + pos, name.data(), std::min(text - pos, name.size()));
      out[size - 2] = 0;
      out[size - 1] = 0;
      return static_cast<DWORD>(text);
    }
    std::memcpy(out + pos, name.data(), name.size());
    pos += name.size();
    out[pos++] = 0;
  }
  out[pos] = 0;
  return static_cast<DWORD>(pos);
}

DWORD copyValue(const std::string& value, char* out, DWORD size) {
  if (!out || size == 0) return 0;
  const DWORD n = static_cast<DWORD>(std::min<size_t>(value.size(), size - 1));
  std::memcpy(out, value.data(), n);
  out[n] = 0;
  return n;
}

// The profile's text. A staged rewrite that a stopped program left beside it goes first, so that
// a program's start clears what an earlier one left.
IniDocument loadProfile(const std::string& fileName, bool* found) {
  const std::string path = ProfilePath(fileName);
  StagedCopy::RemoveLeftOver(path);
  std::string text;
  *found = ReadWholeFile(path, &text);
  return IniDocument::parse(text);
}

}  // namespace

// ---- IniDocument ----------------------------------------------------------------------------

IniDocument IniDocument::parse(const std::string& text) {
  IniDocument doc;
  doc.sections_.push_back(Section{});
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string raw = text.substr(start, end - start);
    start = end + 1;
    if (!raw.empty() && raw.back() == '\r') raw.pop_back();
    const std::string line = trim(raw);
    if (line.size() >= 1 && line[0] == '[') {
      const size_t close = line.find(']');
      Section s;
      s.name = trim(line.substr(1, close == std::string::npos ? std::string::npos : close - 1));
      s.header = raw;
      doc.sections_.push_back(std::move(s));
      continue;
    }
    Line l{raw, {}, {}};
    const size_t eq = line.find('=');
    if (!line.empty() && line[0] != ';' && eq != std::string::npos && eq > 0) {
      l.key = trim(line.substr(0, eq));
      l.value = unquote(trim(line.substr(eq + 1)));
    }
    doc.sections_.back().lines.push_back(std::move(l));
  }
  return doc;
}

std::string IniDocument::serialize() const {
  std::string out;
  for (const Section& s : sections_) {
    if (&s != &sections_.front()) out += s.header + "\r\n";
    for (const Line& l : s.lines) out += l.text + "\r\n";
  }
  return out;
}

IniDocument::Section* IniDocument::findSection(const std::string& name) {
  for (size_t i = 1; i < sections_.size(); ++i)
    if (EqualsNoCase(sections_[i].name, name)) return &sections_[i];
  return nullptr;
}

const IniDocument::Section* IniDocument::findSection(const std::string& name) const {
  return const_cast<IniDocument*>(this)->findSection(name);
}

std::optional<std::string> IniDocument::get(const std::string& section, const std::string& key) const {
  const Section* s = findSection(section);
  if (!s) return std::nullopt;
  for (const Line& l : s->lines)
    if (!l.key.empty() && EqualsNoCase(l.key, key)) return l.value;
  return std::nullopt;
}

void IniDocument::set(const std::string& section, const std::string& key, const std::string& value) {
  Section* s = findSection(section);
  if (!s) {
    Section fresh;
    fresh.name = section;
    fresh.header = "[" + section + "]";
    sections_.push_back(std::move(fresh));
    s = &sections_.back();
  }
  const std::string text = key + "=" + value;
  for (Line& l : s->lines) {
    if (!l.key.empty() && EqualsNoCase(l.key, key)) {
      l = Line{text, key, value};
      return;
    }
  }
  // After the last non-blank line of the section, so the blank line before the next one stays.
  auto pos = s->lines.end();
  while (pos != s->lines.begin() && trim((pos - 1)->text).empty()) --pos;
  s->lines.insert(pos, Line{text, key, value});
}

void IniDocument::removeKey(const std::string& section, const std::string& key) {
  Section* s = findSection(section);
  if (!s) return;
  auto it = std::find_if(s->lines.begin(), s->lines.end(),
                         [&](const Line& l) { return !l.key.empty() && EqualsNoCase(l.key, key); });
  if (it != s->lines.end()) s->lines.erase(it);
}

void IniDocument::removeSection(const std::string& section) {
  Section* s = findSection(section);
  if (s) sections_.erase(sections_.begin() + (s - sections_.data()));
}

std::vector<std::string> IniDocument::sections() const {
  std::vector<std::string> names;
  for (size_t i = 1; i < sections_.size(); ++i) names.push_back(sections_[i].name);
  return names;
}

std::vector<std::string> IniDocument::keys(const std::string& section) const {
  std::vector<std::string> names;
  if (const Section* s = findSection(section))
    for (const Line& l : s->lines)
      if (!l.key.empty()) names.push_back(l.key);
  return names;
}

// ---- The system's calls ---------------------------------------------------------------------

std::string ProfilePath(const std::string& fileName) {
  if (fileName.find('/') != std::string::npos) return fileName;
  const std::string folder = ConfigFolder();
  const std::string existing = FindFileNoCase(folder, fileName);
  return existing.empty() ? JoinPath(folder, fileName) : existing;
}

DWORD GetPrivateProfileString(const char* section, const char* key, const char* defaultValue, char* out,
                              DWORD size, const char* fileName) {
  if (!fileName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return copyValue("", out, size);
  }
  bool found = false;
  const IniDocument doc = loadProfile(fileName, &found);
  SetLastError(found ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND);
  if (!section) return copyNameList(doc.sections(), out, size);
  if (!key) return copyNameList(doc.keys(section), out, size);
  if (const auto value = doc.get(section, key)) return copyValue(*value, out, size);
  std::string fallback = defaultValue ? defaultValue : "";
  while (!fallback.empty() && fallback.back() == ' ') fallback.pop_back();
  return copyValue(fallback, out, size);
}

int32_t GetPrivateProfileInt(const char* section, const char* key, int32_t defaultValue, const char* fileName) {
  if (!fileName || !section || !key) return defaultValue;
  bool found = false;
  const auto value = loadProfile(fileName, &found).get(section, key);
  if (!value) return defaultValue;
  const char* p = value->c_str();
  char* end = nullptr;
  const long long n = std::strtoll(p, &end, 10);
  if (end == p) return defaultValue;
  return static_cast<int32_t>(n);
}

namespace {

// Reads the profile, lets `edit` change it and writes it back, all under the writers' lock.
template <class Edit>
BOOL rewriteProfile(const char* fileName, Edit edit) {
  const std::string path = ProfilePath(fileName);
  ProfileWriteLock lock(path);
  std::string text;
  if (!ReadWholeFile(path, &text) && GetLastError() != ERROR_FILE_NOT_FOUND) return FALSE;
  IniDocument doc = IniDocument::parse(text);
  edit(doc);
  return writeWholeFile(path, doc.serialize()) ? TRUE : FALSE;
}

}  // namespace

BOOL WritePrivateProfileString(const char* section, const char* key, const char* value, const char* fileName) {
  if (!fileName || !section) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return rewriteProfile(fileName, [&](IniDocument& doc) {
    if (!key) {
      doc.removeSection(section);
    } else if (!value) {
      doc.removeKey(section, key);
    } else {
      doc.set(section, key, value);
    }
  });
}

BOOL WritePrivateProfileValues(const char* section,
                               const std::vector<std::pair<std::string, std::optional<std::string>>>& values,
                               const char* fileName) {
  if (!fileName || !section) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return rewriteProfile(fileName, [&](IniDocument& doc) {
    for (const auto& [key, value] : values) {
      if (value)
        doc.set(section, key, *value);
      else
        doc.removeKey(section, key);
    }
  });
}

}  // namespace plat
