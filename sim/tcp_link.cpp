// The link thread of a simulated device on a loopback TCP port.
#include "sim/tcp_link.h"

#include <chrono>

#include "platform/adapters.h"
#include "platform/socket_abort.h"

namespace kx::sim {
namespace {

constexpr plat::DWORD kPollMs = 2;
using Clock = std::chrono::steady_clock;

// A peer on this computer: a loopback address, or one of its adapters' own addresses (a host
// that binds its socket to an adapter, as the device manager does, still reaches a loopback
// listener from this computer only).
bool PeerOnThisComputer(uint32_t ip) {
  if ((ip >> 24) == 127) return true;
  for (const plat::NetworkAdapter& adapter : plat::ListNetworkAdapters())
    for (const plat::NetworkAdapter::Address& own : adapter.addresses)
      if (own.ip == ip) return true;
  return false;
}

}  // namespace

TcpLink::TcpLink(LinkEngine& engine, uint16_t port) : TcpLink(engine, ListenAt{plat::INADDR_LOOPBACK_HOST, port}) {}

TcpLink::TcpLink(LinkEngine& engine, ListenAt at) : engine_(engine), listenIp_(at.ip) {
  const uint16_t port = at.port;
  wsaStarted_ = plat::WSAStartup(0x0202) == 0;
  if (!wsaStarted_) return;
  port_ = port;
  if (!openListener()) {
    port_ = 0;
    return;
  }
  thread_ = std::thread([this] { run(); });
}

TcpLink::~TcpLink() {
  stop();
  listener_.close();
  connection_.close();
  if (wsaStarted_) plat::WSACleanup();
}

std::string TcpLink::address() const {
  return plat::SocketAddress{listenIp_, port_}.toString();
}

void TcpLink::stop() {
  stop_ = true;
  if (thread_.joinable()) thread_.join();
}

void TcpLink::resetConnection() { resetRequested_ = true; }

void TcpLink::refuseFor(uint32_t ms) { refuseRequestMs_ = ms == 0 ? 1 : ms; }

bool TcpLink::openListener() {
  plat::Socket listener = plat::Socket::Tcp();
  if (!listener) return false;
  listener.setReuseAddress(true);
  if (!listener.bind({listenIp_, port_}) || !listener.listen(4)) return false;
  auto local = listener.localAddress();
  if (!local) return false;
  port_ = local->port;
  listener_ = std::move(listener);
  return true;
}

void TcpLink::dropConnection(bool abortive) {
  if (!connection_) return;
  if (abortive)
    plat::AbortConnection(connection_);
  else
    connection_.close();
  connected_ = false;
  std::lock_guard<std::mutex> lock(mutex_);
  engine_.linkLost();
}

void TcpLink::serveListening() {
  if (!listener_) return;
  plat::SocketAddress from;
  plat::Socket accepted = listener_.accept(kPollMs, &from);
  if (!accepted) return;
  if (!PeerOnThisComputer(from.ip)) return;
  accepted.setNoDelay(true);
  connection_ = std::move(accepted);
  connected_ = true;
  ++accepted_;
}

// One turn of the connected link: host bytes in, answers and due stream bytes out. false when
// the host closed or the link failed.
bool TcpLink::pumpConnection(std::vector<uint8_t>& out) {
  uint8_t buffer[4096];
  int got = connection_.recv(buffer, sizeof buffer, kPollMs);
  if (got == 0) return false;
  if (got < 0 && plat::WSAGetLastError() != plat::WSAETIMEDOUT) return false;
  if (got > 0) {
    std::lock_guard<std::mutex> lock(mutex_);
    clock_.advanceToNow(engine_, out);
    engine_.receive({buffer, static_cast<size_t>(got)}, out);
  }
  return true;
}

void TcpLink::run() {
  RunAsTheInstrumentsHardware();
  std::vector<uint8_t> out;
  while (!stop_) {
    if (uint32_t ms = refuseRequestMs_.exchange(0)) {
      dropConnection(true);
      listener_.close();
      // A port left free could be handed to another process's new listener, which would then
      // take this link's connects: a socket bound to it without listening keeps the port while
      // connects to it are refused.
      plat::Socket holder = plat::Socket::Tcp();
      if (holder) holder.bind({listenIp_, port_});
      const auto until = Clock::now() + std::chrono::milliseconds(ms);
      while (!stop_ && Clock::now() < until) std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
      holder.close();
      openListener();
    }
    if (resetRequested_.exchange(false)) dropConnection(true);

    out.clear();
    if (!connection_) {
      serveListening();
    } else if (!pumpConnection(out)) {
      dropConnection(false);
      out.clear();
    }
    {
      std::lock_guard<std::mutex> lock(mutex_);
      clock_.advanceToNow(engine_, out);
    }
    if (!connection_ || silent_ || out.empty()) continue;
    if (connection_.send(out.data(), static_cast<int>(out.size())) != static_cast<int>(out.size())) {
      dropConnection(false);
    }
  }
}

}  // namespace kx::sim
