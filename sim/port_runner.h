// Runs a simulated device on a pseudo-terminal registered as "COMn": a thread moves the host's
// bytes into the device's protocol engine and its answers back, drives DSR/CTS from the engine
// and reports the host's DTR/RTS/break and port settings to it. PortRunner plays one
// instrument; ModbusChainRunner (modbus_chain.h) a chain of Modbus modules.
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

#include "platform/sim_port.h"
#include "sim/instrument.h"
#include "sim/link_engine.h"

namespace kx::sim {

// The link thread over one engine.
class PtyLink {
 public:
  PtyLink(int portNumber, LinkEngine& engine);
  ~PtyLink();
  PtyLink(const PtyLink&) = delete;
  PtyLink& operator=(const PtyLink&) = delete;

  bool ok() const { return port_.valid(); }
  std::string portName() const { return port_.portName(); }
  // Held while the thread works on the engine.
  std::mutex& mutex() { return mutex_; }
  void stop();

 private:
  void run();
  // One turn: the host's bytes in, what is due out; the instrument's DSR.
  bool pump(std::vector<uint8_t>& out);

  LinkEngine& engine_;
  plat::SimulatedPort port_;
  std::mutex mutex_;
  EngineClock clock_;  // engine_'s, under mutex_
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

template <typename Engine>
class EngineRunner {
 public:
  // Creates COMn for an engine built from args; check ok() (GetLastError() tells why not).
  template <typename... Args>
  explicit EngineRunner(int portNumber, Args&&... args)
      : engine_(std::forward<Args>(args)...), link_(portNumber, engine_) {}

  bool ok() const { return link_.ok(); }
  std::string portName() const { return link_.portName(); }

  // Runs fn on the engine while the link thread is held off.
  template <typename Fn>
  auto with(Fn&& fn) {
    std::lock_guard<std::mutex> lock(link_.mutex());
    return fn(engine_);
  }

  void stop() { link_.stop(); }

 private:
  Engine engine_;
  PtyLink link_;  // after the engine: its thread ends before the engine goes
};

using PortRunner = EngineRunner<Instrument>;

}  // namespace kx::sim
