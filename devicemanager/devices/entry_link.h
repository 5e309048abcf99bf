// The link to the instrument of a device entry for one device function: the port type the
// commands go with, connecting (serial: the entry's COM port opened with the command settings;
// TCP: the client bound to the entry's local adapter and connected to its address and port
// within TimeoutMs) and releasing (the port closed, the client disconnected).
#pragma once

#include <cstdint>
#include <string>

#include "devicemanager/command_exchange.h"
#include "devicemanager/devices/device_table.h"
#include "devicemanager/transport/command_transport.h"

namespace kx::dm {

// PORT_SERIAL for a serial entry, PORT_TCP for any other.
int16_t EntryPortType(const TMyGlobals& entry);
// The port type of a selected address: 1 to 254 a serial instrument, anything else TCP.
int16_t PortTypeOfAddress(int32_t selectedAddress);
// The dotted address of an entry's 32-bit address (first octet in the highest byte).
std::string IntToIP(int32_t address);

// Sends through the transport with a port type.
CommandExchange ExchangeOf(CommandTransport& transport, int16_t portType);

// Opens the serial port `comPort` afresh (closing it first when open) with the command settings
// and DTR and RTS raised; the port component's EComError reaches the caller.
void OpenEntryPort(CommandTransport& transport, int32_t comPort);
// Connects the TCP client to host:port from the entry's local adapter; empty when connected,
// else the client's error text.
std::string ConnectEntryTcp(CommandTransport& transport, const TMyGlobals& entry, const std::string& host);
// Closes the serial port or disconnects the TCP client.
void ReleaseEntry(CommandTransport& transport, int16_t portType);

}  // namespace kx::dm
