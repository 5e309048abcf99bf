// The simulated Ethernet instrument of the acquisition families on a loopback TCP port
// (sim/tcp_link.h has the link, its faults and its connection counts). A dropped link ends a
// scan in progress, as the instrument's stop would.
#pragma once

#include <cstdint>

#include "sim/instrument.h"
#include "sim/tcp_link.h"

namespace kx::sim {

class TcpInstrument : public TcpEngineRunner<Instrument> {
 public:
  explicit TcpInstrument(const FamilyProfile& profile, uint16_t port = 0) : TcpEngineRunner(port, profile) {}
};

}  // namespace kx::sim
