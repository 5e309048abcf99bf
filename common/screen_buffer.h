// The screen buffer kxScrnBuf + instance code: the ring of display columns that the compressor
// fills from the disk buffer's samples and the acquisition program's live display reads. The
// program creates it for a screen W pixels wide and N scanned channels and hands it over through
// the control block's screenBufferHandle and screenRingColumns.
//
//   ringColumns   3 x W columns per channel (the control block's screenRingColumns)
//   cell          4 bytes, ScreenCell below
//   order         column-major: the cell of channel slot c in ring column k is at byte
//                 4 x (k x N + c); ring column = column count mod ringColumns
//   size          12 x W x N bytes (3 x W x N cells)
//
// Cell (offsets within the cell):
//   off  size type  field    meaning
//   0    2    i16   maximum  largest value of the column's samples of the channel, its low two
//                            bits replaced by the column's flag bits
//   2    2    i16   minimum  smallest value, with the same flag bits
// The value of a word is the word with bits 0-1 cleared. Flag bit 0 in the maximum marks a
// digital channel, flags 3 an event mark, flags 2 in the minimum a gap.
// Worked example: W = 2, N = 3 gives 6 ring columns of 3 cells, 72 bytes; the cell of slot 2 in
// column 4 is at byte 4 x (4 x 3 + 2) = 56; a column of samples 0x0104, 0xFF00 and 0x0043
// (flags 0, 0, 3) is the cell 07 01 03 FF: maximum 0x0107, minimum 0xFF03.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kx {

inline constexpr std::uint32_t kScreenColumnsPerPixel = 3;
inline constexpr std::uint16_t kScreenCellFlagBits = 3;

struct __attribute__((packed)) ScreenCell {
  std::int16_t maximum = 0;  // 0
  std::int16_t minimum = 0;  // 2
  friend bool operator==(ScreenCell a, ScreenCell b) {
    const std::int16_t aMax = a.maximum, aMin = a.minimum, bMax = b.maximum, bMin = b.minimum;
    return aMax == bMax && aMin == bMin;
  }
};
static_assert(sizeof(ScreenCell) == 4);
static_assert(offsetof(ScreenCell, maximum) == 0);
static_assert(offsetof(ScreenCell, minimum) == 2);

// Byte offset of the cell of channel slot `slot` in ring column `column` (taken modulo
// ringColumns) of a buffer with `channels` cells per column.
constexpr std::size_t ScreenCellOffset(std::uint64_t column, std::uint32_t slot,
                                       std::uint32_t ringColumns, std::uint32_t channels) {
  return static_cast<std::size_t>((column % ringColumns) * channels + slot) * sizeof(ScreenCell);
}

// Bytes of a buffer of `ringColumns` columns of `channels` cells.
constexpr std::size_t ScreenBufferBytes(std::uint32_t ringColumns, std::uint32_t channels) {
  return std::size_t{ringColumns} * channels * sizeof(ScreenCell);
}
static_assert(ScreenCellOffset(4, 2, 6, 3) == 56);
static_assert(ScreenBufferBytes(3 * 2, 3) == 72);

}  // namespace kx
