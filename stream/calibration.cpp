// Calibration lookup by scan-list word and fixed-point application.
#include "stream/calibration.h"

#include <algorithm>
#include <cstring>

namespace kx::stream {
namespace {

constexpr uint32_t kT0Entries = 40;
constexpr uint32_t kX91Entries = (kCalibrationCopyBytes - 4) / 2;

uint16_t ReadU16(const std::array<uint8_t, kCalibrationCopyBytes>& b, uint32_t offset) {
  uint16_t v;
  std::memcpy(&v, b.data() + offset, 2);
  return v;
}

}  // namespace

std::optional<Calibration> CalibrationCopy::forChannel(const FamilyProfile& family,
                                                       uint16_t w) const {
  if (family.x91) {
    uint32_t index = family.extendedCal ? (w & 7u) : ((w >> 8) & 3u);
    if (index >= kX91Entries) return std::nullopt;
    return Calibration{0, ReadU16(bytes, 4 + 2 * index)};
  }
  if (family.t0) {
    uint32_t sub = family.t0Sub ? ((w >> 2) & 1u) : ((w >> 8) & 0xFu);
    uint32_t index = (w & 3u) * 10 + sub;
    // Bits 8-11 reach index 45 while the copy holds 40 entries: such a word is left raw.
    if (index >= kT0Entries) return std::nullopt;
    int16_t offset = static_cast<int16_t>(ReadU16(bytes, 4 + 2 * index));
    return Calibration{offset, ReadU16(bytes, 84 + 2 * index)};
  }
  return std::nullopt;
}

}  // namespace kx::stream
