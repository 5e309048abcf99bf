// kx_info, kx_info32 and kx_strerr of both builds; the build's own fields come from the hooks of
// info_layout.h.
#include <cstdio>
#include <cstring>

#include "common/device_codes.h"
#include "common/driver_errors.h"
#include "common/sample_buffer_size.h"
#include "driver/core/driver_exports.h"
#include "driver/core/driver_process.h"
#include "driver/link/device_link.h"
#include "driver/link/info_layout.h"
#include "driver/link/own_export.h"
#include "driver/link/family_flags.h"

namespace kx::link {
namespace {

using family::Has;

// Text and T0 families: value = 16 x first + second revision nibble as "d.dd"; others the
// revision nibbles 2, 3, 4.
void DspVersion(const drv::SharedDriverBlock& b, char* text) {
  std::memcpy(text, kDspVersionTemplate, 20);
  const auto* rev = reinterpret_cast<const uint8_t*>(b.firmwareVersion);
  if (Has(b, family::kText) || Has(b, family::kT0)) {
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

void BoardText(const drv::SharedDriverBlock& b, char* text) {
  std::memset(text, 0, 10);
  std::memcpy(text, kBoardTextPrefix, 5);
  const DeviceCodeInfo* info = findDeviceCode(b.codeLetter);
  if (!info) return;
  if (info->boardIdShown)
    std::memcpy(text + 5, b.boardId, 4);
  else if (info->boardDigits.size() == 4)
    std::memcpy(text + 5, info->boardDigits.data(), 4);
}

int32_t kx_info(KxInfoRecord* r) {
  if (!r) return 0;
  const auto& b = drv::Block();
  const bool passive = PassiveOpen(b);
  r->capabilityLow = b.boardCapabilities & 0xFF;
  r->capabilityHigh = b.boardCapabilities >> 8;
  // The view's address in this process (low 32 bits); 0 without an own input buffer.
  const auto& input = drv::Process().inputBuffer;
  r->inputBufferAddress = passive || !input ? 0 : static_cast<uint32_t>(reinterpret_cast<uintptr_t>(input.data()));
  auto* size = OwnExport<uint32_t()>("kx_buffer_size");
  r->bufferSize = StoredBufferSamples(size ? size() : 0);  // 0xFFFF for 65536
  std::memcpy(r->tsrVersion, kTsrVersionTemplate, 20);
  DspVersion(b, r->dspVersion);
  std::memcpy(r->sdkVersion, kSdkVersionTemplate, 20);
  r->sdkVersion[13] = static_cast<char>('0' + (b.sdkVersion >> 8 & 0xF));
  r->sdkVersion[15] = static_cast<char>('0' + (b.sdkVersion >> 4 & 0xF));
  r->sdkVersion[16] = static_cast<char>('0' + (b.sdkVersion & 0xF));
  const uint8_t* id = family::IdentificationBytes(b);
  if (!passive) {
    for (int i = 0; i < 4; ++i) r->identification[i] = id[3 - i];
    if (family::ListFamily(b))
      std::memcpy(&r->calibrationOrId, b.calibrationBuffer, 4);
    else
      std::memcpy(&r->calibrationOrId, r->identification, 4);
  }
  BoardText(b, r->boardText);
  // Byte 100: 1 for the gain-group family; the 91x rule and the 0 of the text and T0 families
  // need the identification of an active open; any other family leaves the caller's byte.
  if (Has(b, family::kGainGroups))
    r->gainGroupFlag = 1;
  else if (!passive && Has(b, family::k91x))
    r->gainGroupFlag = (id[4] & 1) ? 0 : 1;
  else if (!passive && (Has(b, family::kText) || Has(b, family::kT0)))
    r->gainGroupFlag = 0;
  FillBuildInfo(b, *r);
  return 0;
}

int32_t kx_info32(uint8_t* record) {
  int32_t result = kx_info(reinterpret_cast<KxInfoRecord*>(record));
  if (record) WidenInfoRecord(record);
  return result;
}

uint32_t kx_strerr(uint32_t code, char* buffer) {
  if (!buffer) return 0;
  return static_cast<uint32_t>(copyDriverErrorText(code, buffer, kDriverErrorSlotBytes));
}

KX_DRIVER_EXPORT(kx_info, 4)
KX_DRIVER_EXPORT(kx_info32, 4)
KX_DRIVER_EXPORT(kx_strerr, 8)

}  // namespace
}  // namespace kx::link
