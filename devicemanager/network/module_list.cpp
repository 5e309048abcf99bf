// Rows of the Ethernet module manager and its octet rule.
#include "devicemanager/network/module_list.h"

#include <algorithm>

#include "devicemanager/globals/number_text.h"

namespace kx::dm {

// Chooses which locate replies become rows and checks what goes with a row: its adapter and the
// typed octet. Rows hold indexes into the parallel lists, not copies, so they fit only the lists
// they were built from.
std::vector<std::size_t> ModuleRows(const LocateLists& lists, const std::vector<std::string>& knownAddresses,
                                    bool installMode) {
  std::vector<std::size_t> rows;
  // The shortest list sets the limit, so an index in a row is valid in all three.
  const std::size_t count = std::min({lists.macOf.size(), lists.responders.size(), lists.adapterOf.size()});
  for (std::size_t j = 0; j < count; ++j) {
    const bool known = std::find(knownAddresses.begin(), knownAddresses.end(), lists.responders[j]) !=
                       knownAddresses.end();
    if (installMode && known) continue;
    rows.push_back(j);
  }
  return rows;
}

std::optional<std::string> AdapterForMac(const LocateLists& lists, std::string_view mac) {
  const auto at = std::find(lists.macOf.begin(), lists.macOf.end(), mac);
  const auto index = static_cast<std::size_t>(at - lists.macOf.begin());
  if (at == lists.macOf.end() || index >= lists.adapterOf.size()) return std::nullopt;
  return lists.adapterOf[index];
}

bool FourthOctetUsable(std::string_view text) {
  // This check keeps signs and the "$" prefix away from ParseInteger.
  if (text.find_first_not_of("0123456789 ") != std::string_view::npos) return false;
  const auto value = ParseInteger(text);
  return value && *value >= 1 && *value <= 254;
}

}  // namespace kx::dm
