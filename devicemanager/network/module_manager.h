// The Ethernet module manager (frmXportManager, "Manage IP Addresses"): the modules that answered
// the last locate broadcast, and the IP-SETUP datagram that gives the selected one a static
// address on the network of the adapter it answered through, or asks it to use DHCP. A static
// address (the four fields as typed) that answers a ping is in use and nothing is sent; nor is
// anything sent when no echo request could be sent to test it. After sending, the dialog gives the
// module time to restart (the settle), and the main form's next discovery lists it anew. When no
// datagram could be sent the dialog says why and stays open: there is nothing to wait for.
// "Add Remote" leads to the add-remote dialog and closes the manager after it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "devicemanager/devices/device_table.h"
#include "devicemanager/network/ip_setup.h"
#include "devicemanager/network/locate_lists.h"
#include "devicemanager/transport/debug_log.h"
#include "platform/win_types.h"
#include "ui/base/win_types.h"

namespace kx::dm {

inline constexpr char kModuleManagerTemplate[] = "frmXportManager";
enum : int {
  kModuleList = 4601, kNewOctet1, kNewOctet2, kNewOctet3, kNewOctet4, kSetStatic, kSetDhcp, kAddRemote, kMacNote,
};
// The dialog's note on how the datagram finds its module.
inline constexpr char kMacAddressingNote[] =
    "Modules are addressed by the last two bytes of their MAC address: every module whose MAC address "
    "ends in the same two bytes takes the new setting.";

// What an echo request to an address found: whether a reply came within 2000 ms, and, when no
// request could be sent at all, why (0 when one was sent).
struct PingResult {
  bool replied = false;
  plat::DWORD notSent = 0;
};

struct ModuleManagerContext {
  ModuleManagerContext(const LocateLists& l, const DeviceTable& t) : lists(l), table(t) {}

  const LocateLists& lists;  // of the last discovery
  const DeviceTable& table;
  bool installMode = false;
  DebugLog* log = nullptr;   // the install log lines of the datagrams
  // An echo request to the address.
  std::function<PingResult(std::uint32_t address)> ping;
  // Sends one datagram: 0 when it went out, else the socket's error number.
  std::function<plat::DWORD(std::uint32_t address, std::uint16_t port, const IpSetupMessage&)> send;
  std::uint32_t limitedBroadcast = 0xFFFFFFFFu;
  std::uint16_t port = DEVICE_CONFIG_UDP_PORT;
  unsigned settleMs = kSettleMs;
  std::function<void()> startDiscoveryTimer;  // the main form's timer at 500 ms
  std::function<void()> showAddRemote;
};

void ShowModuleManager(ui::HWND owner, const ModuleManagerContext& context);

// Sends a datagram through a broadcasting UDP socket (the default of `send`): 0 when it went out,
// else the socket's error number.
plat::DWORD SendBroadcastDatagram(std::uint32_t address, std::uint16_t port, const IpSetupMessage& message);
// An echo request to the address (the default of `ping`).
PingResult PingAddress(std::uint32_t address);

}  // namespace kx::dm
