// The simulated segment that answers locate datagrams.
#include "sim/locate_segment.h"

#include <algorithm>

namespace kx::sim {

// A thread receives datagrams on a loopback UDP socket until the destructor raises stop_. Locate
// requests are answered from a snapshot of the modules, while set-up datagrams change their
// addresses under mutex_, so later answers leave from the new address. port_ is set only once the
// bind has succeeded and just before the thread starts, so a port of 0 means no thread is running.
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
  // The thread uses socket_, so it must have ended before the socket is closed.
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
    } else if (n == 20 && buffer[3] == 0xFC && std::equal(buffer + 4, buffer + 12, "IP-SETUP")) {
      setUp(buffer);
      ++setups_;
    }
  }
}

uint32_t LocateSegment::moduleAddress(size_t i) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return i < modules_.size() ? modules_[i].ip : 0;
}

void LocateSegment::setUp(const uint8_t* datagram) {
  const uint32_t address = static_cast<uint32_t>(datagram[16]) << 24 | static_cast<uint32_t>(datagram[17]) << 16 |
                           static_cast<uint32_t>(datagram[18]) << 8 | datagram[19];
  std::lock_guard<std::mutex> lock(mutex_);
  for (LocateModule& m : modules_) {
    if (m.mac[4] != datagram[14] || m.mac[5] != datagram[15]) continue;
    if (address != 0) m.ip = address;
    else if (m.dhcpAddress != 0) m.ip = m.dhcpAddress;
  }
}

void LocateSegment::answer(const plat::SocketAddress& to) {
  std::vector<LocateModule> modules;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // A copy lets the sends below run without holding mutex_.
    modules = modules_;
  }
  for (const LocateModule& m : modules) {
    // At least 30 bytes are allocated so that the MAC fits at 24 to 29; the resize then cuts, so a
    // replyLength of 26 keeps just its first two bytes.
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
