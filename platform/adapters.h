// The computer's network adapters (GetAdaptersInfo): a chained list of fixed-size adapter
// records written into the caller's buffer. Adapters are the interfaces that are up, carry an
// IPv4 address and are not the loopback interface, in the order the system reports them; each
// record lists the adapter's IPv4 addresses with their masks.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/win_types.h"

namespace plat {

struct IP_ADDR_STRING {
  IP_ADDR_STRING* Next = nullptr;
  char IpAddress[16] = {};  // dotted text
  char IpMask[16] = {};
  DWORD Context = 0;
};

inline constexpr size_t MAX_ADAPTER_NAME_LENGTH = 256;
inline constexpr size_t MAX_ADAPTER_DESCRIPTION_LENGTH = 128;
inline constexpr size_t MAX_ADAPTER_ADDRESS_LENGTH = 8;
inline constexpr DWORD MIB_IF_TYPE_OTHER = 1, MIB_IF_TYPE_ETHERNET = 6;

struct IP_ADAPTER_INFO {
  IP_ADAPTER_INFO* Next = nullptr;
  DWORD ComboIndex = 0;
  char AdapterName[MAX_ADAPTER_NAME_LENGTH + 4] = {};
  char Description[MAX_ADAPTER_DESCRIPTION_LENGTH + 4] = {};
  DWORD AddressLength = 0;
  BYTE Address[MAX_ADAPTER_ADDRESS_LENGTH] = {};
  DWORD Index = 0;
  DWORD Type = MIB_IF_TYPE_OTHER;
  DWORD DhcpEnabled = 0;
  IP_ADDR_STRING* CurrentIpAddress = nullptr;
  IP_ADDR_STRING IpAddressList;  // the first address; further ones chain from its Next
  IP_ADDR_STRING GatewayList;
  IP_ADDR_STRING DhcpServer;
  BOOL HaveWins = 0;
  IP_ADDR_STRING PrimaryWinsServer;
  IP_ADDR_STRING SecondaryWinsServer;
  int64_t LeaseObtained = 0;
  int64_t LeaseExpires = 0;
};
// The 64-bit system's record size: a 5120-byte buffer holds seven adapters of one address.
static_assert(sizeof(IP_ADAPTER_INFO) == 704);

// One adapter as the system reports it.
struct NetworkAdapter {
  std::string name;  // interface name
  DWORD index = 0;
  std::vector<BYTE> hardwareAddress;  // MAC, may be empty
  struct Address {
    uint32_t ip = 0;    // host byte order
    uint32_t mask = 0;
  };
  std::vector<Address> addresses;  // IPv4, at least one
};

// The adapters of this computer (empty when there are none or the query failed).
std::vector<NetworkAdapter> ListNetworkAdapters();

// Writes the chained records of the adapters into buffer (*size bytes). Returns ERROR_SUCCESS;
// ERROR_BUFFER_OVERFLOW with *size set to the bytes needed when the buffer is too small;
// ERROR_NO_DATA when there is no adapter; ERROR_INVALID_PARAMETER without a size.
DWORD FillAdaptersInfo(const std::vector<NetworkAdapter>& adapters, IP_ADAPTER_INFO* buffer, DWORD* size);

// FillAdaptersInfo for this computer's adapters.
DWORD GetAdaptersInfo(IP_ADAPTER_INFO* buffer, DWORD* size);

// Dotted text of a host-order IPv4 address.
std::string Ipv4Text(uint32_t ip);

}  // namespace plat
