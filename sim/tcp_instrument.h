// Runs a simulated Ethernet instrument on a loopback TCP port (127.0.0.1 only): a thread accepts
// one host connection at a time and moves its bytes through the protocol engine, sending back
// echoes, replies and scans. Faults a test can commit on the link: reset the connection, refuse
// connections for a while (the listening socket is closed, so a connect gets 10061), and go
// silent (the instrument still obeys its input but nothing reaches the host).
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

#include "platform/socket.h"
#include "sim/instrument.h"

namespace kx::sim {

class TcpInstrument {
 public:
  // Listens on 127.0.0.1:port (0: a free port the system picks); check ok().
  explicit TcpInstrument(const FamilyProfile& profile, uint16_t port = 0);
  ~TcpInstrument();
  TcpInstrument(const TcpInstrument&) = delete;
  TcpInstrument& operator=(const TcpInstrument&) = delete;

  bool ok() const { return port_ != 0; }
  uint16_t port() const { return port_; }
  std::string address() const;  // "127.0.0.1:port"

  // Runs fn on the instrument while the link thread is held off.
  template <typename Fn>
  auto with(Fn&& fn) {
    std::lock_guard<std::mutex> lock(mutex_);
    return fn(instrument_);
  }

  // Faults. resetConnection drops the current connection with a reset; refuseFor closes the
  // listening socket for ms milliseconds (and drops the connection); silence(true) swallows
  // everything the instrument sends until silence(false).
  void resetConnection();
  void refuseFor(uint32_t ms);
  void silence(bool on) { silent_ = on; }

  // Host connections accepted so far; whether one is open now.
  int connectionsAccepted() const { return accepted_; }
  bool connected() const { return connected_; }

  void stop();

 private:
  void run();
  void serveListening();
  bool pumpConnection(std::vector<uint8_t>& out);
  void dropConnection(bool abortive);
  void linkLost();
  bool openListener();

  Instrument instrument_;
  std::mutex mutex_;  // instrument_
  plat::Socket listener_;
  plat::Socket connection_;
  uint16_t port_ = 0;
  bool wsaStarted_ = false;
  std::atomic<bool> stop_{false};
  std::atomic<bool> silent_{false};
  std::atomic<bool> resetRequested_{false};
  std::atomic<uint32_t> refuseRequestMs_{0};
  std::atomic<int> accepted_{0};
  std::atomic<bool> connected_{false};
  std::thread thread_;
};

}  // namespace kx::sim
