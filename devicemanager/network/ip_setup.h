// The IP-SETUP datagram that gives an Ethernet module a new address without a TCP connection,
// sent by UDP to port 30718. The module recognises itself by the last two bytes of its MAC
// address, so two modules whose MACs end alike both take the setting.
//
//   offset size  content
//   0      4     00 00 00 FC
//   4      8     "IP-SETUP"
//   12     2     00 00
//   14     1     fifth byte of the module's MAC address
//   15     1     sixth byte
//   16     4     the new IPv4 address, first octet first; 0.0.0.0 asks for an address by DHCP
// Worked example: MAC 02:00:00:00:AB:CD, address 192.168.1.77:
//   00 00 00 FC 49 50 2D 53 45 54 55 50 00 00 AB CD C0 A8 01 4D
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace kx::dm {

inline constexpr std::uint16_t DEVICE_CONFIG_UDP_PORT = 30718;
inline constexpr std::size_t kIpSetupBytes = 20;
using IpSetupMessage = std::array<std::uint8_t, kIpSetupBytes>;

// The fifth and sixth bytes of a MAC text "02:00:00:00:AB:CD" (characters 13-14 and 16-17);
// nothing when the text does not hold them.
std::optional<std::pair<std::uint8_t, std::uint8_t>> MacTailBytes(std::string_view macText);
IpSetupMessage BuildIpSetupMessage(std::uint8_t mac5, std::uint8_t mac6, std::uint32_t address);
// The message bytes as two-digit hexadecimal numbers separated by blanks (for the install log).
std::string MessageBytesText(const IpSetupMessage& message);
// The broadcast address of an adapter's network: its address with the last octet 255.
std::uint32_t AdapterBroadcast(std::uint32_t adapterAddress);

inline constexpr char kAddressInUse[] =
    "This IP Address is currently in use.  Please select a different IP Address.";
// Followed by the system's reason when no echo request could test the address.
inline constexpr char kAddressNotTested[] = "This IP Address could not be tested for being in use: ";
// Followed by the system's reason when no IP-SETUP datagram could be sent.
inline constexpr char kIpSetupNotSent[] = "The new address could not be sent to the module. ";
inline constexpr char kSettleText[] = "Allowing time for device to reset.";
inline constexpr unsigned kSettleMs = 10000;
inline constexpr unsigned kSettleTimerMs = 500;
inline constexpr unsigned kPingTimeoutMs = 2000;

}  // namespace kx::dm
