// The server's serial port over the shared port link.
#include "commserver/server_link.h"

#include <string>

#include "platform/last_error.h"

namespace kx::server {

bool ServerLink::open(int comNumber, plat::DWORD* error) {
  plat::SerialPort& p = OwnedPort::port;
  p = plat::SerialPort::Open("COM" + std::to_string(comNumber));
  if (!p.isOpen()) {
    *error = plat::GetLastError();
    return false;
  }
  // Makes the next readState() save this port's own settings rather than keep those of an earlier
  // opening.
  stateSaved_ = false;
  serial::TakePortForLink(p, &savedLink_);
  return true;
}

bool ServerLink::readState(plat::DCB* dcb) {
  if (!OwnedPort::port.GetState(*dcb)) return false;
  // Only the first read after open() is saved: a later one would hold the server's own settings,
  // and close() would restore those.
  if (!stateSaved_) {
    saved_ = *dcb;
    stateSaved_ = true;
  }
  return true;
}

bool ServerLink::applyState(const plat::DCB& dcb) {
  if (!OwnedPort::port.SetState(dcb)) return false;
  // Updated only once the port has accepted the state.
  current_ = dcb;
  return true;
}

bool ServerLink::setSpeed(uint32_t baud) {
  plat::DCB dcb = current_;
  if (!OwnedPort::port.GetState(dcb)) return false;
  dcb.BaudRate = baud;
  const bool ok = applyState(dcb);
  // Drops the bytes queued in both directions, even when the change failed, so replies still
  // needed must be read before.
  OwnedPort::port.Purge(plat::PURGE_RXCLEAR | plat::PURGE_TXCLEAR);
  return ok;
}

bool ServerLink::lines(bool dtr, bool rts) {
  // If the DTR change fails, RTS is left untouched.
  return OwnedPort::port.EscapeFunction(dtr ? plat::SETDTR : plat::CLRDTR) &&
         OwnedPort::port.EscapeFunction(rts ? plat::SETRTS : plat::CLRRTS);
}

bool ServerLink::setBreak(bool on) {
  return OwnedPort::port.EscapeFunction(on ? plat::SETBREAK : plat::CLRBREAK);
}

void ServerLink::close(bool clearDtr) {
  // Null when readState() never succeeded since open(), as when configurePort() returns early for
  // keepPortState.
  serial::RestoreAndClosePort(OwnedPort::port, savedLink_, stateSaved_ ? &saved_ : nullptr,
                              clearDtr);
  stateSaved_ = false;
}

}  // namespace kx::server
