// The server's view of an instrument family: stream layout, flags, code letter, second letter
// and the resolution mask that the stream decoder applies. Derived from the device code letter
// by one table of the server's own family rules (they differ from the driver library's); code
// that depends on the family asks the profile, never the letter.
#pragma once

#include <cstdint>

#include "common/device_codes.h"

namespace kx::stream {

// How an instrument's byte stream is cut into frames.
enum class StreamLayout : uint8_t {
  Binary,       // every code without a row of its own: A/B byte words
  Code4,        // codes 4 and 5: a scan starts with bit 7 set, the frame length is learned
  Code5,
  FFamily,      // code 'F'
  ModbusAscii,  // code 'd'
};

struct FamilyProfile {
  char code = 0;            // device code letter (deviceCode & 0x7F)
  char second = 0;          // letter that selects the command and parser rules
  StreamLayout layout = StreamLayout::Binary;
  uint8_t mask = 0x80;      // resolution mask of the data bits in the A byte
  bool base = false;
  bool text = false;
  bool t0 = false;
  bool t0Sub = false;       // code '0': T0 with the sub-flag
  bool x91 = false;         // 91x family
  bool extendedCal = false;
  bool gainGroups = false;
  bool code3 = false;
  bool hasFamilyRules = false;  // one of the letters with the server's own port rules
  // Codes '-', '1', '7': the port state is neither read nor changed, the port gets no start
  // pulse, and the first A byte's digital bits are its bits 2..1 inverted.
  bool keepPortState = false;
  bool startClearsFlags = false;  // code '7': a frame's start clears the pending sample flags
  bool fineOnIdDigit = false;     // code '7': identification digit 1 or 3 selects mask 0xFE
  uint8_t calibrationCopyBytes = 0;  // bytes of calibration stored with setcalbf (0 = none)

  // The families that stream on their own (no scan list is downloaded).
  bool streamFamily() const { return layout != StreamLayout::Binary; }
  bool codes45() const { return layout == StreamLayout::Code4 || layout == StreamLayout::Code5; }
  bool fFamily() const { return layout == StreamLayout::FFamily; }
  bool modbus() const { return layout == StreamLayout::ModbusAscii; }
  bool t0or91x() const { return t0 || x91; }
  bool textT0or91x() const { return text || t0 || x91; }
  uint32_t calibrationBytes() const { return calibrationCopyBytes; }
  // The port rules of the flagged families (second letter 'Z').
  bool groupedPortRules() const { return hasGroupedPortRules(static_cast<uint8_t>(second)); }
};

// The profile for a device code byte as the server configures the port for it.
FamilyProfile ProfileForDeviceCode(uint8_t deviceCode);

}  // namespace kx::stream
