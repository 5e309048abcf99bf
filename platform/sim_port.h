// Simulated serial ports: a pseudo-terminal pair whose slave is linked as "COMn" in the port
// folder, plus a small shared record beside the link ("COMn.lines") that carries the modem lines
// a pty lacks: DSR, CTS, DCD and RI set by the instrument side, DTR, RTS and break set by the
// host side. The simulator holds a lock on the record while it lives; a record nobody holds
// belongs to a dead simulator and its port counts as missing.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/win_types.h"

namespace plat {

// Host-side line bits in the record.
inline constexpr DWORD SIM_DTR = 0x01, SIM_RTS = 0x02, SIM_BREAK = 0x04;

class SimulatedPort;
SimulatedPort CreateSimulatedPort(int n);

// The mapped side record (shared between the simulator and the processes using the port).
class SimLines {
 public:
  // Maps "<port folder>/COMn.lines" when a live simulator holds it; nullptr otherwise.
  static std::unique_ptr<SimLines> attach(const std::string& recordPath);
  ~SimLines();
  DWORD instrumentLines() const;  // MS_CTS_ON | MS_DSR_ON | MS_RING_ON | MS_RLSD_ON
  void setInstrumentLines(DWORD msBits);
  DWORD hostLines() const;  // SIM_DTR | SIM_RTS | SIM_BREAK
  void setHostLine(DWORD bit, bool on);

 private:
  SimLines(void* map, int fd) : map_(map), fd_(fd) {}
  friend class SimulatedPort;
  friend SimulatedPort CreateSimulatedPort(int n);
  void* map_;
  int fd_;
};

class SimulatedPort {
 public:
  SimulatedPort(SimulatedPort&&) noexcept;
  SimulatedPort& operator=(SimulatedPort&&) noexcept;
  SimulatedPort(const SimulatedPort&) = delete;
  ~SimulatedPort();

  bool valid() const { return masterFd_ >= 0; }
  explicit operator bool() const { return valid(); }
  int portNumber() const { return number_; }
  std::string portName() const;  // "COM7"
  // The instrument end: bytes the host writes come out here, bytes written here reach the host.
  // The descriptor is non-blocking.
  int masterFd() const { return masterFd_; }
  // Reads what is there (waiting up to timeoutMs for the first byte); -1 on failure.
  long read(void* buffer, size_t count, DWORD timeoutMs);
  long write(const void* buffer, size_t count);

  void setDsr(bool on) { setLine(0x20, on); }
  void setCts(bool on) { setLine(0x10, on); }
  void setRing(bool on) { setLine(0x40, on); }
  void setDcd(bool on) { setLine(0x80, on); }
  DWORD hostLines() const;
  bool dtr() const { return hostLines() & SIM_DTR; }
  bool rts() const { return hostLines() & SIM_RTS; }
  bool breakOn() const { return hostLines() & SIM_BREAK; }

 private:
  friend SimulatedPort CreateSimulatedPort(int n);
  SimulatedPort() = default;
  void setLine(DWORD bit, bool on);
  void release();
  int number_ = 0;
  int masterFd_ = -1;
  int slaveFd_ = -1;  // kept open so the master never sees a hang-up between host sessions
  std::string linkPath_;
  std::unique_ptr<SimLines> lines_;
};

// Creates the pty pair, links COMn to its slave (replacing the link of a dead simulator), creates
// the record with DSR and CTS on. Not valid on failure (GetLastError()): 5 when a live simulator
// owns COMn, 183 when COMn is a configured port (a link without a record).
SimulatedPort CreateSimulatedPort(int n);

}  // namespace plat
