// Division of sample positions that may lie before the data (negative): rounded toward minus
// infinity, so that position -1 belongs to the column or point before 0, not to 0.
#pragma once

#include <cstdint>

namespace kx {

// a / b rounded toward minus infinity (b != 0).
constexpr std::int64_t FloorDivide(std::int64_t a, std::int64_t b) {
  return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0);
}

}  // namespace kx
