// Requests to the modules of a Modbus ASCII chain and the wait for their replies, over the
// server's serial link. A request is one write of
//   ':' AA <text> LL CR LF
// where AA is the module address in two hex digits, <text> the function and its data in hex
// digits, and LL the two's complement of the byte sum of the address and the text's bytes;
// e.g. module 1, "0400000002" -> ":010400000002F9\r\n" (01+04+00+00+00+02 = 07, 0x100 - 7 = F9).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "driver/serial/link_io.h"

namespace kx::stream {

// The frame of a request (also what a streaming module sends, with its own text).
std::string ModbusAsciiFrame(uint8_t address, std::string_view text);
// Four upper-case hex digits of a word, two of a byte.
std::string Hex4(uint16_t word);
std::string Hex2(uint8_t byte);
// The value of `count` hex digits at `at` of a text; -1 when one of them is no hex digit or the
// text is too short.
int32_t HexValue(std::string_view text, size_t at, size_t count);

class ModbusAsciiLink {
 public:
  static constexpr uint32_t kPollMs = 10;

  explicit ModbusAsciiLink(serial::LinkIo& io) : io_(io) {}

  // 0, or 1 when not every byte was written. The reply buffer is emptied.
  int ModbusAsciiRequest(uint8_t address, std::string_view text);
  // Reads until `length` characters of a reply that starts with ':' and the request's address
  // and function are buffered; 1 when timeoutMs passed first (looked at between 10-ms sleeps).
  int ModbusAsciiWait(uint32_t length, uint32_t timeoutMs);
  // The reply (from its ':') after a successful wait.
  std::string_view reply() const { return buffer_; }

 private:
  bool readMore(uint32_t length);
  void dropToColon(size_t from);

  serial::LinkIo& io_;
  std::string expected_;  // address and function of the request, 4 characters
  std::string buffer_;
};

}  // namespace kx::stream
