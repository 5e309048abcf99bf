// The server's view of an instrument family: flags, code letter, second letter and the
// resolution mask that the stream decoder applies. Derived from the device code letter by the
// server's own family rules (they differ from the driver library's).
#pragma once

#include <cstdint>

namespace kx::stream {

struct FamilyProfile {
  char code = 0;            // device code letter (deviceCode & 0x7F)
  char second = 0;          // letter that selects the command and parser rules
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
  bool keepPortState = false;   // codes '-', '1', '7': the port state is neither read nor changed

  bool streamFamily() const { return code == 4 || code == 5 || code == 'F' || code == 'd'; }
  bool codes45() const { return code == 4 || code == 5; }
  bool t0or91x() const { return t0 || x91; }
  bool textT0or91x() const { return text || t0 || x91; }
  // Bytes of calibration stored with setcalbf at port configuration (0 = none).
  uint32_t calibrationBytes() const;
};

// The profile for a device code byte as the server configures the port for it.
FamilyProfile ProfileForDeviceCode(uint8_t deviceCode);

}  // namespace kx::stream
