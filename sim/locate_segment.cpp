// The simulated segment that answers locate datagrams.
#include "sim/locate_segment.h"

#include <algorithm>

namespace kx::sim {

LocateSegment::LocateSegment(std::vector<LocateModule> modules) : modules_(std::move(modules)) {
  wsaStarted_ = plat::WSAStartup(0x0202) == 0;
  if (!wsaStarted_) return;
  socket_ = plat::Socket::Udp();
  if (!socket_ || !socket_.bind({plat::INADDR_LOOPBACK_HOST, 0})) return;
  const auto local = socket_.localAddress();
  if (!local) return;
  port_ = local->port;
  thread_ = std::thread([this] { run(); });
}

LocateSegment::~LocateSegment() {
  stop_ = true;
  if (thread_.joinable()) thread_.join();
  socket_.close();
  if (wsaStarted_) plat::WSACleanup();
}

void LocateSegment::run() {
  uint8_t buffer[64];
  while (!stop_) {
    plat::SocketAddress from;
    const int n = socket_.recvFrom(buffer, sizeof buffer, &from, 20);
    if (n == 4 && buffer[0] == 0 && buffer[1] == 0 && buffer[2] == 0 && buffer[3] == 0xF6) {
      answer(from);
      ++requests_;
    }
  }
}

void LocateSegment::answer(const plat::SocketAddress& to) {
  for (const LocateModule& m : modules_) {
    std::vector<uint8_t> reply(std::max<size_t>(m.replyLength, 30), 0);
    reply[3] = 0xF7;
    std::copy(m.mac.begin(), m.mac.end(), reply.begin() + 24);
    reply.resize(m.replyLength);
    plat::Socket module = plat::Socket::Udp();
    if (!module || !module.bind({m.ip, 0})) continue;
    for (int i = 0; i < (m.repeat ? 2 : 1); ++i) module.sendTo(reply.data(), static_cast<int>(reply.size()), to);
  }
}

}  // namespace kx::sim
