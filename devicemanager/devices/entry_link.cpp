// Connecting to and releasing a device entry's instrument.
#include "devicemanager/devices/entry_link.h"

#include "devicemanager/globals/number_text.h"
#include "platform/adapters.h"

namespace kx::dm {

// Opens, uses and releases the link to one entry's instrument over the transport's single serial
// port or TCP client. A caller connects with OpenEntryPort or ConnectEntryTcp, sends through the
// function from ExchangeOf, then calls ReleaseEntry with the same port type.
int16_t EntryPortType(const TMyGlobals& entry) { return entry.portType == PORT_SERIAL ? PORT_SERIAL : PORT_TCP; }

int16_t PortTypeOfAddress(int32_t selectedAddress) {
  return selectedAddress >= 1 && selectedAddress <= 254 ? PORT_SERIAL : PORT_TCP;
}

std::string IntToIP(int32_t address) { return plat::Ipv4Text(static_cast<uint32_t>(address)); }

CommandExchange ExchangeOf(CommandTransport& transport, int16_t portType) {
  // The transport is captured by reference and must outlive the returned function.
  return [&transport, portType](const std::string& command, int mode) {
    return transport.SendCommand(command, static_cast<int16_t>(mode), portType);
  };
}

void OpenEntryPort(CommandTransport& transport, int32_t comPort) {
  if (transport.comm().PortOpen()) transport.comm().Close();
  // Serial memory reads reopen the port from CurrentComPort, so it has to name this entry's port.
  transport.state().CurrentComPort = comPort;
  transport.OpenSerialIfClosed(comPort);
}

std::string ConnectEntryTcp(CommandTransport& transport, const TMyGlobals& entry, const std::string& host) {
  TcpClient& client = transport.xport();
  client.Host = host;
  // Port text that is not a number becomes port 0.
  client.Port = static_cast<uint16_t>(ParseInteger(entry.tcpPortText).value_or(0));
  client.BoundIP = entry.localAddress;
  if (client.Connect(transport.state().TimeoutMs)) return "";
  return client.LastErrorText();
}

void ReleaseEntry(CommandTransport& transport, int16_t portType) {
  if (portType == PORT_SERIAL) {
    if (transport.comm().PortOpen()) transport.comm().Close();
  } else {
    transport.xport().Disconnect();
  }
}

}  // namespace kx::dm
