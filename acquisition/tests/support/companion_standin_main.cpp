// A stand-in for the programs the acquisition program starts, for its process tests. Copied
// under the name of the program it stands for, it appends one line to the file named by
// KX_STANDIN_RECORD: its name and its arguments, separated by '|'. Then, by its name:
//   KIVREL32...  the playback program: waits until the file KX_STANDIN_RELEASE exists and ends
//   others       an add-on: ends at once
// Every wait is bounded (60 s), so a stand-in never outlives a failed test for long.
#include <algorithm>
#include <cctype>
#include <fstream>
#include <string>

#include "platform/ticks.h"

namespace {

constexpr unsigned kLifetimeMs = 60000;

std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

void Record(const std::string& line) {
  const std::string path = Environment("KX_STANDIN_RECORD");
  if (path.empty()) return;
  std::ofstream out(path, std::ios::app);
  out << line << '\n';
}

std::string Upper(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
  return text;
}

int Playback() {
  const std::string release = Environment("KX_STANDIN_RELEASE");
  const std::uint64_t end = plat::GetTickCount64() + kLifetimeMs;
  while (!release.empty() && !std::ifstream(release).good() && plat::GetTickCount64() < end) plat::Sleep(10);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::string name = argv[0];
  name = name.substr(name.find_last_of('/') + 1);
  std::string line = name;
  for (int i = 1; i < argc; ++i) line += std::string("|") + argv[i];
  Record(line);
  const std::string upper = Upper(name);
  if (upper.rfind("KIVREL32", 0) == 0) return Playback();
  return 0;
}
