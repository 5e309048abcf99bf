// The screen buffer kxScrnBuf + instance code: the ring of display columns that the compressor
// fills and the live display reads. It is created by the program for a screen W pixels wide and
// N scanned channels and always indexed with those sizes (never with sizes read back from shared
// memory, which another process could have changed).
//
//   ringColumns   3 x W columns per channel
//   cell          4 bytes: i16 maximum, then i16 minimum of the samples of one column; bits 0-1
//                 of each word are the samples' flag bits
//   order         column-major: the cell of channel slot c in ring column k is at byte
//                 4 x (k x N + c)
//   size          12 x W x N bytes
// Worked example: W = 2, N = 3 gives 6 ring columns of 3 cells, 72 bytes; the cell of slot 2 in
// column 4 is at byte 4 x (4 x 3 + 2) = 56.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "common/object_names.h"
#include "platform/shared_memory.h"

namespace kx::acq {

struct ScreenCell {
  std::int16_t maximum = 0;
  std::int16_t minimum = 0;
  friend bool operator==(const ScreenCell&, const ScreenCell&) = default;
};

class ScreenBuffer {
 public:
  static constexpr std::uint32_t kColumnsPerPixel = 3;
  static constexpr std::size_t kCellBytes = 4;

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
  std::size_t bytes() const { return std::size_t{blockSamples()} * kCellBytes; }
  // The mapping's handle, and its low 16 bits as the control block carries them.
  plat::HANDLE32 handle() const { return mapping_.handle(); }
  std::uint16_t handleWord() const { return static_cast<std::uint16_t>(mapping_.handle()); }
  const std::string& name() const { return mapping_.name(); }

  // The cell of channel slot `slot` in ring column `column` (taken modulo ringColumns);
  // nothing for a slot beyond the channels.
  std::optional<ScreenCell> cell(std::uint64_t column, std::uint32_t slot) const;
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
