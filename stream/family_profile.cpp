// Family rules of the serial acquisition server, as a table keyed by the second letter.
#include "stream/family_profile.h"

#include <array>

namespace kx::stream {
namespace {

struct FamilyRule {
  char letter;
  uint8_t mask;
  bool base, text, t0, t0Sub, x91, extendedCal, gainGroups, code3;
};

constexpr std::array<FamilyRule, 11> kRules{{
    {'Z', 0xF8, false, false, false, false, false, false, false, false},
    {'2', 0xF8, false, false, false, false, false, false, true, false},
    {'3', 0xF8, false, false, false, false, false, false, false, true},
    {'6', 0xF8, true, false, false, false, false, false, false, false},
    {'^', 0xF0, true, false, false, false, false, false, false, false},
    {'7', 0xFE, true, true, false, false, false, false, false, false},
    {'1', 0xF8, true, true, false, false, false, false, false, false},
    {'0', 0xF8, true, false, true, true, false, false, false, false},
    {':', 0xF8, true, false, true, false, false, false, false, false},
    {'G', 0xFE, true, false, false, false, true, false, false, false},
    {'I', 0xFE, true, false, false, false, true, true, false, false},
}};

}  // namespace

uint32_t FamilyProfile::calibrationBytes() const {
  if (code == '0' || code == ':') return 164;
  if (code == 'G' || code == 'I') return extendedCal ? 20 : 12;
  return 0;
}

FamilyProfile ProfileForDeviceCode(uint8_t deviceCode) {
  FamilyProfile p;
  p.code = static_cast<char>(deviceCode & 0x7F);
  p.second = p.code == '-' ? '^' : p.code;
  for (const FamilyRule& r : kRules) {
    if (r.letter != p.second) continue;
    p.mask = r.mask;
    p.base = r.base;
    p.text = r.text;
    p.t0 = r.t0;
    p.t0Sub = r.t0Sub;
    p.x91 = r.x91;
    p.extendedCal = r.extendedCal;
    p.gainGroups = r.gainGroups;
    p.code3 = r.code3;
    p.hasFamilyRules = true;
    p.keepPortState = p.code == '-' || p.code == '1' || p.code == '7';
    p.second = 'Z';
    break;
  }
  return p;
}

}  // namespace kx::stream
