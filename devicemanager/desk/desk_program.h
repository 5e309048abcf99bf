// The objects the device manager holds for its whole run, built in order: the serial port
// component, the TCP client, the logs, the command transport, the device table, the device
// queries and the main form's shared context over them.
#pragma once

#include "devicemanager/desk/desk.h"

namespace kx::dm {

struct DeskProgram {
  explicit DeskProgram(DeskState& state) : transport(state, comm, xport, log), queries(transport, table),
                                           desk(state, table, transport, queries) {}
  MSComm comm;
  TcpClient xport;
  DebugLog log;
  CommandTransport transport;
  DeviceTable table;
  DeviceQueries queries;
  Desk desk;
};

}  // namespace kx::dm
