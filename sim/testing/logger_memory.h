// For tests: a simulated stand-alone logger with a card, its configuration memory written as a
// host would write it (scan list, divider, burst, memory mode, channel records of the listed
// inputs with slope 0.5 + n and units "mV", the sample interval the host claims), and ways to
// talk to it and let its time pass in-process.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "common/byte_order.h"
#include "sim/unit_instrument.h"

namespace kx::sim {

struct LoggerConfiguration {
  std::vector<uint16_t> list;  // scan-list words; the storage word last when `storage`
  bool storage = false;
  unsigned divider = 0;
  unsigned burst = 0;
  bool stopOnFull = false;
  double claimedInterval = 0.01;  // what the host wrote at 0x001C
};

// A stand-alone logger whose clock reads `clock` (seconds since 1970), with a card of `space` bytes.
inline UnitInstrument StandAloneLogger(int64_t clock, const LoggerConfiguration& c, int64_t space = 1 << 20) {
  UnitConfig config;
  config.standAlone = true;
  UnitInstrument unit(config);
  unit.card().present = true;
  unit.card().freeSpace = space;
  unit.setClock(clock);
  uint8_t* m = unit.memory();
  std::span<uint8_t> memory(m, 0x10000);
  storeLe<double>(memory, 0x001C, c.claimedInterval);
  m[0x006D] = c.storage ? 0x20 : 0;
  const unsigned channels = static_cast<unsigned>(c.list.size()) - (c.storage ? 1 : 0);
  for (unsigned n = 0; n < 16; ++n) {
    const size_t record = 0x006E + 36 * n;
    std::memset(m + record, 0, 36);
    if (n >= channels) continue;
    storeLe<double>(memory, record + 8, 0.5 + n);
    std::memcpy(m + record + 24, "mV  ", 4);
    m[record + 32] = static_cast<uint8_t>((c.list[n] & 0x0F) + 1);
  }
  m[0x0602] = m[0x05F1] = static_cast<uint8_t>(c.list.size());
  storeLe<uint16_t>(memory, 0x0600, static_cast<uint16_t>(c.divider));
  m[0x05F4] = static_cast<uint8_t>(c.burst);
  m[0x0617] = c.stopOnFull ? 0x01 : 0x00;
  for (size_t n = 0; n < c.list.size(); ++n) storeLe<uint16_t>(memory, 0x0640 + 2 * n, c.list[n]);
  return unit;
}

// The logger's answer to `bytes` from the host.
inline std::string Feed(UnitInstrument& unit, const std::string& bytes) {
  std::vector<uint8_t> out;
  unit.receive({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()}, out);
  return std::string(out.begin(), out.end());
}

// Lets `ms` milliseconds of the logger's time pass, in steps of `step`.
inline void Advance(UnitInstrument& unit, uint32_t ms, uint32_t step = 250) {
  std::vector<uint8_t> out;
  for (uint32_t t = 0; t < ms; t += step) unit.advance(std::min(step, ms - t), out);
}

}  // namespace kx::sim
