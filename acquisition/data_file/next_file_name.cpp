// Numbered and alternating data-file names.
#include "acquisition/data_file/next_file_name.h"

#include <cstring>
#include <limits>
#include <set>

namespace kx::acq {
namespace {

// The position of the extension's '.', or the length when the file name has none.
std::size_t ExtensionStart(const std::string& name) {
  // Searching from the back stops at the first separator, so a dot in a folder name is not taken
  // for the extension: "a.b\run1" gives the full length.
  for (std::size_t i = name.size(); i > 0; --i) {
    const char c = name[i - 1];
    if (IsNameSeparator(c)) break;
    if (c == '.') return i - 1;
  }
  return name.size();
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Moves the character before `end` by `step` (skipping characters a file name may not hold).
int Alternate(std::string& name, std::size_t end, FileNameNumbering& n) {
  if (end == 0 || IsNameSeparator(name[end - 1])) return 0;
  int c = static_cast<unsigned char>(name[end - 1]);
  // With step 1, '9' passes over ':' to ';'. The step is then negated, so the next call goes back
  // over ':' to '9' and two names alternate.
  do {
    c += n.alternateStep;
    if (c < 0 || c > 0xFF) return 0;
  } while (!IsFileNameCharacter(static_cast<unsigned char>(c)));
  name[end - 1] = static_cast<char>(c);
  n.alternateStep = static_cast<std::int8_t>(-n.alternateStep);
  return 1;
}

// Adds one to the digits before `end`, keeping their width: "run099" becomes "run100" and gives 1.
// With limit 100 it becomes "run000" and gives 0. "run999" also ends as "run000" with 0, because
// the carry has no digit left. A limit of 0 is never met, since a completed step leaves at least
// 1.
int CountUp(std::string& name, std::size_t end, std::uint32_t limit) {
  if (end == 0 || !IsDigit(name[end - 1])) return 0;
  std::size_t i = end;
  for (;;) {
    --i;
    if (name[i] != '9') {
      ++name[i];
      break;
    }
    name[i] = '0';
    if (i == 0 || !IsDigit(name[i - 1])) return 0;  // the carry runs off the digits
  }
  std::size_t first = end;
  while (first > 0 && IsDigit(name[first - 1])) --first;
  // A number beyond 32 bits can never equal the limit.
  std::uint64_t value = 0;
  for (std::size_t k = first; k < end; ++k) {
    value = value * 10 + static_cast<unsigned>(name[k] - '0');
    if (value > std::numeric_limits<std::uint32_t>::max()) return 1;
  }
  if (value != limit) return 1;
  for (std::size_t k = first; k < end; ++k) name[k] = '0';
  return 0;
}

}  // namespace

bool IsNameSeparator(char c) { return c == '\\' || c == '/' || c == ':'; }

bool IsFileNameCharacter(unsigned char c) {
  if (c < 0x20 || c == 0x7F) return false;
  return std::strchr("<>:\"/\\|?*", c) == nullptr;
}

int NextFileName(std::string& name, FileNameNumbering& numbering) {
  const std::size_t end = ExtensionStart(name);
  if (numbering.recordNextFileOnFull && !numbering.openNewFileOnFull) return Alternate(name, end, numbering);
  return CountUp(name, end, numbering.fileNumberLimit);
}

bool SkipTakenNames(std::string& name, FileNameNumbering& numbering,
                    const std::function<bool(const std::string&)>& taken) {
  std::string candidate = name;
  FileNameNumbering stepped = numbering;
  std::set<std::string> given;
  while (taken(candidate)) {
    // Numbering can wrap round to a name already tried; the set ends the loop then. Name and step
    // are advanced on copies, so a false return leaves the caller's values as they were.
    if (!given.insert(candidate).second) return false;
    const std::string before = candidate;
    NextFileName(candidate, stepped);
    if (candidate == before) return false;
  }
  name = candidate;
  numbering = stepped;
  return true;
}

bool NextAutoRecordName(std::string& name, FileNameNumbering& numbering,
                        const std::function<bool(const std::string&)>& taken) {
  const std::string last = name;
  NextFileName(name, numbering);
  // A name with no digit to count does not move, nor does "run0" with limit 1, which steps to 1
  // and is reset to 0.
  if (name == last) return false;
  // With recordNextFileOnFull set, the new name is accepted without asking whether it is taken.
  return numbering.recordNextFileOnFull || SkipTakenNames(name, numbering, taken);
}

}  // namespace kx::acq
