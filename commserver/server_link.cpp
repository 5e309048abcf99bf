// The server's serial port over the platform's serial ports.
#include "commserver/server_link.h"

#include <string>

#include "platform/last_error.h"
#include "platform/ticks.h"

namespace kx::server {
namespace {

constexpr plat::DWORD kEvRxChar = 0x0001;
constexpr plat::DWORD kQueueBytes = 4096;

}  // namespace

bool ServerLink::open(int comNumber, plat::DWORD* error) {
  port_ = plat::SerialPort::Open("COM" + std::to_string(comNumber));
  if (!port_.isOpen()) {
    *error = plat::GetLastError();
    return false;
  }
  stateSaved_ = false;
  port_.GetCommMask(&savedMask_);
  port_.SetCommMask(kEvRxChar);
  port_.GetQueueSizes(&savedIn_, &savedOut_);
  port_.SetupComm(kQueueBytes, kQueueBytes);
  purgeAll();
  port_.GetTimeouts(savedTimeouts_);
  plat::COMMTIMEOUTS t;
  t.ReadIntervalTimeout = plat::MAXDWORD;
  t.ReadTotalTimeoutMultiplier = plat::MAXDWORD;
  t.ReadTotalTimeoutConstant = 200;
  t.WriteTotalTimeoutMultiplier = 0;
  t.WriteTotalTimeoutConstant = 200;
  port_.SetTimeouts(t);
  return true;
}

bool ServerLink::readState(plat::DCB* dcb) {
  if (!port_.GetState(*dcb)) return false;
  if (!stateSaved_) {
    saved_ = *dcb;
    stateSaved_ = true;
  }
  return true;
}

bool ServerLink::applyState(const plat::DCB& dcb) {
  if (!port_.SetState(dcb)) return false;
  current_ = dcb;
  return true;
}

bool ServerLink::setSpeed(uint32_t baud) {
  plat::DCB dcb = current_;
  if (!port_.GetState(dcb)) return false;
  dcb.BaudRate = baud;
  const bool ok = applyState(dcb);
  port_.Purge(plat::PURGE_RXCLEAR | plat::PURGE_TXCLEAR);
  return ok;
}

bool ServerLink::lines(bool dtr, bool rts) {
  return port_.EscapeFunction(dtr ? plat::SETDTR : plat::CLRDTR) &&
         port_.EscapeFunction(rts ? plat::SETRTS : plat::CLRRTS);
}

bool ServerLink::setBreak(bool on) {
  return port_.EscapeFunction(on ? plat::SETBREAK : plat::CLRBREAK);
}

void ServerLink::close(bool clearDtr) {
  if (!port_.isOpen()) return;
  port_.Flush();
  port_.Purge(plat::PURGE_RXCLEAR);
  if (savedIn_ && savedOut_) port_.SetupComm(savedIn_, savedOut_);
  if (stateSaved_) port_.SetState(saved_);
  port_.SetTimeouts(savedTimeouts_);
  port_.SetCommMask(savedMask_);
  if (clearDtr) port_.EscapeFunction(plat::CLRDTR);
  port_.Close();
  stateSaved_ = false;
}

bool ServerLink::readQueued(uint8_t* buffer, uint32_t max, uint32_t* got) {
  *got = 0;
  plat::DWORD queued = 0;
  if (!port_.QueueCounts(&queued, nullptr)) {
    lastError_ = plat::GetLastError();
    return false;
  }
  if (queued == 0) return true;
  plat::DWORD n = 0;
  const bool ok = port_.Read(buffer, queued < max ? queued : max, &n);
  if (!ok) lastError_ = plat::GetLastError();
  *got = n;
  return ok;
}

bool ServerLink::readTimed(uint8_t* buffer, uint32_t max, uint32_t* got) {
  plat::DWORD n = 0;
  const bool ok = port_.Read(buffer, max, &n);
  if (!ok) lastError_ = plat::GetLastError();
  *got = n;
  return ok;
}

bool ServerLink::write(const uint8_t* bytes, uint32_t count) {
  plat::DWORD written = 0;
  return port_.Write(bytes, count, &written) && written == count;
}

void ServerLink::purgeReceive() { port_.Purge(plat::PURGE_RXCLEAR); }
void ServerLink::purgeAll() {
  port_.Purge(plat::PURGE_TXABORT | plat::PURGE_RXABORT | plat::PURGE_TXCLEAR |
              plat::PURGE_RXCLEAR);
}
void ServerLink::clearErrors() { port_.QueueCounts(nullptr, nullptr, nullptr); }
uint32_t ServerLink::modemStatus() { return port_.GetModemStatus(); }
void ServerLink::sleep(uint32_t ms) { plat::Sleep(ms); }

}  // namespace kx::server
