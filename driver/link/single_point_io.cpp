// Single-point analog and digital I/O and the counter reset of both builds, each exchange under
// the ring mutex, over this process's link (serial port or socket).
#include <cstdint>
#include <cstdio>
#include <string>

#include "common/driver_errors.h"
#include "driver/core/driver_exports.h"
#include "driver/core/driver_process.h"
#include "driver/core/handshake.h"
#include "driver/link/device_link.h"
#include "driver/link/own_export.h"
#include "driver/link/family_flags.h"

namespace kx::link {
namespace {

using family::Has;

constexpr int32_t kLinkFailure = 0x20000;
constexpr int32_t kNotOpen = 0x130000;

#pragma pack(push, 1)
struct AnalogRequest {
  int16_t channel;
  uint8_t gain;
  uint8_t spare;
  uint16_t rangeCode;
  uint16_t extra;  // the average is taken over extra + 1 readings
};
#pragma pack(pop)
static_assert(sizeof(AnalogRequest) == 8);

std::string hex(uint32_t value, int width) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%0*X", width, value);
  return buffer;
}

uint16_t U16At(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

// Open, not passive, and this process holds the link.
bool ActiveLink(const drv::SharedDriverBlock& b) { return b.deviceOpen && !PassiveOpen(b) && LinkOpen(); }

// The calibration index bound: T0 has 40 offsets and gains, 91x 4 gains (8 extended).
int CalibrationEntries(const drv::SharedDriverBlock& b) {
  if (Has(b, family::kT0)) return 40;
  if (Has(b, family::k91x)) return Has(b, family::kExtendedCalibration) ? 8 : 4;
  return 0;
}

// Calibrated reading: 91x average x gain, T0 (average + offset) x gain, in 15-bit fixed point.
// An index past the family's table uses unit gain and no offset.
int32_t Calibrate(const drv::SharedDriverBlock& b, int16_t average, const AnalogRequest& r) {
  const int entries = CalibrationEntries(b);
  int64_t product;
  if (Has(b, family::k91x)) {
    int index = Has(b, family::kExtendedCalibration) ? (r.channel & 0xFF) : (r.rangeCode & 0xFF);
    uint16_t gain = index < entries ? U16At(b.calibrationBuffer + 4 + 2 * index) : 0x8000;
    product = int64_t{average} * gain;
  } else {
    int s = family::RangeBitInChannel(b) ? ((r.channel >> 2) & 1) : (r.rangeCode & 0xF);
    int index = (r.channel & 3) * 10 + s;
    int16_t offset = index < entries ? static_cast<int16_t>(U16At(b.calibrationBuffer + 4 + 2 * index)) : 0;
    uint16_t gain = index < entries ? U16At(b.calibrationBuffer + 84 + 2 * index) : 0x8000;
    product = (int64_t{average} + offset) * gain;
  }
  if (product >= (int64_t{1} << 30)) return 32767;
  if (product < -(int64_t{1} << 30)) return -32768;
  return static_cast<int32_t>(product >> 15);
}

bool WriteUnderRingMutex(const std::string& bytes) {
  drv::RingMutexLock lock;
  return ThisLink().writeLogged(reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<uint32_t>(bytes.size()));
}

int32_t kx_anin(const AnalogRequest* request) {
  auto& b = drv::Block();
  if (!b.deviceOpen) return kNotOpen;
  if (!request || !family::StopsWithT0(b) || b.scanningState != 0 || PassiveOpen(b)) return 0;
  DeviceLink& link = ThisLink();
  const AnalogRequest r = *request;
  const uint32_t word = ((((uint32_t{r.gain} << 4) | (r.rangeCode & 0xF)) << 8) | (static_cast<uint16_t>(r.channel) & 0xFF)) & 0xFFFF;
  const uint32_t readings = uint32_t{r.extra} + 1;  // 32 bits: 0xFFFF extra readings are 65536
  int64_t sum = 0;
  {
    drv::RingMutexLock lock;
    if (link.sendString("L00" + hex(word, 4)) != kOk) return kLinkFailure;
    for (uint32_t i = 0; i < readings; ++i) {
      if (Has(b, family::k91x) && link.sendString("E0000") != kOk) return kLinkFailure;
      if (link.sendCommand('a', '0', 1) != kOk) return kLinkFailure;
      uint8_t d[4];
      if (link.readHex(d, 4) != kOk) return kLinkFailure;
      sum += static_cast<int16_t>((d[0] << 12) | (d[1] << 8) | (d[2] << 4) | d[3]);
    }
  }
  return Calibrate(b, static_cast<int16_t>(sum / static_cast<int64_t>(readings)), r);
}

int32_t kx_anout(uint32_t value, uint32_t lowercase) {
  auto& b = drv::Block();
  if (!Has(b, family::kT0)) return 0;
  std::string bytes(1, '\0');
  bytes += lowercase ? 'f' : 'F';
  bytes += hex(value & 0xFFFF, 4);
  return WriteUnderRingMutex(bytes) ? KX_NO_ERROR : KX_COMMUNICATION_ERROR;
}

int32_t kx_digin() {
  auto& b = drv::Block();
  if (!family::ListFamily(b) || b.scanningState != 0 || !ActiveLink(b)) return 0;
  DeviceLink& link = ThisLink();
  uint8_t d[2];
  {
    drv::RingMutexLock lock;
    if (link.sendString("DXX") != kOk) return 255;
    if (link.readHex(d, 2) != kOk) d[0] = 0xFF;
  }
  if (d[0] == 0xFF) {
    // The request went through but the reply did not: the device is closed.
    if (auto* close = OwnExport<int32_t()>("kx_close")) close();
    return -1;
  }
  return (d[0] << 4) | d[1];
}

int32_t kx_digout(uint32_t value) {
  auto& b = drv::Block();
  if (!b.deviceOpen) return KX_DEVICE_NOT_OPENED;
  if (!family::ListFamily(b) || !ActiveLink(b)) return KX_DIGITAL_OUTPUT_ERROR;
  uint8_t low = static_cast<uint8_t>(value & 0xFF);
  char letter = 'D';
  if (Has(b, family::kT0)) {
    if (value & 0x8000) {
      b.digitalHighMask = low;
      letter = 'd';
    } else {
      low = static_cast<uint8_t>(low | b.digitalHighMask);
    }
  }
  std::string bytes(1, '\0');
  bytes += letter;
  bytes += hex(low, 2);
  return WriteUnderRingMutex(bytes) ? KX_NO_ERROR : KX_COMMUNICATION_ERROR;
}

// NUL 'R' '1' from the block's reset command.
void resetcount() {
  auto& b = drv::Block();
  drv::RingMutexLock lock;
  ThisLink().writeLogged(b.resetCommand, 3);
}

KX_DRIVER_EXPORT(kx_anin, 4)
KX_DRIVER_EXPORT(kx_anout, 8)
KX_DRIVER_EXPORT(kx_digin, 0)
KX_DRIVER_EXPORT(kx_digout, 4)
KX_DRIVER_EXPORT(resetcount, 0)

}  // namespace
}  // namespace kx::link
