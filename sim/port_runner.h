// Runs a simulated instrument on a pseudo-terminal registered as "COMn": a thread moves the
// host's bytes into the protocol engine and its answers and scans back, drives DSR/CTS from the
// engine and reports the host's DTR/RTS/break and port settings to it.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/sim_port.h"
#include "sim/instrument.h"

namespace kx::sim {

class PortRunner {
 public:
  // Creates COMn for an instrument of the profile; check ok() (GetLastError() tells why not).
  PortRunner(int portNumber, const FamilyProfile& profile);
  ~PortRunner();
  PortRunner(const PortRunner&) = delete;
  PortRunner& operator=(const PortRunner&) = delete;

  bool ok() const { return port_.valid(); }
  std::string portName() const { return port_.portName(); }

  // Runs fn on the instrument while the link thread is held off.
  template <typename Fn>
  auto with(Fn&& fn) {
    std::lock_guard<std::mutex> lock(mutex_);
    return fn(instrument_);
  }

  void stop();

 private:
  void run();
  void pump(std::vector<uint8_t>& out);

  Instrument instrument_;
  plat::SimulatedPort port_;
  std::mutex mutex_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace kx::sim
