// Where the Modbus module family keeps its per-module bytes in the control block: the enable
// mask of module m at byte 150 + m, its sensor-type nibbles at 426 + 8m (one byte per channel)
// and its kind byte at 682 + m. Module indexes are below kModbusMaxModules (32), which keeps
// every one of these inside its area.
#pragma once

#include <cstddef>
#include <cstdint>

#include "stream/control_state.h"
#include "stream/modbus_ascii_parser.h"

namespace kx::stream {

inline constexpr std::size_t kModbusEnableMaskOffset = 150;
inline constexpr std::size_t kModbusTypeOffset = 426;
inline constexpr std::size_t kModbusKindOffset = 682;
static_assert(kModbusEnableMaskOffset + kModbusMaxModules <= offsetof(ControlBlock, deviceInfo));
static_assert(kModbusKindOffset + kModbusMaxModules <=
              offsetof(ControlBlock, moduleNibbles) + sizeof(ControlBlock::moduleNibbles));

inline uint8_t* ModbusBytes(ControlBlock& c, std::size_t offset) {
  return reinterpret_cast<uint8_t*>(&c) + offset;
}
inline const uint8_t* ModbusBytes(const ControlBlock& c, std::size_t offset) {
  return reinterpret_cast<const uint8_t*>(&c) + offset;
}

inline uint8_t ModbusEnableMask(const ControlBlock& c, uint32_t module) {
  return module < kModbusMaxModules ? ModbusBytes(c, kModbusEnableMaskOffset)[module] : 0;
}
inline uint8_t ModbusChannelType(const ControlBlock& c, uint32_t module, uint32_t channel) {
  if (module >= kModbusMaxModules || channel >= 8) return 0;
  return ModbusBytes(c, kModbusTypeOffset)[8 * module + channel];
}
inline uint8_t* ModbusTypeBytes(ControlBlock& c, uint32_t module) {
  return ModbusBytes(c, kModbusTypeOffset) + 8 * (module % kModbusMaxModules);
}
inline uint8_t* ModbusKindBytes(ControlBlock& c) { return ModbusBytes(c, kModbusKindOffset); }
inline const uint8_t* ModbusKindBytes(const ControlBlock& c) {
  return ModbusBytes(c, kModbusKindOffset);
}

}  // namespace kx::stream
