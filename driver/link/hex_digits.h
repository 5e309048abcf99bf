// Hex digits of the instrument's replies: which characters are digits and their nibble values.
// Shared by both links and by the reads they make in the same way.
#pragma once

#include <cctype>
#include <cstdint>

namespace kx::link {

inline bool isHexDigit(uint8_t c) { return std::isxdigit(c) != 0; }

// Upper-cased digit, minus 7 when above '9', low 4 bits.
inline uint8_t hexDigitToNibble(uint8_t c) {
  c = static_cast<uint8_t>(std::toupper(c));
  if (c > '9') c = static_cast<uint8_t>(c - 7);
  return c & 0x0F;
}

}  // namespace kx::link
