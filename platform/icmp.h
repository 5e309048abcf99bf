// Echo requests (ping): IcmpSendEcho's contract. One request with the given data goes to an
// IPv4 address; the result counts the replies (0 or 1) and the reply carries its status, round
// trip and the size of the data that came back. Works with the system's unprivileged ICMP
// sockets where they are allowed, else with a raw socket (which needs the right to open one).
#pragma once

#include <cstdint>

#include "platform/win_types.h"

namespace plat {

// Status values of a reply (and GetLastError after a call that got none).
inline constexpr DWORD IP_SUCCESS = 0;
inline constexpr DWORD IP_DEST_NET_UNREACHABLE = 11002;
inline constexpr DWORD IP_DEST_HOST_UNREACHABLE = 11003;
inline constexpr DWORD IP_REQ_TIMED_OUT = 11010;
inline constexpr DWORD IP_GENERAL_FAILURE = 11050;

struct ICMP_ECHO_REPLY {
  uint32_t Address = 0;        // who answered, host byte order
  DWORD Status = IP_SUCCESS;
  DWORD RoundTripTime = 0;     // ms
  uint16_t DataSize = 0;       // bytes of data in the reply
};

// Sends one echo request with `size` bytes of data to `destination` (host byte order) and waits
// up to timeoutMs for its reply. Returns 1 with the reply filled, or 0 with GetLastError():
// IP_REQ_TIMED_OUT, IP_DEST_NET_UNREACHABLE, IP_DEST_HOST_UNREACHABLE, ERROR_ACCESS_DENIED (no
// socket for echo requests may be opened), ERROR_INVALID_PARAMETER (more than 65500 bytes).
DWORD IcmpSendEcho(uint32_t destination, const void* data, uint16_t size, ICMP_ECHO_REPLY* reply, DWORD timeoutMs);

}  // namespace plat
