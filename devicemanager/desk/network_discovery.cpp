// The Ethernet road: locate datagrams, their replies, and the reading of each responder.
#include "devicemanager/desk/network_discovery.h"

#include <algorithm>
#include <cstdio>

#include "devicemanager/desk/device_folders.h"
#include "devicemanager/globals/global_helpers.h"
#include "devicemanager/globals/number_text.h"

namespace kx::dm {

// Finds instruments on the local network in two phases. FindLocalEthernetDevices first sends the
// locate request for each adapter with a valid address, and PollLocateReplies feeds the answers to
// UDP1UDPRead, which collects them in desk.locate. It then has readResponder connect to one
// responder after another over TCP, identify it and fill the next device table entry. The search
// uses desk.udp and desk.adapters as it finds them, so the socket and the adapter list have to be
// set up first.
std::optional<std::string> LocateReplyMac(std::span<const uint8_t> datagram) {
  if (datagram.size() <= kLocateReplyMacOffset) return std::nullopt;
  const size_t end = std::min(datagram.size(), kLocateReplyMacOffset + kLocateReplyMacBytes);
  std::string text;
  for (size_t i = kLocateReplyMacOffset; i < end; ++i) {
    char part[4];
    std::snprintf(part, sizeof part, "%02X", datagram[i]);
    if (!text.empty()) text += ":";
    text += part;
  }
  return text;
}

std::string IntToIP(uint32_t a) {
  return std::to_string(a >> 24) + "." + std::to_string((a >> 16) & 0xFF) + "." + std::to_string((a >> 8) & 0xFF) +
         "." + std::to_string(a & 0xFF);
}

std::optional<uint32_t> IPToInt(const std::string& text) {
  // The loop below relies on this check: std::stoul throws on a part without digits.
  if (IsInvalidIP(text)) return std::nullopt;
  uint32_t address = 0;
  size_t start = 0;
  for (int i = 0; i < 4; ++i) {
    // For the last number find returns npos, so substr takes the rest of the text.
    const size_t end = text.find('.', start);
    address = (address << 8) | static_cast<uint32_t>(std::stoul(text.substr(start, end - start)));
    start = end + 1;
  }
  return address;
}

bool OpenLocateSocket(Desk& desk) {
  plat::WSAStartup();
  desk.udp = plat::Socket::Udp();
  return desk.udp.valid() && desk.udp.setBroadcast(true) && desk.udp.bind(plat::SocketAddress{0, 0});
}

void UDP1UDPRead(Desk& desk, const std::string& sender, std::span<const uint8_t> datagram) {
  desk.log().Debug("Device found at IP Address: " + sender + ".  Ready to determine if it is a Vorna Vovirazavuz Device. ");
  desk.log().Debug("length of data recieved: " + std::to_string(datagram.size()));
  const auto mac = LocateReplyMac(datagram);
  LocateLists& l = desk.locate;
  if (!mac) {
    desk.log().Debug("Reply without a MAC address: ignored.");
    return;
  }
  // A MAC counts once per run. Repeated answers, to the second request or through another adapter,
  // end here, and the first one stays.
  if (std::find(l.macs.begin(), l.macs.end(), *mac) != l.macs.end()) return;
  l.macs.push_back(*mac);
  desk.log().Debug("MAC Address: " + *mac);
  const bool known = std::find(l.responders.begin(), l.responders.end(), sender) != l.responders.end();
  const bool adapterKnown = std::find(l.adapterOf.begin(), l.adapterOf.end(), desk.currentAdapter) != l.adapterOf.end();
  if (!known || !adapterKnown) {
    // These three lists grow together, so one index describes one responder in all of them. l.macs
    // can be longer and must not be indexed along with them.
    l.responders.push_back(sender);
    l.adapterOf.push_back(desk.currentAdapter);
    l.macOf.push_back(*mac);
  }
  desk.log().Debug("UDP communication with " + sender + " is finished.");
}

void PollLocateReplies(Desk& desk) {
  if (!desk.udp.valid()) return;
  uint8_t buffer[1500];
  for (;;) {
    plat::SocketAddress from;
    const int n = desk.udp.recvFrom(buffer, sizeof buffer, &from, 0);
    // A negative count ends the poll. An empty datagram does not: it is handed on and then ignored
    // for want of a MAC.
    if (n < 0) return;
    UDP1UDPRead(desk, IntToIP(from.ip), std::span<const uint8_t>(buffer, static_cast<size_t>(n)));
  }
}

int FillAdapterLists(Desk& desk) {
  // A missing query function is treated like a failed query. A successful query with no adapters
  // also returns 0, but it empties the list.
  const auto list = desk.systemAdapters ? desk.systemAdapters() : std::nullopt;
  if (!list) return 0;
  desk.adapters = *list;
  return static_cast<int>(desk.adapters.size());
}

// rateH matters for 913 only: with both flags set it gives "KX-913-EHS". A code without its own
// case, such as 920, becomes "KX-920-E".
std::string EthernetModelName(int code, bool rateH, bool standAlone) {
  const std::string s = standAlone ? "S" : "";
  switch (code) {
    case 913: return "KX-913-E" + std::string(rateH ? "H" : "L") + s;
    case 918: return "KX-918B-E" + s;
    case 919: return standAlone ? "KX-918Bx-S" : "KX-918Bx";
    case 4180: case 4181: return "KX-418-E" + s;
    case 4360: return "KX-436-E" + s;
    case 4361: return "KX-436-EP" + s;
    default: return "KX-" + std::to_string(code) + "-E" + s;
  }
}

namespace {

constexpr int kXportPollCycles = 10;
constexpr plat::DWORD kXportPollMs = 100;
constexpr int32_t kAfterIdentifyWaitMs = 1000;

bool broadcastLocate(Desk& desk) {
  const auto target = IPToInt(desk.settings.locateAddress);
  if (!target) return false;
  const plat::SocketAddress to{*target, desk.settings.locatePort};
  // UDP may lose a datagram, so a second copy gives another chance; the MAC check drops the
  // doubled replies.
  for (int i = 0; i < 2; ++i)
    if (desk.udp.sendTo(kLocateRequest, sizeof kLocateRequest, to) != static_cast<int>(sizeof kLocateRequest))
      return false;
  const std::string subnet = desk.currentAdapter.substr(0, desk.currentAdapter.rfind('.') + 1) + "255";
  desk.log().Debug("UDP sent: " + subnet + ":" + std::to_string(desk.settings.locatePort));
  desk.log().Install(std::string("Locate devices: ") + "00 00 00 F6");
  return true;
}

// Polls the instrument client every 100 ms, at most 10 times, until it is connected (open) or
// not (closed), logging how many polls that took; true when it reached that state.
bool pollXport(Desk& desk, bool open) {
  TcpClient& x = desk.xport();
  int cycles = 0;
  // A client already in the wanted state costs no wait and logs 0 cycles; otherwise the loop gives
  // up after about one second.
  while (x.Connected() != open && cycles < kXportPollCycles) {
    desk.transport.WaitStep(kXportPollMs);
    ++cycles;
  }
  const bool reached = x.Connected() == open;
  const std::string what = open ? "open" : "close";
  if (reached)
    desk.log().Debug("Xport " + what + (open ? "ed" : "d") + " in " + std::to_string(cycles) + " cycles.");
  else
    desk.log().Debug("Xport did not " + what + " properly. ");
  return reached;
}

// Reads one responder into the next entry; true when the entry is taken.
bool readResponder(Desk& desk, const std::string& host, const std::string& adapter, const std::string& mac) {
  TcpClient& x = desk.xport();
  CommandTransport& t = desk.transport;
  DeviceQueries& q = desk.queries;
  x.Host = host;
  // One client serves all responders, so the previous connection is closed before the next
  // Connect.
  x.Disconnect();
  pollXport(desk, false);
  x.Port = desk.settings.deviceTcpPort;
  x.BoundIP = adapter;
  x.Connect(desk.state.TimeoutMs);
  if (!pollXport(desk, true)) {
    desk.log().Debug("Error connecting to : " + host);
    return false;
  }
  desk.log().Debug("Connected to : " + host);
  TMyGlobals* next = desk.table.NextEntry();
  if (!next) return false;
  TMyGlobals& e = *next;
  const int index = desk.table.DeviceCount;
  // The early returns below leave the entry untaken, so this clears what an earlier attempt may
  // have written into it.
  e = TMyGlobals{};
  e.portType = PORT_TCP;
  if (!IdentifiesAsInstrument(desk)) return false;
  const std::string a5 = t.SendCommand("A5", 500, PORT_TCP);
  // A "1" anywhere in the answer means recording. An answer of five or more characters abandons
  // the responder, while an empty one passes as not recording.
  const bool recording = a5.find('1') != std::string::npos;
  if (a5.size() >= 5) return false;
  t.SendCommand("V0", 0, PORT_TCP);
  e.firmwareRevision = q.GetFirmwareRev(0, PORT_TCP, 913);
  e.serialNumber = t.SendCommand("N0", -10, PORT_TCP).substr(0, 8);
  e.description = q.GetDescription(PORT_TCP, 0, e.firmwareRevision);
  const uint32_t address = IPToInt(host).value_or(0);
  e.address = static_cast<int32_t>(address);
  e.addressText = std::to_string(e.address);
  e.ipText = host;
  e.remote = 0;
  e.localAddress = adapter;
  e.macAddress = mac;
  e.modelCode = q.GetModel(PORT_TCP);
  if (recording) {
    e.status = "Recording";
  } else {
    // Only a unit that is not recording is asked for its status. The code decides the text when
    // the folder exists; otherwise the result of preparing the folder does.
    const int16_t status = q.GetStatus(index, PORT_TCP);
    if (DeviceFolderExists(desk, e.serialNumber))
      e.status = status == 0 ? "Available" : status == 1 ? "Recording" : "Unavailable";
    else
      e.status = PrepareDeviceFolder(desk, e.serialNumber, e.modelCode) == 0 ? "Available" : "Not Available";
  }
  // A recording unit is taken as stand-alone without asking for its flags. Otherwise bit 0
  // decides: flags 5 give 1, flags 6 give 0.
  e.standAlone = e.status == "Recording" ? 1 : (q.GetFlags(index, PORT_TCP) & 1) ? 1 : 0;
  bool rateH = false;
  if (e.modelCode == 902)
    desk.message("Device at " + host + " is reporting itself as a KX-902.  Please go to \"" +
                 desk.settings.supportArticleAddress + "\" to resolve this problem.");
  if (e.modelCode == 913) rateH = q.GetRateFlag(PORT_TCP) == 1;
  // The condition covers the whole "or": a 919 is high rate by its model alone, a 913 only when
  // its rate flag is 1.
  e.highRate = (e.modelCode == 913 && rateH) || e.modelCode == 919 ? 1 : 0;
  e.modelName = EthernetModelName(e.modelCode, rateH, e.standAlone != 0);
  desk.counters.countNetwork(e.modelCode);
  e.tcpPortText = std::to_string(desk.settings.deviceTcpPort);
  // Taking the entry comes last, so an exception in an earlier query leaves it untaken.
  desk.table.TakeEntry();
  return true;
}

}  // namespace

bool IdentifiesAsInstrument(Desk& desk) {
  const std::string a0 = desk.transport.SendCommand("A0", 1500, PORT_TCP);
  // The rest of a slow answer arrives meanwhile and stays ahead of the next reply.
  desk.xport().WaitForData(kAfterIdentifyWaitMs);
  // Only the text returned by SendCommand is searched; whatever arrives during the wait does not
  // change the verdict.
  return a0.find("VORNA") != std::string::npos;
}

void FindLocalEthernetDevices(Desk& desk) {
  desk.log().Debug("Finding Local Ethernet Devices");
  desk.locate.clear();
  desk.state.currentPortType = PORT_TCP;
  desk.log().Debug("Total Network Cards: " + std::to_string(desk.adapters.size()));
  for (size_t i = 0; i < desk.adapters.size() && !desk.state.ending; ++i) {
    const std::string& adapter = desk.adapters[i];
    desk.log().Debug("Current Network Card: " + std::to_string(i));
    if (IsInvalidIP(adapter)) {
      desk.log().Debug("Skipping:" + adapter + "Ivalid IP");
      continue;
    }
    desk.currentAdapter = adapter;
    desk.log().Debug("Network IP:" + adapter);
    desk.log().Debug("Ready to broadcast \"Locate devices\" message");
    if (!broadcastLocate(desk)) continue;
    // Each round waits 30 ms and then empties the socket, so 50 rounds would take about 1.5
    // seconds per adapter. Replies are collected before the next adapter's turn because
    // UDP1UDPRead records desk.currentAdapter with them.
    for (int round = 0; round < desk.settings.locateRounds && !desk.state.ending; ++round) {
      desk.transport.WaitStep(30);
      PollLocateReplies(desk);
    }
  }
  desk.log().Debug("Number of devices found: " + std::to_string(desk.locate.responders.size()));
  // The lists are copied: replies handled while a responder is read must not move them.
  const LocateLists found = desk.locate;
  for (size_t k = 0; k < found.responders.size() && !desk.state.ending; ++k) {
    // The try is inside the loop so that an exception costs one responder, not the rest. The user
    // is not told when the error is 0, "not connected" or "connection refused".
    try {
      readResponder(desk, found.responders[k], found.adapterOf[k], found.macOf[k]);
    } catch (const std::exception& e) {
      const auto error = desk.xport().LastError();
      if (error != 0 && error != plat::WSAENOTCONN && error != plat::WSAECONNREFUSED)
        desk.message(std::string("Exception error raised in Unit Desk, with message : ") + e.what() +
                     "itemp = " + std::to_string(error));
    }
    // Reached after success, failure and a caught exception alike, so no connection is left open
    // when the loop ends.
    desk.xport().Disconnect();
  }
}

}  // namespace kx::dm
