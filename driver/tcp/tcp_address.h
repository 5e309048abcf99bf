// The instrument address of the TCP build: "a.b.c.d" with an optional ":port", otherwise a host
// name. Pure parsing; name resolution is done by the caller's resolver.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kx::tcp {

struct DeviceAddress {
  bool numeric = false;  // four octets were read; otherwise `host` is to be resolved
  uint32_t ip = 0;       // host byte order
  uint16_t port = 0;
  std::string host;      // the whole text when not numeric
};

// Reads "%u.%u.%u.%u:%u": four octets below 256 make a numeric address, the port keeps
// defaultPort when absent (or not a valid port number); with fewer than four valid octets the
// whole text is a host name.
DeviceAddress ParseDeviceAddress(std::string_view text, uint16_t defaultPort);

}  // namespace kx::tcp
