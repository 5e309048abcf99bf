// The server's serial port: the link the command exchange runs over, the settings saved when
// the port was opened and restored when it closes.
#pragma once

#include <cstdint>

#include "driver/serial/link_io.h"
#include "platform/serial_port.h"

namespace kx::server {

class ServerLink : public serial::LinkIo {
 public:
  // Opens "COMn" exclusively, saves its event mask, queue sizes and time-outs, sets 4096-byte
  // queues, purges and sets the link time-outs (at once what is queued, else up to 200 ms for
  // the first byte). false with the system error code in *error.
  bool open(int comNumber, plat::DWORD* error);
  bool isOpen() const { return port_.isOpen(); }
  int fd() const { return port_.fd(); }

  // Saves the port state (first call only) and applies dcb.
  bool readState(plat::DCB* dcb);
  bool applyState(const plat::DCB& dcb);
  bool setSpeed(uint32_t baud);
  bool lines(bool dtr, bool rts);
  // Sets or clears the break condition (the Modbus set-up).
  bool setBreak(bool on);
  // Restores everything open() and the configuration changed and closes the port; clearDtr
  // for the families that drop DTR at close.
  void close(bool clearDtr);

  bool readQueued(uint8_t* buffer, uint32_t max, uint32_t* got) override;
  bool readTimed(uint8_t* buffer, uint32_t max, uint32_t* got) override;
  bool write(const uint8_t* bytes, uint32_t count) override;
  void purgeReceive() override;
  void clearErrors() override;
  uint32_t modemStatus() override;
  void sleep(uint32_t ms) override;
  uint32_t lastSystemError() const override { return lastError_; }
  void purgeAll();

 private:
  plat::SerialPort port_;
  plat::DCB current_{};
  plat::DCB saved_{};
  bool stateSaved_ = false;
  plat::COMMTIMEOUTS savedTimeouts_{};
  plat::DWORD savedMask_ = 0;
  plat::DWORD savedIn_ = 0, savedOut_ = 0;
  uint32_t lastError_ = 0;
};

}  // namespace kx::server
