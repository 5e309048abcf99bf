// The TCP build's hooks of the shared device code: this process's exchanges over its socket,
// its stop and start sequences, the socket's hand-over to the scan helper, and the rate state of
// the Ethernet families.
//
// Rates: the 91x family runs at most 4800 scans per second over TCP. The T0 family's maximum
// follows the instrument's serial speed; the TCP open sends no speed command, so the instrument
// keeps its power-on speed of 38400 baud (1200 scans per second).
#include "driver/core/driver_process.h"
#include "driver/link/device_link.h"
#include "driver/tcp/socket_handover.h"
#include "driver/tcp/tcp_link.h"
#include "driver/tcp/tcp_sequences.h"

namespace kx::link {
namespace {

constexpr double kPowerOnBaud = 38400.0;

class SocketLink final : public DeviceLink {
 public:
  int sendString(std::string_view text) override { return tcp::SendAndVerify(drv::Block(), text); }
  int sendCommand(uint8_t letter, uint8_t argument, int mode) override {
    return tcp::cmd469(drv::Block(), letter, argument, static_cast<uint32_t>(mode));
  }
  int readHex(uint8_t* digits, uint32_t n) override { return tcp::ReadDeviceHex(drv::Block(), digits, n); }
  int readBytes(uint8_t* bytes, uint32_t n) override {
    return tcp::ReadDeviceBytes(drv::Block(), bytes, n, kReadTries);
  }
  bool writeLogged(const uint8_t* bytes, uint32_t n) override {
    return tcp::SendWithReconnect(drv::Block(), bytes, n) == static_cast<int>(n);
  }
};

}  // namespace

DeviceLink& ThisLink() {
  static SocketLink link;
  return link;
}

int StopScanOnLink(drv::SharedDriverBlock& b) { return tcp::StopSequence(b); }

int StartScanOnLink(drv::SharedDriverBlock& b, uint8_t startChar) { return tcp::sukx469(b, startChar); }

void HandLinkToScanHelper(drv::SharedDriverBlock& b) { tcp::HandToScanHelper(b); }

bool LinkOpen() { return static_cast<bool>(tcp::Tcp().socket); }

bool PassiveOpen(const drv::SharedDriverBlock&) { return false; }

RateState LoadRateState(const drv::SharedDriverBlock& b) {
  RateState s;
  LoadBlockRates(b, s);
  s.tcpBuild = true;
  s.family = RateFamilyOf(b);
  s.baudReal = kPowerOnBaud;
  s.portSpeed = static_cast<uint32_t>(kPowerOnBaud);
  RateLimits limits = rateLimitsFor(s.family, b.secondLetter, s.baudReal, true);
  s.clockBase = limits.clockBase;
  s.maxRate = limits.maxRate;
  return s;
}

void StoreRateState(drv::SharedDriverBlock& b, const RateState& s) { StoreBlockRates(b, s); }

}  // namespace kx::link
