// What the main form's operations share: the program-wide state, the device table, the command
// transport and the device queries, the discovery settings, the install counters of the last run,
// the local adapter list, the locate lists and the UDP socket, and the system's adapter list
// (which tests replace).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "devicemanager/desk/global_settings.h"
#include "devicemanager/devices/device_queries.h"
#include "devicemanager/devices/device_table.h"
#include "devicemanager/globals/desk_state.h"
#include "devicemanager/globals/global_helpers.h"
#include "devicemanager/network/locate_lists.h"
#include "devicemanager/transport/command_transport.h"
#include "platform/settings.h"
#include "platform/socket.h"

namespace kx::dm {

// Settings of discovery whose values are this installation's choice.
struct DiscoverySettings {
  uint16_t vendorId = 0x2A1B;  // the maker's USB vendor id
  std::string supportArticleAddress = "https://support.vorna.example/articles/kx902";
  // Where the locate datagram goes (the limited broadcast) and the instruments' TCP port.
  std::string locateAddress = "255.255.255.255";
  uint16_t locatePort = 30718;    // DEVICE_CONFIG_UDP_PORT
  uint16_t deviceTcpPort = 10001; // DEVICE_TCP_PORT
  int locateRounds = 100;         // of 30 ms: the wait for locate replies
};

struct Desk {
  Desk(DeskState& s, DeviceTable& t, CommandTransport& tr, DeviceQueries& q)
      : state(s), table(t), transport(tr), queries(q) {}

  DeskState& state;
  DeviceTable& table;
  CommandTransport& transport;
  DeviceQueries& queries;
  DiscoverySettings settings;
  InstallCounters counters;

  std::vector<std::string> adapters;  // local adapter addresses
  std::string currentAdapter = "0";
  LocateLists locate;
  plat::Socket udp;  // UDP1: broadcasting, bound to an ephemeral port

  // The system's adapter addresses (nothing when the query failed).
  std::function<std::optional<std::vector<std::string>>()> systemAdapters;

  DebugLog& log() { return transport.log(); }
  TcpClient& xport() { return transport.xport(); }
  // A message box with an empty caption, owned by the main window.
  void message(const std::string& text);
};

}  // namespace kx::dm
