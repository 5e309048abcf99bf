// The server's serial port: the shared port link over a port the server owns, with the settings
// saved when the port was opened and restored when it closes.
#pragma once

#include <cstdint>

#include "driver/serial/port_link.h"
#include "platform/serial_port.h"

namespace kx::server {

// The port, constructed before the link that refers to it.
struct OwnedPort {
  plat::SerialPort port;
};

class ServerLink : private OwnedPort, public serial::PortLink {
 public:
  ServerLink() : PortLink(OwnedPort::port) {}

  // Opens "COMn" exclusively and takes it for the link (event mask, 4096-byte queues, purge,
  // link time-outs). false with the system error code in *error.
  bool open(int comNumber, plat::DWORD* error);
  bool isOpen() const { return OwnedPort::port.isOpen(); }
  int fd() const { return OwnedPort::port.fd(); }

  // Reads the port state, saving it the first time (for the restore at close).
  bool readState(plat::DCB* dcb);
  bool applyState(const plat::DCB& dcb);
  bool setSpeed(uint32_t baud);
  bool lines(bool dtr, bool rts);
  // Sets or clears the break condition (the Modbus set-up).
  bool setBreak(bool on);
  // Restores everything open() and the configuration changed and closes the port; clearDtr
  // for the families that drop DTR at close.
  void close(bool clearDtr);

 private:
  plat::DCB current_{};
  plat::DCB saved_{};
  bool stateSaved_ = false;
  serial::SavedLinkSettings savedLink_;
};

}  // namespace kx::server
