// The instrument commands the main form and its device functions send, with the reply mode
// each is sent in (other dialogs add their own). hex4 is four upper-case hexadecimal digits,
// hex2 two, hex8 eight.
//
//   command          mode          reply
//   "A0"             1500          a text holding "VORNA" (an Ethernet responder's identity)
//   "A1"             -4            the model code as four decimal digits ("0913", "4180")
//   "A2"             -4 or -2      the firmware revision digits (four, or two on four-digit models)
//   "A5"             -1            "0" not recording, "1" recording, "X" error
//   "A7"             -16           the 16-character description (firmware 2.045 and later)
//   "N0"             -10           the serial number (8 characters), then the high-rate digit
//   "V0"             0             one line (sent before an Ethernet device's queries)
//   "E" + hex4       0             sets the device-memory address
//   "W00" + hex2     0             writes one byte there and advances the address
//   "Y" + hex4       0 or -3n      n words as three hexadecimal digits each
//   "y" + hex4       -n            n raw bytes
//   "GG"             0             commits written memory
//   "Z0", "Z5"       0             memory-card status and presence
//   "s3", "s0"       0             start and stop recording to the memory card
//   "FX"             -1            formats the memory card: "V" or "X"
//   "e" + hex8       0             selects a memory-card block
//   "m0"             -513          the selected block: one leading byte and 512 data bytes
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace kx::dm {

// Device-memory addresses the main form uses.
inline constexpr uint16_t kDescriptionAddress = 0x06B0;  // 16 bytes
inline constexpr uint16_t kFlagsAddress = 0x06C1;        // one word, bit 0 stand-alone

inline std::string Hex(uint32_t value, int digits) {
  char text[16];
  std::snprintf(text, sizeof text, "%0*X", digits, value);
  return text;
}

inline std::string SetAddressCommand(uint16_t address) { return "E" + Hex(address, 4); }
inline std::string WriteByteCommand(uint8_t value) { return "W00" + Hex(value, 2); }
inline std::string ReadWordsCommand(uint16_t count) { return "Y" + Hex(count, 4); }
inline std::string ReadBytesCommand(uint16_t count) { return "y" + Hex(count, 4); }
inline std::string CardBlockCommand(uint32_t byteAddress) { return "e" + Hex(byteAddress, 8); }

}  // namespace kx::dm
