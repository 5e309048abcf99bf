// Serial ports by their system names ("COM7", "\\.\COM7"): a folder of links COM1 ... COM256
// (env KX_PORT_DIR, else ConfigFolder()/ports/) points at device nodes. Ports open exclusively
// (2 missing, 5 busy) and raw, take any baud rate, and read with the Windows time-out rules on
// top of poll. A simulated port (a pty of the simulator) carries its modem lines and break in a
// side record (sim_port.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/win_types.h"

namespace plat {

// Device control block: the system's 28-byte layout (it is kept in shared records).
#pragma pack(push, 1)
struct DCB {
  DWORD DCBlength = sizeof(DCB);
  DWORD BaudRate = 9600;
  DWORD fBinary : 1 = 1;
  DWORD fParity : 1 = 0;
  DWORD fOutxCtsFlow : 1 = 0;
  DWORD fOutxDsrFlow : 1 = 0;
  DWORD fDtrControl : 2 = 1;  // DTR_CONTROL_DISABLE 0, ENABLE 1, HANDSHAKE 2
  DWORD fDsrSensitivity : 1 = 0;
  DWORD fTXContinueOnXoff : 1 = 0;
  DWORD fOutX : 1 = 0;
  DWORD fInX : 1 = 0;
  DWORD fErrorChar : 1 = 0;
  DWORD fNull : 1 = 0;
  DWORD fRtsControl : 2 = 1;  // RTS_CONTROL_DISABLE 0, ENABLE 1, HANDSHAKE 2, TOGGLE 3
  DWORD fAbortOnError : 1 = 0;
  DWORD fDummy2 : 17 = 0;
  WORD wReserved = 0;
  WORD XonLim = 2048;
  WORD XoffLim = 512;
  BYTE ByteSize = 8;
  BYTE Parity = 0;    // NOPARITY 0, ODDPARITY 1, EVENPARITY 2, MARKPARITY 3, SPACEPARITY 4
  BYTE StopBits = 0;  // ONESTOPBIT 0, ONE5STOPBITS 1, TWOSTOPBITS 2
  char XonChar = 0x11;
  char XoffChar = 0x13;
  char ErrorChar = 0;
  char EofChar = 0;
  char EvtChar = 0;
  WORD wReserved1 = 0;
};
#pragma pack(pop)
static_assert(sizeof(DCB) == 28);
static_assert(offsetof(DCB, BaudRate) == 4);
static_assert(offsetof(DCB, wReserved) == 12);
static_assert(offsetof(DCB, ByteSize) == 18);
static_assert(offsetof(DCB, StopBits) == 20);
static_assert(offsetof(DCB, EvtChar) == 25);

inline constexpr BYTE NOPARITY = 0, ODDPARITY = 1, EVENPARITY = 2, MARKPARITY = 3, SPACEPARITY = 4;
inline constexpr BYTE ONESTOPBIT = 0, ONE5STOPBITS = 1, TWOSTOPBITS = 2;
inline constexpr DWORD DTR_CONTROL_DISABLE = 0, DTR_CONTROL_ENABLE = 1, DTR_CONTROL_HANDSHAKE = 2;
inline constexpr DWORD RTS_CONTROL_DISABLE = 0, RTS_CONTROL_ENABLE = 1, RTS_CONTROL_HANDSHAKE = 2,
                       RTS_CONTROL_TOGGLE = 3;

struct COMMTIMEOUTS {
  DWORD ReadIntervalTimeout = 0;
  DWORD ReadTotalTimeoutMultiplier = 0;
  DWORD ReadTotalTimeoutConstant = 0;
  DWORD WriteTotalTimeoutMultiplier = 0;
  DWORD WriteTotalTimeoutConstant = 0;
};
inline constexpr DWORD MAXDWORD = 0xFFFFFFFFu;

// GetCommModemStatus bits.
inline constexpr DWORD MS_CTS_ON = 0x10, MS_DSR_ON = 0x20, MS_RING_ON = 0x40, MS_RLSD_ON = 0x80;
// EscapeCommFunction codes.
inline constexpr DWORD SETXOFF = 1, SETXON = 2, SETRTS = 3, CLRRTS = 4, SETDTR = 5, CLRDTR = 6,
                       RESETDEV = 7, SETBREAK = 8, CLRBREAK = 9;
// PurgeComm flags.
inline constexpr DWORD PURGE_TXABORT = 1, PURGE_RXABORT = 2, PURGE_TXCLEAR = 4, PURGE_RXCLEAR = 8;

// Where "COMn" links live (ends in "/"): env KX_PORT_DIR, else ConfigFolder() + "ports/".
std::string PortFolder();
// "COM7", "com7", "\\.\COM7" -> 7; 0 when the text is not a port name of 1 ... 256.
int PortNumber(const std::string& name);

class SimLines;  // the side record of a simulated port (sim_port.h)
namespace serial_detail {
class PortShared;  // time-outs and other per-port values (serial_internal.h)
class ReadAbort;   // ends waiting reads on PURGE_RXABORT (serial_internal.h)
}

class SerialPort {
 public:
  SerialPort();
  SerialPort(SerialPort&&) noexcept;
  SerialPort& operator=(SerialPort&&) noexcept;
  SerialPort(const SerialPort&) = delete;
  SerialPort& operator=(const SerialPort&) = delete;
  ~SerialPort();

  // Opens exclusively and raw; on failure not open, GetLastError() 2 (missing port or a name
  // that is no port), 5 (busy or not permitted), 87 (not a serial device). Time-outs start as 0
  // (reads wait for the full count).
  static SerialPort Open(const std::string& name);
  // Adopts a descriptor received from another process (descriptor passing). The description is
  // shared with the opener: nothing here changes its file flags, and the time-outs are the
  // port's (set in one process, seen in all). name gives the simulated-port side record, when
  // there is one.
  static SerialPort FromDescriptor(int fd, const std::string& name = {});

  bool isOpen() const { return fd_ >= 0; }
  explicit operator bool() const { return isOpen(); }
  int fd() const { return fd_; }
  const std::string& name() const { return name_; }
  bool isSimulated() const { return lines_ != nullptr; }

  bool GetState(DCB& dcb);
  bool SetState(const DCB& dcb);
  bool GetTimeouts(COMMTIMEOUTS& t) const;
  bool SetTimeouts(const COMMTIMEOUTS& t);
  // SetupComm: remembered queue sizes (the driver's queues are its own).
  bool SetupComm(DWORD inQueue, DWORD outQueue);
  void GetQueueSizes(DWORD* inQueue, DWORD* outQueue) const;
  bool SetCommMask(DWORD mask);
  bool GetCommMask(DWORD* mask) const;

  // ReadFile under the time-outs: *got bytes; false only on a failure of the port, among them a
  // port that hung up (ERROR_DEVICE_NOT_CONNECTED: the other end of a pty closed, an adapter
  // unplugged), which never waits out a time-out.
  bool Read(void* buffer, DWORD count, DWORD* got);
  bool Write(const void* buffer, DWORD count, DWORD* written);
  // PURGE_RXABORT ends the reads other threads wait in on this object (they fail with
  // ERROR_OPERATION_ABORTED, with the bytes they got); PURGE_RXCLEAR and PURGE_TXCLEAR empty the
  // queues, PURGE_TXABORT the output queue.
  bool Purge(DWORD flags);
  // ClearCommError: bytes waiting to be read and to be sent; errors are always 0 here.
  bool QueueCounts(DWORD* inQueue, DWORD* outQueue, DWORD* errors = nullptr);
  DWORD GetModemStatus();
  bool EscapeFunction(DWORD function);
  bool Flush();
  void Close();

 private:
  bool applyModemOutputs(const DCB& dcb);
  bool setModemLine(DWORD simBit, int tiocmBit, bool on);
  bool adopt(int fd, const std::string& name, bool reset);
  int waitReadable(uint64_t abortCount, int timeoutMs);
  int fd_ = -1;
  DCB dcb_{};
  std::string name_;
  std::unique_ptr<serial_detail::PortShared> shared_;
  std::unique_ptr<SimLines> lines_;
  std::unique_ptr<serial_detail::ReadAbort> abort_;
};

}  // namespace plat
