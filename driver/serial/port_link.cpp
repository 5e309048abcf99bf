// The serial link over a port: reads, writes and modem lines, and the port settings a link
// takes and gives back.
#include "driver/serial/port_link.h"

#include "platform/last_error.h"
#include "platform/ticks.h"

namespace kx::serial {
namespace {

constexpr plat::DWORD kEvRxChar = 0x0001;
constexpr plat::DWORD kQueueBytes = 4096;

}  // namespace

// Asks for the queued count first and never requests more than that, so the read has no reason to
// wait. On failure *got stays 0.
bool PortLink::readQueued(uint8_t* buffer, uint32_t max, uint32_t* got) {
  *got = 0;
  plat::DWORD queued = 0;
  if (!port_.QueueCounts(&queued, nullptr)) {
    lastError_ = plat::GetLastError();
    return false;
  }
  // An empty queue is a success with no bytes; callers must look at *got to tell it from data.
  if (queued == 0) return true;
  plat::DWORD n = 0;
  if (!port_.Read(buffer, queued < max ? queued : max, &n)) {
    lastError_ = plat::GetLastError();
    return false;
  }
  *got = n;
  return true;
}

// Relies on the time-outs set by TakePortForLink. A time-out without a byte still returns true,
// with *got at 0.
bool PortLink::readTimed(uint8_t* buffer, uint32_t max, uint32_t* got) {
  plat::DWORD n = 0;
  const bool ok = port_.Read(buffer, max, &n);
  if (!ok) lastError_ = plat::GetLastError();
  *got = n;
  return ok;
}

// A write cut short, for instance by the 200 ms write time-out, counts as a failure.
bool PortLink::write(const uint8_t* bytes, uint32_t count) {
  plat::DWORD written = 0;
  return port_.Write(bytes, count, &written) && written == count;
}

void PortLink::purgeReceive() { port_.Purge(plat::PURGE_RXCLEAR); }
void PortLink::clearErrors() { port_.QueueCounts(nullptr, nullptr, nullptr); }
uint32_t PortLink::modemStatus() { return port_.GetModemStatus(); }
void PortLink::sleep(uint32_t ms) { plat::Sleep(ms); }

// Each setting is read before it is replaced; RestoreAndClosePort puts the saved values back.
void TakePortForLink(plat::SerialPort& port, SavedLinkSettings* saved) {
  port.GetCommMask(&saved->mask);
  port.SetCommMask(kEvRxChar);
  port.GetQueueSizes(&saved->inQueue, &saved->outQueue);
  port.SetupComm(kQueueBytes, kQueueBytes);
  port.Purge(plat::PURGE_TXABORT | plat::PURGE_RXABORT | plat::PURGE_TXCLEAR | plat::PURGE_RXCLEAR);
  port.GetTimeouts(saved->timeouts);
  // With both MAXDWORD values, Win32 returns queued bytes at once or waits up to 200 ms for the
  // first one.
  port.SetTimeouts({plat::MAXDWORD, plat::MAXDWORD, 200, 0, 200});
}

void RestoreAndClosePort(plat::SerialPort& port, const SavedLinkSettings& saved,
                         const plat::DCB* savedState, bool clearDtr) {
  if (!port.isOpen()) return;
  // Lets bytes already written go out before the settings change under them.
  port.Flush();
  port.Purge(plat::PURGE_RXCLEAR);
  // A size of 0 means there is no usable saved value, so the queues are left as they are.
  if (saved.inQueue && saved.outQueue) port.SetupComm(saved.inQueue, saved.outQueue);
  if (savedState) port.SetState(*savedState);
  port.SetTimeouts(saved.timeouts);
  port.SetCommMask(saved.mask);
  if (clearDtr) port.EscapeFunction(plat::CLRDTR);
  port.Close();
}

void SetLinkFrame(plat::DCB& dcb) {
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
  // Under Win32, a line error then makes further reads and writes fail until it is cleared.
  dcb.fAbortOnError = 1;
}

// Changes three fields of a frame already set up, so it must run after SetLinkFrame, which would
// undo them.
void SetHardwareHandshake(plat::DCB& dcb) {
  dcb.StopBits = plat::TWOSTOPBITS;
  dcb.fOutxCtsFlow = 1;
  dcb.fRtsControl = plat::RTS_CONTROL_HANDSHAKE;
}

}  // namespace kx::serial
