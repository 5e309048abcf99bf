// The checks of a dotted IPv4 address text and of a plain name.
#include <cctype>
#include <string>
#include <vector>

#include "devicemanager/globals/global_helpers.h"

namespace kx::dm {
namespace {

// The part's value, held at 256 once it is above 255 (a part of any length has a value).
int partValue(const std::string& part) {
  int value = 0;
  for (char c : part) value = value > 255 ? 256 : value * 10 + (c - '0');
  return value > 255 ? 256 : value;
}

}  // namespace

bool IsInvalidIP(const std::string& text) {
  if (text.empty() || text.find_first_not_of("0123456789.") != std::string::npos) return true;
  std::vector<std::string> parts(1);
  for (char c : text) {
    if (c == '.') parts.emplace_back();
    else parts.back().push_back(c);
  }
  if (parts.size() != 4) return true;
  for (size_t i = 0; i < 4; ++i) {
    const std::string& part = parts[i];
    if (part.empty() || (i < 3 && part.size() > 3)) return true;
    const int value = partValue(part);
    if (value > 255) return true;
    // A leading zero is refused in the first part always, in the others unless the value is 0.
    if (part[0] == '0' && (i == 0 || value != 0)) return true;
  }
  return false;
}

bool IsPlainName(const std::string& name) {
  if (name.empty()) return false;
  for (unsigned char c : name)
    if (!std::isalnum(c)) return false;
  return true;
}

}  // namespace kx::dm
