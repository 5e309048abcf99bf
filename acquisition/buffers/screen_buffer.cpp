// The screen buffer mapping and its cells.
#include "acquisition/buffers/screen_buffer.h"

#include <cstring>
#include <limits>

namespace kx::acq {

ScreenBuffer ScreenBuffer::create(const InstanceCode& code, std::uint32_t screenWidth,
                                  std::uint32_t channels) {
  ScreenBuffer b;
  // Computed in 64 bits so that a huge width cannot wrap around and pass the check below.
  const std::uint64_t columns = std::uint64_t{kColumnsPerPixel} * screenWidth;
  if (screenWidth == 0 || channels == 0 || columns > std::numeric_limits<std::uint16_t>::max()) {
    return b;
  }
  // The sizes must be set before the mapping is made, because bytes() is calculated from them.
  b.width_ = screenWidth;
  b.channels_ = channels;
  b.mapping_ = plat::SharedMapping::create(objectName(kScreenBufferName, code), b.bytes());
  if (b.mapping_ && b.mapping_.size() < b.bytes()) b.mapping_.close();  // a stale one of another size
  return b;
}

std::size_t ScreenBuffer::offsetOf(std::uint64_t column, std::uint32_t slot) const {
  return ScreenCellOffset(column, slot, ringColumns(), channels_);
}

// The cell is returned as a copy, so it does not change with the shared memory afterwards. The
// column needs no check since it wraps around the ring.
std::optional<ScreenCell> ScreenBuffer::cell(std::uint64_t column, std::uint32_t slot) const {
  if (!mapping_ || slot >= channels_) return std::nullopt;
  ScreenCell c;
  std::memcpy(&c, static_cast<const std::uint8_t*>(mapping_.data()) + offsetOf(column, slot),
              sizeof c);
  return c;
}

// The span points into the mapping and must not be used after close().
std::span<const ScreenCell> ScreenBuffer::cells() const {
  if (!mapping_) return {};
  return {static_cast<const ScreenCell*>(mapping_.data()), std::size_t{ringColumns()} * channels_};
}

void ScreenBuffer::copyColumn(std::uint64_t from, std::uint64_t to) {
  if (!mapping_) return;
  auto* base = static_cast<std::uint8_t*>(mapping_.data());
  // Slot 0 starts the column's run of channel cells. memmove allows both columns to wrap to the
  // same place.
  std::memmove(base + offsetOf(to, 0), base + offsetOf(from, 0), std::size_t{channels_} * sizeof(ScreenCell));
}

}  // namespace kx::acq
