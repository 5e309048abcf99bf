// Per-process serial link: the port, its exchange, set-up and restore, and the hand-over.
#include "driver/serial/serial_process.h"

#include <cstring>

#include "driver/core/driver_process.h"
#include "driver/link/family_flags.h"
#include "platform/last_error.h"
#include "platform/ticks.h"

namespace kx::serial {
// Keeps one serial link per process and takes its port through set-up, speed changes, the offer to
// other processes and closing. ConfigurePortState leaves the settings it found in savedDcb and the
// new ones in dcb; SetPortSpeed builds on dcb and ClosePort restores from savedDcb, so set-up
// comes first. OfferPort publishes the port as a ticket in openingHandle, which ClosePort
// withdraws before it closes the port.
SerialProcess::SerialProcess() : exchange(link, SendLog{drv::Block().sendLog, &drv::Block().sendLogIndex}) {}

SerialProcess& Serial() {
  // Built on the first call, when the constructor reads the block for the send log, so the block
  // has to be available by then.
  static SerialProcess process;
  return process;
}

std::string PortEndpointName() { return std::string("KXport") + drv::Process().paths.instanceCode; }

bool ConfigurePortState(drv::SharedDriverBlock& b) {
  plat::SerialPort& port = Serial().port;
  plat::DCB dcb;
  if (!port.GetState(dcb)) return false;
  std::memcpy(b.savedDcb, &dcb, sizeof dcb);
  SetLinkFrame(dcb);
  uint32_t speed = static_cast<uint32_t>(b.baudRate);
  // A fixed speed overrides the requested baud and leaves ResolutionMask as it was; the other two
  // branches set the mask.
  if (const uint32_t fixed = family::FixedPortSpeed(b)) {
    speed = fixed;
  } else if (family::StopsWithT0(b)) {
    speed = 38400;
    b.ResolutionMask = family::Has(b, family::k91x) ? 0xFE : 0xF8;
  } else {
    b.ResolutionMask = 0xF0;
  }
  if (family::GroupedPortRules(b)) {
    // Under the grouped rules a speed of 9600 becomes 4800 without hand-shake, while 19200 stays
    // and gets the hardware hand-shake.
    if (speed <= 9600) {
      speed = 4800;
    } else {
      SetHardwareHandshake(dcb);
    }
  }
  dcb.BaudRate = speed;
  std::memcpy(b.dcb, &dcb, sizeof dcb);
  b.portStateOk = port.SetState(dcb) ? 1 : 0;
  return b.portStateOk != 0;
}

bool SetPortSpeed(drv::SharedDriverBlock& b, uint32_t baud) {
  plat::SerialPort& port = Serial().port;
  plat::DCB dcb;
  std::memcpy(&dcb, b.dcb, sizeof dcb);
  dcb.BaudRate = baud;
  bool ok = port.SetState(dcb);
  if (ok) std::memcpy(b.dcb, &dcb, sizeof dcb);
  port.Purge(plat::PURGE_RXCLEAR | plat::PURGE_TXCLEAR);
  b.portStateOk = ok ? 1 : 0;
  return ok;
}

void ClosePort(drv::SharedDriverBlock& b) {
  SerialProcess& p = Serial();
  if (!p.port.isOpen()) return;
  OfferPort(b, -1);
  plat::DCB saved;
  std::memcpy(&saved, b.savedDcb, sizeof saved);
  // A length field that differs from the DCB's size counts as no saved state, and nullptr is
  // passed.
  RestoreAndClosePort(p.port, p.saved, saved.DCBlength == sizeof saved ? &saved : nullptr,
                      family::StopsWithT0(b));
}

void OfferPort(drv::SharedDriverBlock& b, int fd) {
  SerialProcess& p = Serial();
  if (p.ticket != 0 && p.server) p.server.withdraw(p.ticket);
  p.ticket = 0;
  b.openingHandle = -1;
  if (fd < 0) return;
  if (!p.server) p.server = plat::DescriptorServer::Serve(PortEndpointName());
  if (!p.server) return;
  p.ticket = p.server.offer(fd);
  if (p.ticket != 0) b.openingHandle = static_cast<int32_t>(p.ticket);
}

}  // namespace kx::serial
