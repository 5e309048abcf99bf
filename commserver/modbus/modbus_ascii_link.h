// Requests to the modules of a Modbus ASCII chain and the wait for their replies, over the
// server's serial link; a request is one frame of stream/modbus_ascii_text.h.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "driver/serial/link_io.h"
#include "stream/modbus_ascii_text.h"

namespace kx::server {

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

}  // namespace kx::server
