// kx_info, kx_info32 and kx_strerr of the serial build.
#include <cstdio>
#include <cstring>

#include "common/device_codes.h"
#include "common/driver_errors.h"
#include "common/info_record.h"
#include "driver/core/driver_exports.h"
#include "driver/core/driver_process.h"
#include "driver/serial/own_export.h"
#include "driver/serial/serial_family.h"

namespace kx::drv {
namespace {

using serial::Has;

// The two layouts share the template and differ in how the revision is read. The text and T0
// families hold one number in two bytes: 7 and 11 give 16 * 7 + 11 = 123, shown as '1' at 13 and
// "23" at 15. The other families take one digit each from bytes 1 to 3. Position 14 keeps the
// template's character either way.
void DspVersion(const SharedDriverBlock& b, char* text) {
  std::memcpy(text, kDspVersionTemplate, 20);
  const auto* rev = reinterpret_cast<const uint8_t*>(b.firmwareVersion);
  if (Has(b, serial::kText) || Has(b, serial::kT0)) {
    unsigned value = 16u * rev[0] + rev[1];
    text[13] = static_cast<char>('0' + value / 100 % 10);
    char tail[4];
    std::snprintf(tail, sizeof tail, "%02u", value % 100);
    std::memcpy(text + 15, tail, 3);  // the text ends after the two digits
  } else {
    text[13] = static_cast<char>('0' + rev[1] % 10);
    text[15] = static_cast<char>('0' + rev[2] % 10);
    text[16] = static_cast<char>('0' + rev[3] % 10);
  }
}

// The zero fill supplies the terminator: five prefix characters and four board characters leave
// byte 9 as NUL. An unknown code letter leaves just the prefix.
void BoardText(const SharedDriverBlock& b, char* text) {
  std::memset(text, 0, 10);
  std::memcpy(text, kBoardTextPrefix, 5);
  const DeviceCodeInfo* info = findDeviceCode(b.codeLetter);
  if (!info) return;
  if (info->boardIdShown)
    std::memcpy(text + 5, b.boardId, 4);
  else if (info->boardDigits.size() == 4)
    std::memcpy(text + 5, info->boardDigits.data(), 4);
}

// A null record returns 0, the same value as success, so the result does not tell a caller whether
// anything was filled in.
int32_t kx_info(KxInfoRecord* r) {
  if (!r) return 0;
  const auto& b = Block();
  const bool passive = b.portNumber < 0;
  // A passive open stores its port negated, so -3 is reported as port 3 here.
  r->comPort = passive ? static_cast<int16_t>((-b.portNumber) & 0xFF) : b.portNumber;
  r->capabilityLow = b.boardCapabilities & 0xFF;
  r->capabilityHigh = b.boardCapabilities >> 8;
  // The view's address in this process (low 32 bits); 0 without an own input buffer.
  r->inputBufferAddress = passive || !Process().inputBuffer
                              ? 0
                              : static_cast<uint32_t>(reinterpret_cast<uintptr_t>(Process().inputBuffer.data()));
  auto* size = serial::OwnExport<uint32_t()>("kx_buffer_size");
  r->bufferSize = static_cast<uint16_t>(size ? size() : 0);
  std::memcpy(r->tsrVersion, kTsrVersionTemplate, 20);
  DspVersion(b, r->dspVersion);
  std::memcpy(r->sdkVersion, kSdkVersionTemplate, 20);
  r->sdkVersion[13] = static_cast<char>('0' + (b.sdkVersion >> 8 & 0xF));
  r->sdkVersion[15] = static_cast<char>('0' + (b.sdkVersion >> 4 & 0xF));
  r->sdkVersion[16] = static_cast<char>('0' + (b.sdkVersion & 0xF));
  const uint8_t* id = serial::IdentificationBytes(b);
  // A passive instance leaves identification and calibrationOrId as the caller had them. Otherwise
  // the four bytes are stored in reverse order, and this must come before the copy below that
  // reads them back from the record.
  if (!passive) {
    for (int i = 0; i < 4; ++i) r->identification[i] = id[3 - i];
    if (serial::ListFamily(b))
      std::memcpy(&r->calibrationOrId, b.calibrationBuffer, 4);
    else
      std::memcpy(&r->calibrationOrId, r->identification, 4);
  }
  BoardText(b, r->boardText);
  if (Has(b, serial::kGainGroups))
    r->gainGroupFlag = 1;
  else if (passive)
    r->gainGroupFlag = 0;
  else if (Has(b, serial::k91x))
    r->gainGroupFlag = (id[4] & 1) ? 0 : 1;
  else
    r->gainGroupFlag = 0;
  r->calibrationModeByte = b.calibrationModeByte;
  return 0;
}

// For callers with 32-bit-aligned fields: the record grows to 112 bytes.
int32_t kx_info32(uint8_t* record) {
  int32_t result = kx_info(reinterpret_cast<KxInfoRecord*>(record));
  if (!record) return result;
  // The tail moves up two bytes first, because the widened value at 24 will take bytes 24 to 27.
  // Source and destination overlap, hence memmove.
  std::memmove(record + 28, record + 26, 84);
  uint16_t at24, at16;
  std::memcpy(&at24, record + 24, 2);
  std::memcpy(&at16, record + 16, 2);
  uint32_t wide24 = at24, wide16 = at16;
  std::memcpy(record + 24, &wide24, 4);
  std::memcpy(record + 16, &wide16, 4);
  return result;
}

// The buffer must have room for kDriverErrorSlotBytes, the limit passed on with it.
uint32_t kx_strerr(uint32_t code, char* buffer) {
  if (!buffer) return 0;
  return static_cast<uint32_t>(copyDriverErrorText(code, buffer, kDriverErrorSlotBytes));
}

KX_DRIVER_EXPORT(kx_info, 4)
KX_DRIVER_EXPORT(kx_info32, 4)
KX_DRIVER_EXPORT(kx_strerr, 8)

}  // namespace
}  // namespace kx::drv
