// The family flags of an open instance (serial or TCP), read from and written to the shared
// block, and where the identification digits and bytes are kept in it.
//
// commandScratch (36 bytes): 0-2 the stop bytes NUL 'T' '0'; 3-12 the ten identification
// digits as nibble values; 13-17 the five identification bytes (digit pairs, byte 1 first).
#pragma once

#include <cstdint>

#include "common/device_codes.h"
#include "driver/core/build_variant.h"

namespace kx::family {

enum FamilyFlag : int { kBase = 0, kT0Sub = 1, kText = 2, kT0 = 3, k91x = 4, kExtendedCalibration = 5, kGainGroups = 6, kCode3 = 7 };

inline bool Has(const drv::SharedDriverBlock& b, FamilyFlag f) { return b.deviceFamily[f] != 0; }
inline void Set(drv::SharedDriverBlock& b, FamilyFlag f, bool on) { b.deviceFamily[f] = on ? 1 : 0; }

// T0 or 91x: stop with 'T' '0', start with the DSR poll.
inline bool StopsWithT0(const drv::SharedDriverBlock& b) { return Has(b, kT0) || Has(b, k91x); }
// Families with a programmable scan clock and a downloaded scan list.
inline bool ListFamily(const drv::SharedDriverBlock& b) { return StopsWithT0(b) || Has(b, kText); }
// The port rules of the flagged families (second letter 'Z').
inline bool GroupedPortRules(const drv::SharedDriverBlock& b) { return hasGroupedPortRules(b.secondLetter); }
// The speed the family's port runs at whatever the baud asked, or 0.
inline uint32_t FixedPortSpeed(const drv::SharedDriverBlock& b) { return fixedPortSpeedOf(b.secondLetter); }
// Code '0' (T0 with the sub-flag): a reading's range bit is the channel's bit 2.
inline bool RangeBitInChannel(const drv::SharedDriverBlock& b) {
  return (familiesOf(b.codeLetter) & DeviceFamily::t0Sub) != 0;
}

inline constexpr int kIdDigitsAt = 3;
inline constexpr int kIdBytesAt = 13;
inline uint8_t* IdentificationDigits(drv::SharedDriverBlock& b) { return b.commandScratch + kIdDigitsAt; }
inline uint8_t* IdentificationBytes(drv::SharedDriverBlock& b) { return b.commandScratch + kIdBytesAt; }
inline const uint8_t* IdentificationBytes(const drv::SharedDriverBlock& b) { return b.commandScratch + kIdBytesAt; }

// Sets the family flags and the port-rule letter of a code letter (every flagged family gets
// 'Z'); unknown codes get no flags and keep their own letter.
void SetFamilyFromCode(drv::SharedDriverBlock& b, uint8_t code);

}  // namespace kx::family
