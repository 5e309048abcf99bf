// Per-process serial link: the port, its exchange, set-up and restore, and the hand-over.
#include "driver/serial/serial_process.h"

#include <cstring>

#include "driver/core/driver_process.h"
#include "driver/serial/serial_family.h"
#include "platform/last_error.h"
#include "platform/ticks.h"

namespace kx::serial {
namespace {

constexpr plat::DWORD kEvRxChar = 0x0001;

}  // namespace

bool PortLink::readQueued(uint8_t* buffer, uint32_t max, uint32_t* got) {
  *got = 0;
  plat::DWORD queued = 0;
  plat::DWORD outQueue = 0;
  if (!port_.QueueCounts(&queued, &outQueue)) {
    lastError_ = plat::GetLastError();
    return false;
  }
  if (queued == 0) return true;
  plat::DWORD n = 0;
  if (!port_.Read(buffer, queued < max ? queued : max, &n)) {
    lastError_ = plat::GetLastError();
    return false;
  }
  *got = n;
  return true;
}

bool PortLink::readTimed(uint8_t* buffer, uint32_t max, uint32_t* got) {
  plat::DWORD n = 0;
  bool ok = port_.Read(buffer, max, &n);
  if (!ok) lastError_ = plat::GetLastError();
  *got = n;
  return ok;
}

bool PortLink::write(const uint8_t* bytes, uint32_t count) {
  plat::DWORD written = 0;
  return port_.Write(bytes, count, &written) && written == count;
}

void PortLink::purgeReceive() { port_.Purge(plat::PURGE_RXCLEAR); }
void PortLink::clearErrors() { port_.QueueCounts(nullptr, nullptr, nullptr); }
uint32_t PortLink::modemStatus() { return port_.GetModemStatus(); }
void PortLink::sleep(uint32_t ms) { plat::Sleep(ms); }

SerialProcess::SerialProcess() : exchange(link, SendLog{drv::Block().sendLog, &drv::Block().sendLogIndex}) {}

SerialProcess& Serial() {
  static SerialProcess process;
  return process;
}

std::string PortEndpointName() { return std::string("KXport") + drv::Process().paths.instanceCode; }

bool ConfigurePortState(drv::SharedDriverBlock& b) {
  plat::SerialPort& port = Serial().port;
  plat::DCB dcb;
  if (!port.GetState(dcb)) return false;
  std::memcpy(b.savedDcb, &dcb, sizeof dcb);
  dcb.ByteSize = 8;
  dcb.Parity = plat::NOPARITY;
  dcb.StopBits = plat::ONESTOPBIT;
  dcb.fBinary = 1;
  dcb.fParity = 0;
  dcb.fOutxCtsFlow = 0;
  dcb.fOutxDsrFlow = 0;
  dcb.fDtrControl = plat::DTR_CONTROL_ENABLE;
  dcb.fRtsControl = plat::RTS_CONTROL_ENABLE;
  dcb.fOutX = 0;
  dcb.fInX = 0;
  dcb.fNull = 0;
  dcb.fAbortOnError = 1;
  uint32_t speed = static_cast<uint32_t>(b.baudRate);
  if (b.secondLetter == 'F') {
    speed = 19200;
  } else if (StopsWithT0(b)) {
    speed = 38400;
    b.ResolutionMask = Has(b, k91x) ? 0xFE : 0xF8;
  } else {
    b.ResolutionMask = 0xF0;
  }
  if (b.secondLetter == 'Z') {
    if (speed <= 9600) {
      speed = 4800;
    } else {
      dcb.StopBits = plat::TWOSTOPBITS;
      dcb.fOutxCtsFlow = 1;
      dcb.fRtsControl = plat::RTS_CONTROL_HANDSHAKE;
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
  p.port.Flush();
  p.port.Purge(plat::PURGE_RXCLEAR);
  if (p.savedInQueue && p.savedOutQueue) p.port.SetupComm(p.savedInQueue, p.savedOutQueue);
  plat::DCB saved;
  std::memcpy(&saved, b.savedDcb, sizeof saved);
  if (saved.DCBlength == sizeof saved) p.port.SetState(saved);
  p.port.SetTimeouts(p.savedTimeouts);
  p.port.SetCommMask(p.savedMask);
  if (StopsWithT0(b)) p.port.EscapeFunction(plat::CLRDTR);
  p.port.Close();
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
