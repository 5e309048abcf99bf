// The serial link over a port, shared by the driver library's serial build and the serial
// acquisition server: the command exchange's link over a port, the settings a link changes when
// it takes the port (and restores when it lets go), and the frame and hand-shake settings of
// the port state. Holds no process state: each user keeps its own port and saved settings.
#pragma once

#include <cstdint>

#include "driver/serial/link_io.h"
#include "platform/serial_port.h"

namespace kx::serial {

// LinkIo over a serial port (the port belongs to the caller).
class PortLink : public LinkIo {
 public:
  explicit PortLink(plat::SerialPort& port) : port_(port) {}
  bool readQueued(uint8_t* buffer, uint32_t max, uint32_t* got) override;
  bool readTimed(uint8_t* buffer, uint32_t max, uint32_t* got) override;
  bool write(const uint8_t* bytes, uint32_t count) override;
  void purgeReceive() override;
  void clearErrors() override;
  uint32_t modemStatus() override;
  void sleep(uint32_t ms) override;
  uint32_t lastSystemError() const override { return lastError_; }

 private:
  plat::SerialPort& port_;
  uint32_t lastError_ = 0;
};

// What taking the port for a link changed, for the restore.
struct SavedLinkSettings {
  plat::DWORD mask = 0;
  plat::COMMTIMEOUTS timeouts{};
  plat::DWORD inQueue = 0;
  plat::DWORD outQueue = 0;
};

// Saves the event mask, queue sizes and time-outs; sets the character-received event, 4096-byte
// queues, purges both directions and sets the link time-outs (at once what is queued, else up
// to 200 ms for the first byte; writes up to 200 ms).
void TakePortForLink(plat::SerialPort& port, SavedLinkSettings* saved);

// Restores what TakePortForLink and the port state changed (savedState: the state read before
// the first change, nullptr when none was saved), clears DTR when asked, and closes the port.
void RestoreAndClosePort(plat::SerialPort& port, const SavedLinkSettings& saved,
                         const plat::DCB* savedState, bool clearDtr);

// 8 data bits, no parity, 1 stop bit; binary; no parity check; no CTS/DSR output flow; DTR and
// RTS enabled; no XON/XOFF; NUL bytes kept; abort on error. DSR sensitivity, continue-on-XOFF
// and error-character replacement keep their values.
void SetLinkFrame(plat::DCB& dcb);
// The fast links' hand-shake: 2 stop bits, CTS output flow control, RTS hand-shaking.
void SetHardwareHandshake(plat::DCB& dcb);

}  // namespace kx::serial
