// Parsing of the instrument address given to kx_open.
#include "driver/tcp/tcp_address.h"

namespace kx::tcp {
namespace {

// Reads an unsigned decimal field at `at`; false when there is no digit. Values are capped so
// that long digit runs cannot overflow.
bool ReadField(std::string_view text, size_t& at, uint32_t& value) {
  size_t start = at;
  value = 0;
  while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
    if (value < 0x10000000u) value = value * 10 + static_cast<uint32_t>(text[at] - '0');
    ++at;
  }
  return at > start;
}

}  // namespace

DeviceAddress ParseDeviceAddress(std::string_view text, uint16_t defaultPort) {
  DeviceAddress address;
  address.port = defaultPort;
  size_t at = 0;
  int octets = 0;
  for (; octets < 4; ++octets) {
    if (octets > 0) {
      if (at >= text.size() || text[at] != '.') break;
      ++at;
    }
    uint32_t value = 0;
    if (!ReadField(text, at, value) || value > 255) break;
    address.ip = (address.ip << 8) | value;
  }
  if (octets < 4) {
    address = DeviceAddress{};
    address.port = defaultPort;
    address.host = std::string(text);
    return address;
  }
  address.numeric = true;
  uint32_t port = 0;
  if (at < text.size() && text[at] == ':' && ReadField(text, ++at, port) && port > 0 && port <= 0xFFFF)
    address.port = static_cast<uint16_t>(port);
  return address;
}

}  // namespace kx::tcp
