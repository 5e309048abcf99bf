// Integer square root used for RMS output: bit by bit with 16 fractional bits, the last
// fractional bit rounded to nearest, then the integer part; 32768 is reported as 32767.
#pragma once

#include <cstdint>

namespace kx::stream {

int32_t IntegerSqrt48(uint64_t meanSquare);

}  // namespace kx::stream
