// Hex digits and the frame text of the Modbus ASCII family: a frame is
//   ':' AA <text> LL CR LF
// where AA is the module address in two hex digits, <text> the function and its data in hex
// digits, and LL the two's complement of the byte sum of the address and the text's bytes;
// e.g. module 1, "0400000002" -> ":010400000002F9\r\n" (01+04+00+00+00+02 = 07, 0x100 - 7 = F9).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kx::stream {

// The frame of a request (also what a streaming module sends, with its own text).
std::string ModbusAsciiFrame(uint8_t address, std::string_view text);
// Four upper-case hex digits of a word, two of a byte.
std::string Hex4(uint16_t word);
std::string Hex2(uint8_t byte);
// The value of `count` hex digits at `at` of a text; -1 when one of them is no hex digit or the
// text is too short.
int32_t HexValue(std::string_view text, size_t at, size_t count);

}  // namespace kx::stream
