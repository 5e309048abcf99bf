// Portable part of the serial-port service: port names and the folder of COMn links.
#include <cctype>
#include <cstdlib>

#include "platform/folders.h"
#include "platform/serial_port.h"

namespace plat {

// Supplies the two halves of a port's link path: a folder that ends in a slash, and a number from
// 1 to 256 that callers append to COM. An empty environment value counts as unset.
std::string PortFolder() {
  if (const char* dir = std::getenv("KX_PORT_DIR"); dir && *dir) {
    std::string folder = dir;
    if (folder.back() != '/') folder += '/';
    return folder;
  }
  return ConfigFolder() + "ports/";
}

int PortNumber(const std::string& name) {
  std::string_view s = name;
  for (std::string_view prefix : {"\\\\.\\", "//./"})
    if (s.substr(0, prefix.size()) == prefix) s.remove_prefix(prefix.size());
  // COM plus one to three digits; the cap keeps n at 999 or less, so it cannot overflow.
  if (s.size() < 4 || s.size() > 6) return 0;
  for (int i = 0; i < 3; ++i)
    if (std::toupper(static_cast<unsigned char>(s[i])) != "COM"[i]) return 0;
  // COM07 gives 0, not 7.
  if (s[3] == '0') return 0;
  int n = 0;
  for (char c : s.substr(3)) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return 0;
    n = n * 10 + (c - '0');
  }
  return n >= 1 && n <= 256 ? n : 0;
}

}  // namespace plat
