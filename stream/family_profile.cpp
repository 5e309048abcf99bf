// Family rules of the serial acquisition server: one table keyed by the code letter.
#include "stream/family_profile.h"

#include <array>

namespace kx::stream {
namespace {

// Turns a device code byte into the set of family rules the stream code works by. The profile
// starts from its defaults, the code without bit 7 is looked up in one constant table, and a
// matching row overwrites layout, mask, calibration size and flags. A code without a row keeps the
// defaults, so the lookup has no failure result.
enum Flag : uint16_t {
  kBase = 1 << 0,
  kText = 1 << 1,
  kT0 = 1 << 2,
  kT0Sub = 1 << 3,
  k91x = 1 << 4,
  kExtendedCal = 1 << 5,
  kGainGroups = 1 << 6,
  kCode3 = 1 << 7,
  kPortRules = 1 << 8,      // the server's own port rules; the second letter becomes 'Z'
  kKeepPortState = 1 << 9,
  kStartClearsFlags = 1 << 10,
  kFineOnIdDigit = 1 << 11,
};

struct FamilyRow {
  char code;
  StreamLayout layout;
  uint8_t mask;
  uint16_t flags;
  uint8_t calibrationBytes;
};

using L = StreamLayout;
// Codes 4 and 5 are byte values, not the digits '4' and '5'. The array size must equal the number
// of rows: a spare element would be zeroed and match device code 0 with mask 0.
constexpr std::array<FamilyRow, 16> kFamilies{{
    {'Z', L::Binary, 0xF8, kPortRules, 0},
    {'2', L::Binary, 0xF8, kPortRules | kGainGroups, 0},
    {'3', L::Binary, 0xF8, kPortRules | kCode3, 0},
    {'6', L::Binary, 0xF8, kPortRules | kBase, 0},
    {'^', L::Binary, 0xF0, kPortRules | kBase, 0},
    {'-', L::Binary, 0xF0, kPortRules | kBase | kKeepPortState, 0},
    {'7', L::Binary, 0xFE,
     kPortRules | kBase | kText | kKeepPortState | kStartClearsFlags | kFineOnIdDigit, 0},
    {'1', L::Binary, 0xF8, kPortRules | kBase | kText | kKeepPortState, 0},
    {'0', L::Binary, 0xF8, kPortRules | kBase | kT0 | kT0Sub, 164},
    {':', L::Binary, 0xF8, kPortRules | kBase | kT0, 164},
    {'G', L::Binary, 0xFE, kPortRules | kBase | k91x, 12},
    {'I', L::Binary, 0xFE, kPortRules | kBase | k91x | kExtendedCal, 20},
    {4, L::Code4, 0x80, 0, 0},
    {5, L::Code5, 0x80, 0, 0},
    {'F', L::FFamily, 0x80, 0, 0},
    {'d', L::ModbusAscii, 0x80, 0, 0},
}};

}  // namespace

FamilyProfile ProfileForDeviceCode(uint8_t deviceCode) {
  FamilyProfile p;
  // 0xB2 and 0x32 both select row '2'.
  p.code = static_cast<char>(deviceCode & 0x7F);
  p.second = p.code;
  for (const FamilyRow& r : kFamilies) {
    if (r.code != p.code) continue;
    p.layout = r.layout;
    p.mask = r.mask;
    // Each target is a bool, so a nonzero bit becomes true; a uint8_t target would lose the flags
    // above bit 7.
    p.base = r.flags & kBase;
    p.text = r.flags & kText;
    p.t0 = r.flags & kT0;
    p.t0Sub = r.flags & kT0Sub;
    p.x91 = r.flags & k91x;
    p.extendedCal = r.flags & kExtendedCal;
    p.gainGroups = r.flags & kGainGroups;
    p.code3 = r.flags & kCode3;
    p.hasFamilyRules = r.flags & kPortRules;
    p.keepPortState = r.flags & kKeepPortState;
    p.startClearsFlags = r.flags & kStartClearsFlags;
    p.fineOnIdDigit = r.flags & kFineOnIdDigit;
    p.calibrationCopyBytes = r.calibrationBytes;
    if (p.hasFamilyRules) p.second = static_cast<char>(kGroupedPortRules);
    break;
  }
  return p;
}

}  // namespace kx::stream
