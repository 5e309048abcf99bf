// The interface list from getifaddrs: IPv4 addresses and hardware addresses by interface name.
#include "platform/adapters.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <netinet/in.h>

#include <algorithm>

namespace plat {

// The system's list has separate entries for an interface's hardware address and for each of its
// IPv4 addresses. They are merged by name, in whichever order they come, and a failed query gives
// an empty list.
std::vector<NetworkAdapter> ListNetworkAdapters() {
  std::vector<NetworkAdapter> adapters;
  ifaddrs* list = nullptr;
  if (::getifaddrs(&list) != 0) return adapters;
  // The reference holds only until the next push_back, so it is used at once and not kept.
  auto adapterNamed = [&](const char* name) -> NetworkAdapter& {
    auto found = std::find_if(adapters.begin(), adapters.end(), [&](const NetworkAdapter& a) { return a.name == name; });
    if (found != adapters.end()) return *found;
    adapters.push_back(NetworkAdapter{name, ::if_nametoindex(name), {}, {}});
    return adapters.back();
  };
  for (ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
    // An entry can come without an address, so the null test must precede the reads of sa_family
    // below.
    if (entry->ifa_addr == nullptr || (entry->ifa_flags & IFF_LOOPBACK) || !(entry->ifa_flags & IFF_UP)) continue;
    if (entry->ifa_addr->sa_family == AF_INET) {
      const auto* address = reinterpret_cast<const sockaddr_in*>(entry->ifa_addr);
      const auto* mask = reinterpret_cast<const sockaddr_in*>(entry->ifa_netmask);
      // The system gives network byte order, while Address holds host order, as Ipv4Text expects.
      // A missing netmask becomes 0.
      adapterNamed(entry->ifa_name).addresses.push_back(
          {ntohl(address->sin_addr.s_addr), mask ? ntohl(mask->sin_addr.s_addr) : 0});
    } else if (entry->ifa_addr->sa_family == AF_PACKET) {
      const auto* link = reinterpret_cast<const sockaddr_ll*>(entry->ifa_addr);
      adapterNamed(entry->ifa_name).hardwareAddress.assign(link->sll_addr, link->sll_addr + link->sll_halen);
    }
  }
  ::freeifaddrs(list);
  // Interfaces without an IPv4 address are no adapters here.
  std::erase_if(adapters, [](const NetworkAdapter& a) { return a.addresses.empty(); });
  return adapters;
}

}  // namespace plat
