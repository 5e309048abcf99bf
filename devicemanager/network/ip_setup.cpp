// Building the IP-SETUP datagram.
#include "devicemanager/network/ip_setup.h"

#include <cstdio>
#include <cstring>

#include "devicemanager/globals/number_text.h"

namespace kx::dm {
namespace {

// Assembles the fixed 20-byte datagram from a MAC address's last two bytes and an IPv4 address,
// and renders it as text for a log. MacTailBytes cuts two digit pairs from the MAC text and passes
// each through hexByte, where a blank or a failed parse yields nothing.
std::optional<std::uint8_t> hexByte(std::string_view two) {
  if (two.find(' ') != std::string_view::npos) return std::nullopt;
  const auto value = ParseInteger("$" + std::string(two));
  if (!value) return std::nullopt;
  return static_cast<std::uint8_t>(*value);
}

}  // namespace

std::optional<std::pair<std::uint8_t, std::uint8_t>> MacTailBytes(std::string_view macText) {
  if (macText.size() < 17) return std::nullopt;
  const auto fifth = hexByte(macText.substr(12, 2));
  const auto sixth = hexByte(macText.substr(15, 2));
  if (!fifth || !sixth) return std::nullopt;
  return std::make_pair(*fifth, *sixth);
}

IpSetupMessage BuildIpSetupMessage(std::uint8_t mac5, std::uint8_t mac6, std::uint32_t address) {
  // Zero-initialising supplies bytes 0 to 2, 12 and 13, which are not set below.
  IpSetupMessage m{};
  m[3] = 0xFC;
  std::memcpy(m.data() + 4, "IP-SETUP", 8);
  m[14] = mac5;
  m[15] = mac6;
  for (int i = 0; i < 4; ++i) m[16 + i] = static_cast<std::uint8_t>(address >> (24 - 8 * i));
  return m;
}

std::string MessageBytesText(const IpSetupMessage& message) {
  std::string text;
  char hex[4];
  for (std::uint8_t b : message) {
    std::snprintf(hex, sizeof hex, "%02X", b);
    if (!text.empty()) text += ' ';
    text += hex;
  }
  return text;
}

std::uint32_t AdapterBroadcast(std::uint32_t adapterAddress) { return adapterAddress | 0xFFu; }

}  // namespace kx::dm
