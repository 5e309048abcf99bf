// The Ethernet module manager's list and octet rules, over the lists of the last locate
// broadcast (locate_lists.h). A row shows one module; in install mode a module whose address
// already belongs to a listed instrument is left out. A new static address lies on the network
// of the adapter through which the module answered: the first three octets come from that
// adapter, the user types the fourth (1 to 254).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "devicemanager/network/locate_lists.h"

namespace kx::dm {

// The row map: for each row, the index of the list entries it shows.
std::vector<std::size_t> ModuleRows(const LocateLists& lists, const std::vector<std::string>& knownAddresses,
                                    bool installMode);
// The adapter address for a selected row: that of the first responder with the row's MAC.
std::optional<std::string> AdapterForMac(const LocateLists& lists, std::string_view mac);
// Whether the fourth octet field enables "Set Static": a value of 1 to 254.
bool FourthOctetUsable(std::string_view text);

inline constexpr std::size_t kKnownAddressEntries = 16;

}  // namespace kx::dm
