// The serial build's hooks of the shared device code: this process's command exchange over its
// COM port, its stop and start sequences, the passive open, and the rate state of the family
// fixed by this process's open.
#include <cstring>

#include "driver/core/driver_process.h"
#include "driver/link/device_link.h"
#include "driver/serial/device_sequences.h"
#include "driver/serial/serial_process.h"

namespace kx::link {

DeviceLink& ThisLink() { return serial::Serial().exchange; }

bool LinkOpen() { return serial::Serial().port.isOpen(); }

int StopScanOnLink(drv::SharedDriverBlock& b) { return serial::StopScanSequence(serial::Serial().exchange, b); }

int StartScanOnLink(drv::SharedDriverBlock& b, uint8_t startChar) {
  return serial::StartScanSequence(serial::Serial().exchange, b, startChar);
}

void HandLinkToScanHelper(drv::SharedDriverBlock&) {}

bool PassiveOpen(const drv::SharedDriverBlock& b) { return b.portNumber < 0; }

// The speed the port runs at after the open's set-up and speed changes; the requested baud
// while no port state was set (a passive open).
uint32_t PortSpeed(const drv::SharedDriverBlock& b) {
  plat::DCB dcb;
  std::memcpy(&dcb, b.dcb, sizeof dcb);
  return b.portStateOk && dcb.BaudRate ? dcb.BaudRate : static_cast<uint32_t>(b.baudRate);
}

RateState LoadRateState(const drv::SharedDriverBlock& b) {
  const serial::SerialProcess& p = serial::Serial();
  RateState s;
  LoadBlockRates(b, s);
  s.tcpBuild = false;
  if (p.maxRate > 0) {
    s.family = p.family;
    s.clockBase = p.clockBase;
    s.maxRate = p.maxRate;
    s.baudReal = p.baudReal;
  } else {
    // A process that did not open the device works from the block's family and speed.
    s.family = RateFamilyOf(b);
    s.baudReal = b.baudRate;
    RateLimits limits = rateLimitsFor(s.family, b.secondLetter, s.baudReal, false);
    s.clockBase = limits.clockBase;
    s.maxRate = limits.maxRate;
  }
  s.portSpeed = PortSpeed(b);
  return s;
}

void StoreRateState(drv::SharedDriverBlock& b, const RateState& s) {
  if (serial::Serial().maxRate > 0) serial::Serial().maxRate = s.maxRate;
  StoreBlockRates(b, s);
}

}  // namespace kx::link
