// The screen buffer kxScrnBuf + instance code as the program owns it: created for a screen W
// pixels wide and N scanned channels and always indexed with those sizes (never with sizes read
// back from shared memory, which another process could have changed). The layout of the ring
// and its cells is common/screen_buffer.h.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "common/object_names.h"
#include "common/screen_buffer.h"
#include "platform/shared_memory.h"

namespace kx::acq {

class ScreenBuffer {
 public:
  static constexpr std::uint32_t kColumnsPerPixel = kScreenColumnsPerPixel;

  ScreenBuffer() = default;
  // Creates the mapping; an empty buffer when the sizes are 0, too large for the control block's
  // 16-bit column count, or the mapping cannot be made.
  static ScreenBuffer create(const InstanceCode& code, std::uint32_t screenWidth,
                             std::uint32_t channels);

  explicit operator bool() const { return static_cast<bool>(mapping_); }
  std::uint32_t screenWidth() const { return width_; }
  std::uint32_t channels() const { return channels_; }
  std::uint32_t ringColumns() const { return kColumnsPerPixel * width_; }
  std::uint32_t blockSamples() const { return ringColumns() * channels_; }
  std::size_t bytes() const { return ScreenBufferBytes(ringColumns(), channels_); }
  // The mapping's handle, and its low 16 bits as the control block carries them.
  plat::HANDLE32 handle() const { return mapping_.handle(); }
  std::uint16_t handleWord() const { return static_cast<std::uint16_t>(mapping_.handle()); }
  const std::string& name() const { return mapping_.name(); }

  // The cell of channel slot `slot` in ring column `column` (taken modulo ringColumns);
  // nothing for a slot beyond the channels.
  std::optional<ScreenCell> cell(std::uint64_t column, std::uint32_t slot) const;
  // All cells of the ring (ringColumns x channels), for readers that index them themselves.
  std::span<const ScreenCell> cells() const;
  // Copies the cells of every channel of one ring column into another (both modulo
  // ringColumns).
  void copyColumn(std::uint64_t from, std::uint64_t to);

  void close() { mapping_.close(); }

 private:
  std::size_t offsetOf(std::uint64_t column, std::uint32_t slot) const;

  plat::SharedMapping mapping_;
  std::uint32_t width_ = 0;
  std::uint32_t channels_ = 0;
};

}  // namespace kx::acq
