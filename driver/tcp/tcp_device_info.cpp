// kx_info, kx_info32 and kx_strerr of the TCP build (T0 and 91x instruments only).
#include <cstdio>
#include <cstring>

#include "common/driver_errors.h"
#include "common/info_record.h"
#include "driver/core/driver_exports.h"
#include "driver/core/driver_process.h"
#include "driver/serial/own_export.h"
#include "driver/serial/serial_family.h"

namespace kx::tcp {
namespace {

using serial::Has;

// T0: value = 16 x first + second revision nibble as "d.dd"; 91x: nibbles 2, 3, 4.
void DspVersion(const drv::SharedDriverBlock& b, char* text) {
  // The template supplies the whole text; only the digits at 13, 15 and 16 are replaced, and index
  // 14 between them stays.
  std::memcpy(text, kDspVersionTemplate, 20);
  const auto* rev = reinterpret_cast<const uint8_t*>(b.firmwareVersion);
  if (!Has(b, serial::k91x)) {
    // Revision values 7 and 11 give 16 x 7 + 11 = 123, shown as 1 at index 13 and 23 from index
    // 15.
    unsigned value = 16u * rev[0] + rev[1];
    text[13] = static_cast<char>('0' + value / 100 % 10);
    char tail[4];
    std::snprintf(tail, sizeof tail, "%02u", value % 100);
    // The third byte is the terminator, so the text ends at index 17.
    std::memcpy(text + 15, tail, 3);
    return;
  }
  text[13] = static_cast<char>('0' + rev[1] % 10);
  text[15] = static_cast<char>('0' + rev[2] % 10);
  text[16] = static_cast<char>('0' + rev[3] % 10);
}

int32_t kx_info(KxInfoRecord* r) {
  if (!r) return 0;
  const auto& b = drv::Block();
  r->comPort = 0;
  r->capabilityLow = b.boardCapabilities & 0xFF;
  r->capabilityHigh = b.boardCapabilities >> 8;
  const auto& input = drv::Process().inputBuffer;
  // The field has 32 bits, so a 64-bit address keeps only its low half; 0 stands for no input
  // buffer.
  r->inputBufferAddress = input ? static_cast<uint32_t>(reinterpret_cast<uintptr_t>(input.data())) : 0;
  // Looked up by name at run time; when the export is not found the size is reported as 0.
  auto* size = serial::OwnExport<uint32_t()>("kx_buffer_size");
  r->bufferSize = static_cast<uint16_t>(size ? size() : 0);
  std::memcpy(r->tsrVersion, kTsrVersionTemplate, 20);
  DspVersion(b, r->dspVersion);
  std::memcpy(r->sdkVersion, kSdkVersionTemplate, 20);
  // One hex digit per place: 0x123 puts 1, 2 and 3 at indexes 13, 15 and 16.
  r->sdkVersion[13] = static_cast<char>('0' + (b.sdkVersion >> 8 & 0xF));
  r->sdkVersion[15] = static_cast<char>('0' + (b.sdkVersion >> 4 & 0xF));
  r->sdkVersion[16] = static_cast<char>('0' + (b.sdkVersion & 0xF));
  const uint8_t* id = serial::IdentificationBytes(b);
  // The byte order is reversed: 1, 2, 3, 4 is stored as 4, 3, 2, 1.
  for (int i = 0; i < 4; ++i) r->identification[i] = id[3 - i];
  std::memcpy(&r->calibrationOrId, b.calibrationBuffer, 4);
  std::memset(r->boardText, 0, sizeof r->boardText);
  std::memcpy(r->boardText, kBoardTextPrefix, 5);
  std::memcpy(r->boardText + 5, b.boardId, 4);
  r->gainGroupFlag = Has(b, serial::k91x) && !(id[4] & 1) ? 1 : 0;
  return 0;
}

// For callers with 32-bit-aligned fields: the texts move from 22 to 28 and the buffer fields
// are re-laid as u32 values.
int32_t kx_info32(uint8_t* record) {
  // The packed record is built in the caller's buffer and widened in place, so the buffer needs 28
  // + 82 = 110 bytes.
  int32_t result = kx_info(reinterpret_cast<KxInfoRecord*>(record));
  if (!record) return result;
  // All four values are read before any is written, since the places overlap: the address moves to
  // 12 to 15 and covers the old size at 14.
  uint32_t address, old16;
  uint16_t size, old20;
  std::memcpy(&address, record + 10, 4);
  std::memcpy(&size, record + 14, 2);
  std::memcpy(&old16, record + 16, 4);
  std::memcpy(&old20, record + 20, 2);
  // Source and target overlap, hence memmove; it has to come before the write at 24, where the
  // texts still lie.
  std::memmove(record + 28, record + 22, 82);
  uint32_t wideSize = size, wide20 = old20;
  std::memcpy(record + 12, &address, 4);
  std::memcpy(record + 16, &wideSize, 4);
  std::memcpy(record + 20, &old16, 4);
  std::memcpy(record + 24, &wide20, 4);
  return result;
}

uint32_t kx_strerr(uint32_t code, char* buffer) {
  if (!buffer) return 0;
  // The slot size is passed as the limit, so the caller's buffer should have room for that many
  // bytes.
  return static_cast<uint32_t>(copyDriverErrorText(code, buffer, kDriverErrorSlotBytes));
}

KX_DRIVER_EXPORT(kx_info, 4)
KX_DRIVER_EXPORT(kx_info32, 4)
KX_DRIVER_EXPORT(kx_strerr, 8)

}  // namespace
}  // namespace kx::tcp
