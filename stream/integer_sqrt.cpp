// Bitwise square root of meanSquare x 2^32, giving 16 fractional bits of the root.
#include "stream/integer_sqrt.h"

namespace kx::stream {

int32_t IntegerSqrt48(uint64_t meanSquare) {
  // Means of squared 16-bit samples stay below 2^31; anything larger saturates.
  if (meanSquare >= (uint64_t{1} << 31)) return 32767;
  uint64_t x = meanSquare << 32;
  uint64_t root = 0;
  uint64_t bit = uint64_t{1} << 62;
  while (bit > x) bit >>= 2;
  while (bit != 0) {
    if (x >= root + bit) {
      x -= root + bit;
      root = (root >> 1) + bit;
    } else {
      root >>= 1;
    }
    bit >>= 2;
  }
  if (x > root) ++root;  // round the last fractional bit to nearest
  uint64_t integer = root >> 16;
  return integer >= 32768 ? 32767 : static_cast<int32_t>(integer);
}

}  // namespace kx::stream
