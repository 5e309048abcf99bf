// Remote instrument sections of the suite INI file.
#include "devicemanager/network/remote_sections.h"

#include <algorithm>

#include "devicemanager/globals/number_text.h"

namespace kx::dm {

std::string NextRemoteSectionName(int sectionCount, const std::function<bool(const std::string&)>& exists) {
  // With "Global", "DEV1" and "DEV5" the count is 3 and "DEV3" is free, so it is taken; the gap at
  // "DEV2" stays. The loop ends only when exists returns false for some number.
  int n = sectionCount;
  while (exists(kRemoteSectionPrefix + std::to_string(n))) ++n;
  return kRemoteSectionPrefix + std::to_string(n);
}

bool IsDuplicateAddress(const std::vector<AddressPort>& known, const std::string& address, const std::string& port) {
  return std::find(known.begin(), known.end(), AddressPort{address, port}) != known.end();
}

bool SamePort(const std::string& portText, const std::string& otherPortText) {
  const auto port = ParseInteger(portText);
  const auto other = ParseInteger(otherPortText);
  // Numbers are compared when both texts parse, so "08080" equals "8080"; otherwise the texts must
  // match exactly.
  return port && other ? *port == *other : portText == otherPortText;
}

const std::vector<std::string>& RemoteModelChoices() {
  static const std::vector<std::string> models = {"KX-436", "KX-913", "KX-915", "KX-918", "KX-918Bx"};
  return models;
}

}  // namespace kx::dm
