// A simulated network segment for the locate datagram of the instruments' Ethernet modules: it
// listens on a loopback UDP port (the test's stand-in for the limited broadcast) and answers
// every locate request 00 00 00 F6 from each of its modules, each from the module's own loopback
// address. A reply is `replyLength` bytes with the module's MAC address in bytes 24 to 29 (cut
// where the reply is shorter); `repeat` sends the reply twice.
//
// The modules also take the IP-SETUP datagram (20 bytes: 00 00 00 FC, "IP-SETUP", 00 00, the
// fifth and sixth MAC bytes, the new address first octet first) as the real ones do: every module
// whose MAC ends in those two bytes moves to the new address, or, for 0.0.0.0, to its
// `dhcpAddress` (staying where it is when that is 0), and answers locate requests from there.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/socket.h"

namespace kx::sim {

struct LocateModule {
  uint32_t ip;                      // host order, a loopback address
  std::array<uint8_t, 6> mac;
  size_t replyLength = 30;
  bool repeat = false;
  uint32_t dhcpAddress = 0;         // where DHCP puts it
};

class LocateSegment {
 public:
  explicit LocateSegment(std::vector<LocateModule> modules);
  ~LocateSegment();
  LocateSegment(const LocateSegment&) = delete;
  LocateSegment& operator=(const LocateSegment&) = delete;

  bool ok() const { return port_ != 0; }
  uint16_t port() const { return port_; }
  int requests() const { return requests_; }  // locate requests answered so far
  int setups() const { return setups_; }      // IP-SETUP datagrams taken
  uint32_t moduleAddress(size_t i) const;

 private:
  void run();
  void answer(const plat::SocketAddress& to);
  void setUp(const uint8_t* datagram);

  std::vector<LocateModule> modules_;
  plat::Socket socket_;
  uint16_t port_ = 0;
  bool wsaStarted_ = false;
  std::atomic<bool> stop_{false};
  std::atomic<int> requests_{0};
  std::atomic<int> setups_{0};
  mutable std::mutex mutex_;  // guards the modules' addresses
  std::thread thread_;
};

}  // namespace kx::sim
