// The disk writer's side of the header patches (see header_patch.h).
#include "helpers/disk_writer/header_patch.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "helpers/disk_writer/shared_words.h"

namespace kx::dsk {
namespace {

// Bytes 4-17 of a data file: its geometry (table offset, record size, headerSize) and counts.
constexpr std::uint32_t kFixedFrom = 4;
constexpr std::uint32_t kFixedEnd = 18;
constexpr std::uint32_t kEndMarkBytes = 2;

// Whether `data` may go at `offset` of the file whose first bytes are `head`.
bool Acceptable(const std::uint8_t (&head)[kFixedEnd], std::uint32_t offset, const std::uint8_t* data,
                std::uint32_t bytes) {
  const std::uint32_t headerSize = head[6] | (head[7] << 8);
  if (bytes == 0 || bytes > kHeaderPatchMaxBytes || offset < kFixedFrom) return false;
  if (headerSize < kEndMarkBytes || offset + bytes > headerSize - kEndMarkBytes) return false;
  for (std::uint32_t at = std::max(offset, kFixedFrom); at < std::min(offset + bytes, kFixedEnd); ++at) {
    if (data[at - offset] != head[at]) return false;
  }
  return true;
}

bool WriteAll(plat::File& file, std::int64_t offset, const void* data, std::uint32_t bytes) {
  plat::DWORD done = 0;
  return file.seek(offset) == offset && file.write(data, bytes, &done) && done == bytes;
}

}  // namespace

bool ServeHeaderPatch(AcquisitionControlBlock& cb, plat::File& file, std::int64_t resumeAt) {
  std::atomic_ref<std::uint16_t> state = atomicHeaderPatchState(cb);
  if (state.load() != HeaderPatch::posted) return false;
  const std::uint32_t offset = Load(cb.headerPatchOffset);
  const std::uint32_t bytes = std::min<std::uint32_t>(Load(cb.headerPatchBytes), kHeaderPatchMaxBytes);
  std::uint8_t data[kHeaderPatchMaxBytes];
  std::memcpy(data, cb.headerPatchData, sizeof data);
  std::uint8_t head[kFixedEnd] = {};
  plat::DWORD read = 0;
  bool ok = file.readAt(0, head, sizeof head, &read) && read == sizeof head &&
            Acceptable(head, offset, data, Load(cb.headerPatchBytes)) && WriteAll(file, offset, data, bytes) &&
            file.flush();
  if (file.seek(resumeAt) != resumeAt) ok = false;
  // The program may have taken its post back meanwhile (it waited too long): it posts it again.
  std::uint16_t expected = HeaderPatch::posted;
  state.compare_exchange_strong(expected, ok ? HeaderPatch::written : HeaderPatch::refused);
  return true;
}

}  // namespace kx::dsk
