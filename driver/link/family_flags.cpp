// Family flags from the device code table (both builds).
#include "driver/link/family_flags.h"

#include "common/device_codes.h"

namespace kx::family {

// Turns a device code into the block's family state. Every mapped flag is written, the unset ones
// as 0, so none survives from a device opened earlier.
void SetFamilyFromCode(drv::SharedDriverBlock& b, uint8_t code) {
  const DeviceCodeInfo* info = findDeviceCode(code);
  const uint8_t bits = info ? info->families : 0;
  static const struct {
    FamilyFlag flag;
    uint8_t bit;
  } kMap[] = {{kBase, DeviceFamily::base},       {kT0Sub, DeviceFamily::t0Sub},
              {kText, DeviceFamily::text},       {kT0, DeviceFamily::t0},
              {k91x, DeviceFamily::series91x},   {kExtendedCalibration, DeviceFamily::extendedCalibration},
              {kGainGroups, DeviceFamily::gainGroups}, {kCode3, DeviceFamily::code3}};
  for (const auto& m : kMap) Set(b, m.flag, (bits & m.bit) != 0);
  // Kept even when the table lacks the code, because RangeBitInChannel looks the families up again
  // from this letter.
  b.codeLetter = code;
  b.secondLetter = (bits & DeviceFamily::flaggedMask) ? 'Z' : (info ? info->secondLetter : code);
}

}  // namespace kx::family
