// What the links of the simulator (pseudo-terminal and TCP) drive: a protocol engine that takes
// the host's bytes and the passing time, answers with bytes, drives DSR, learns the host's
// lines and port settings, and hears when a TCP host's connection ends.
#pragma once

#include <chrono>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/process.h"

namespace kx::sim {

// Called first on a link thread. The thread stands for the instrument's hardware, which echoes,
// answers and streams whatever load the computer carries; the helpers that talk to it (the
// serial acquisition server, the TCP scan helper) run at the real-time class and time their
// reads from their own side. At an ordinary priority a loaded computer held the thread back for
// hundreds of milliseconds, longer than an echo is waited for; so it runs at the helpers' class.
// Without the right to raise a priority it runs as it was.
inline void RunAsTheInstrumentsHardware() { plat::SetCurrentThreadPriority(plat::PriorityClass::RealTime); }

// Port settings the host chose, as the transport saw them.
struct HostPortSettings {
  uint32_t baud = 0;
  uint8_t dataBits = 8;
  uint8_t parity = 0;    // 0 none, 1 odd, 2 even, 3 mark, 4 space
  uint8_t stopBits = 0;  // 0 one, 1 one and a half, 2 two
  bool ctsOutFlow = false;
  bool rtsHandshake = false;
  bool operator==(const HostPortSettings&) const = default;
};

class LinkEngine {
 public:
  virtual ~LinkEngine() = default;
  // Host bytes arriving; answers and any stream bytes due go to out.
  virtual void receive(std::span<const uint8_t> bytes, std::vector<uint8_t>& out) = 0;
  // Time passes; bytes that fall due are appended to out.
  virtual void advance(uint32_t ms, std::vector<uint8_t>& out) = 0;
  virtual bool dsr() const = 0;
  virtual void hostLines(bool dtr, bool rts, bool brk) = 0;
  virtual void hostPortSettings(const HostPortSettings& settings) = 0;
  // The TCP host's connection ended (closed, reset or dropped by a fault).
  virtual void linkLost() {}
};

// The time of a link thread's engine, in whole milliseconds up to the moment the thread looks.
// A thread lets the time up to now pass before it hands the engine the host's bytes, so that the
// scans due before them go out first and a scan they start is timed from their arrival, however
// long the thread was held up before it took them.
class EngineClock {
 public:
  void advanceToNow(LinkEngine& engine, std::vector<uint8_t>& out) {
    const auto now = std::chrono::steady_clock::now();
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now - last_).count();
    if (ms <= 0) return;
    engine.advance(static_cast<uint32_t>(ms), out);
    last_ += std::chrono::milliseconds(ms);
  }

 private:
  std::chrono::steady_clock::time_point last_ = std::chrono::steady_clock::now();
};

}  // namespace kx::sim
