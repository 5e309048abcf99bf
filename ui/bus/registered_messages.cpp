// Registered message names. The user's table is a text file in the runtime folder, one name per
// line, line n giving id 0xC000 + n; names are only ever appended, so an id once given stays
// the same for every process of the user. The file is opened without sharing, which serialises
// the processes that register at the same moment.
#include <algorithm>
#include <map>
#include <mutex>

#include "platform/file.h"
#include "platform/folders.h"
#include "platform/last_error.h"
#include "platform/ticks.h"
#include "ui/bus/message_bus.h"

namespace ui {
namespace {

constexpr UINT kFirstId = 0xC000;
constexpr UINT kLastId = 0xFFFF;

std::string Upper(std::string s) {
  for (auto& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

plat::File OpenTableExclusively(const std::string& path) {
  // Another process holds it for the moment it takes to read and append a line.
  for (int attempt = 0; attempt < 5000; ++attempt) {
    plat::File f = plat::File::Open(path, plat::FileAccess::ReadWrite, plat::FileShare::None,
                                    plat::FileDisposition::OpenAlways);
    if (f || plat::GetLastError() != 32) return f;
    plat::Sleep(1);
  }
  return {};
}

std::vector<std::string> ReadLines(plat::File& f) {
  std::string all;
  char buf[4096];
  DWORD got = 0;
  while (f.read(buf, sizeof buf, &got) && got > 0) all.append(buf, got);
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t nl; (nl = all.find('\n', start)) != std::string::npos; start = nl + 1) {
    lines.push_back(all.substr(start, nl - start));
  }
  return lines;  // a line without its newline (a writer that died half-way) is ignored
}

UINT LookUpOrAppend(const std::string& key) {
  std::string folder = plat::RuntimeFolder();
  if (folder.empty()) return 0;
  plat::File f = OpenTableExclusively(folder + "ui-registered-messages");
  if (!f) return 0;
  auto lines = ReadLines(f);
  for (size_t i = 0; i < lines.size(); ++i) {
    if (Upper(lines[i]) == key) return kFirstId + static_cast<UINT>(i);
  }
  if (lines.size() > kLastId - kFirstId) return 0;
  // Cut any partial last line, then append.
  int64_t end = 0;
  for (const auto& l : lines) end += static_cast<int64_t>(l.size()) + 1;
  f.seek(end);
  std::string line = key + "\n";
  DWORD done = 0;
  if (!f.write(line.data(), static_cast<DWORD>(line.size()), &done) || done != line.size()) return 0;
  f.setEnd();
  return kFirstId + static_cast<UINT>(lines.size());
}

}  // namespace

UINT RegisterWindowMessage(const std::string& name) {
  if (name.empty() || name.find_first_of("\r\n") != std::string::npos) return 0;
  static std::mutex lock;
  static std::map<std::string, UINT> cache;  // goes with the module, as the lock does
  std::string key = Upper(name);
  std::lock_guard guard(lock);
  auto it = cache.find(key);
  if (it != cache.end()) return it->second;
  UINT id = LookUpOrAppend(key);
  if (id) cache[key] = id;
  return id;
}

}  // namespace ui
