// Set-up and configuration commands of a Modbus ASCII module chain (device code 'd').
//
// Set-up (at port configuration): a 100-ms break, then per module
//   "0400800012" -> 47 characters: the address it reports (characters 1-2) and its eight
//                   sensor-type nibbles (characters 10, 14, ... 38) into bytes 426 + 8m
//   "0400000002" -> 13 characters: its kind byte (characters 9-10) into byte 682 + m
// and commandByte = 0 when every module answered.
//
// Commands (commandByte values; the selected channel is control-block byte 232, its module is
// channel / 8):
//   24  "24" to the first streaming module: the chain stops streaming
//   25  the frame plan: per module with an enable mask, its channel numbers into the registers
//       from 0x402E on, then 8 (the reference) and 9 (end of list); the first such module gets
//       the rate (0x4040 = moduleConfig[0] - 1), the others follow it (0x4004, 0x4006 = its
//       address, 0x4042 = frame bytes, 0x4044 = 0x13); last, the first module gets its frame
//       bytes and 0x4044 = 0x33 (start)
//   26  the selected channel's sensor type into register 0x80 + 2 x (channel & 7)
//   27, 28  write / read the channel's eight configuration words (registers 0x92 + 16 x (channel
//       & 7) ..) from / into moduleConfig, byte-swapped
//   29, 30  the same for the module's eight words at register 274
// Each write waits for its 17-character echo (1000 ms). A reply that does not come leaves
// commandByte unchanged: the acquisition program sees the command as not done.
#pragma once

#include <array>
#include <cstdint>
#include <functional>

#include "stream/control_state.h"
#include "commserver/modbus/modbus_ascii_link.h"
#include "stream/modbus_ascii_parser.h"

namespace kx::server {

inline constexpr uint8_t kModbusStop = 24;
inline constexpr uint8_t kModbusPlan = 25;
inline constexpr uint8_t kModbusLastCommand = 30;

class ModbusModules {
 public:
  // setBreak sets or clears the break condition of the line.
  ModbusModules(serial::LinkIo& io, std::function<void(bool on)> setBreak);

  // The set-up; true when every module answered (commandByte = 0). A module range the control
  // block cannot hold is refused before anything is sent. The parser learns the range and the
  // kind bytes.
  bool setUp(stream::ControlBlock& control, stream::ModbusAsciiParser& parser);
  // Commands 24 to 30 (others do nothing); true when done (commandByte = 0).
  bool command(uint8_t v, stream::ControlBlock& control, stream::ModbusAsciiParser& parser);

  // The address byte each module reported at set-up.
  uint8_t reportedAddress(uint32_t module) const {
    return module < reported_.size() ? reported_[module] : 0;
  }

 private:
  bool setUpModule(stream::ControlBlock& control, uint32_t module);
  bool plan(stream::ControlBlock& control, stream::ModbusAsciiParser& parser);
  bool planModule(stream::ControlBlock& control, uint32_t module, uint8_t mask, uint32_t* remaining,
                  stream::ModbusAsciiParser& parser, int* first);
  bool stop(const stream::ModbusAsciiParser& parser);
  bool channelCommand(uint8_t v, stream::ControlBlock& control);
  bool writeWords(uint8_t address, uint16_t firstRegister, const stream::ControlBlock& control);
  bool readWords(uint8_t address, uint16_t firstRegister, stream::ControlBlock& control);
  bool write(uint8_t address, uint16_t reg, uint16_t value);
  uint8_t address(uint32_t module) const { return static_cast<uint8_t>(range_.first + module); }

  ModbusAsciiLink link_;
  serial::LinkIo& io_;
  std::function<void(bool)> setBreak_;
  stream::ModbusModuleRange range_{1, 0};
  std::array<uint8_t, stream::kModbusMaxModules> reported_{};
};

}  // namespace kx::server
