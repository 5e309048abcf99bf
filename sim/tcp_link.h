// The link thread of a simulated Ethernet device on a loopback TCP port (127.0.0.1, or another
// loopback address so that several devices can share one port number): it
// accepts one host connection at a time, from this computer only and moves its bytes through a protocol engine, sending
// back echoes, replies and stream bytes. Faults a test can commit on the link: reset the
// connection, refuse connections for a while (the listening socket is closed, so a connect gets
// 10061), and go silent (the engine still obeys its input but nothing reaches the host). A
// connection that ends tells the engine (LinkEngine::linkLost).
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/socket.h"
#include "sim/link_engine.h"

namespace kx::sim {

// Where a link listens: a loopback address and a port (0: a free port the system picks).
struct ListenAt {
  uint32_t ip;
  uint16_t port;
};

class TcpLink {
 public:
  // Listens on 127.0.0.1:port (0: a free port the system picks); check ok().
  TcpLink(LinkEngine& engine, uint16_t port);
  TcpLink(LinkEngine& engine, ListenAt at);
  ~TcpLink();
  TcpLink(const TcpLink&) = delete;
  TcpLink& operator=(const TcpLink&) = delete;

  bool ok() const { return port_ != 0; }
  uint16_t port() const { return port_; }
  std::string address() const;  // "127.0.0.1:port"
  // Held while the thread works on the engine.
  std::mutex& mutex() { return mutex_; }

  void resetConnection();
  void refuseFor(uint32_t ms);
  void silence(bool on) { silent_ = on; }
  int connectionsAccepted() const { return accepted_; }
  bool connected() const { return connected_; }
  void stop();

 private:
  void run();
  void serveListening();
  bool pumpConnection(std::vector<uint8_t>& out);
  void dropConnection(bool abortive);
  bool openListener();

  LinkEngine& engine_;
  std::mutex mutex_;  // engine_
  EngineClock clock_;  // engine_'s, under mutex_
  plat::Socket listener_;
  plat::Socket connection_;
  uint16_t port_ = 0;
  uint32_t listenIp_ = plat::INADDR_LOOPBACK_HOST;
  bool wsaStarted_ = false;
  std::atomic<bool> stop_{false};
  std::atomic<bool> silent_{false};
  std::atomic<bool> resetRequested_{false};
  std::atomic<uint32_t> refuseRequestMs_{0};
  std::atomic<int> accepted_{0};
  std::atomic<bool> connected_{false};
  std::thread thread_;
};

// A protocol engine of type Engine on its own TCP link.
template <typename Engine>
class TcpEngineRunner {
 public:
  template <typename... Args>
  explicit TcpEngineRunner(uint16_t port, Args&&... args)
      : engine_(std::forward<Args>(args)...), link_(engine_, port) {}
  template <typename... Args>
  explicit TcpEngineRunner(ListenAt at, Args&&... args)
      : engine_(std::forward<Args>(args)...), link_(engine_, at) {}

  bool ok() const { return link_.ok(); }
  uint16_t port() const { return link_.port(); }
  std::string address() const { return link_.address(); }

  // Runs fn on the engine while the link thread is held off.
  template <typename Fn>
  auto with(Fn&& fn) {
    std::lock_guard<std::mutex> lock(link_.mutex());
    return fn(engine_);
  }

  // Faults. resetConnection drops the current connection with a reset; refuseFor closes the
  // listening socket for ms milliseconds (and drops the connection); silence(true) swallows
  // everything the engine sends until silence(false).
  void resetConnection() { link_.resetConnection(); }
  void refuseFor(uint32_t ms) { link_.refuseFor(ms); }
  void silence(bool on) { link_.silence(on); }

  // Host connections accepted so far; whether one is open now.
  int connectionsAccepted() const { return link_.connectionsAccepted(); }
  bool connected() const { return link_.connected(); }

  void stop() { link_.stop(); }

 private:
  Engine engine_;
  TcpLink link_;  // after the engine: its thread ends before the engine goes
};

}  // namespace kx::sim
