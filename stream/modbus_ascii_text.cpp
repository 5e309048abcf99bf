// Hex digits and the frame text of the Modbus ASCII family.
#include "stream/modbus_ascii_text.h"

#include <algorithm>

namespace kx::stream {
namespace {

constexpr char kDigits[] = "0123456789ABCDEF";

// Takes lower case too, unlike the stream parser's HexDigit().
int Nibble(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

std::string Hex2(uint8_t byte) { return {kDigits[byte >> 4], kDigits[byte & 15]}; }

std::string Hex4(uint16_t word) {
  return Hex2(static_cast<uint8_t>(word >> 8)) + Hex2(static_cast<uint8_t>(word));
}

// Up to 7 digits keep the result non-negative and so distinct from the -1 of a failure. A count of
// 0 gives 0.
int32_t HexValue(std::string_view text, size_t at, size_t count) {
  if (at > text.size() || text.size() - at < count) return -1;
  int32_t value = 0;
  for (size_t i = 0; i < count; ++i) {
    const int n = Nibble(text[at + i]);
    if (n < 0) return -1;
    value = value << 4 | n;
  }
  return value;
}

// The text must hold whole bytes, since the sum is taken pair by pair. It is copied as given, so
// its letters must be upper case for ModbusAsciiParser to accept the frame.
std::string ModbusAsciiFrame(uint8_t address, std::string_view text) {
  uint8_t sum = address;
  for (size_t i = 0; i + 1 < text.size(); i += 2) {
    sum = static_cast<uint8_t>(sum + std::max<int32_t>(HexValue(text, i, 2), 0));
  }
  std::string frame(1, ':');
  frame.append(Hex2(address));
  frame.append(text);
  frame += Hex2(static_cast<uint8_t>(-sum));
  frame += "\r\n";
  return frame;
}

}  // namespace kx::stream
