// Modbus ASCII requests and the wait for their replies.
#include "commserver/modbus/modbus_ascii_link.h"

namespace kx::server {

using namespace kx::stream;

int ModbusAsciiLink::ModbusAsciiRequest(uint8_t address, std::string_view text) {
  const std::string frame = ModbusAsciiFrame(address, text);
  // The first two characters of the text are the function code: address 1 with "0400800012" gives
  // "0104".
  expected_ = Hex2(address) + std::string(text.substr(0, 2));
  buffer_.clear();
  const bool written = io_.write(reinterpret_cast<const uint8_t*>(frame.data()),
                                 static_cast<uint32_t>(frame.size()));
  return written ? 0 : 1;
}

bool ModbusAsciiLink::readMore(uint32_t length) {
  uint8_t chunk[256];
  while (buffer_.size() < length) {
    uint32_t got = 0;
    // Asks only for what is still missing, so the buffer never grows past length and later
    // characters stay queued in the port.
    const uint32_t want = std::min<uint32_t>(sizeof chunk, length - buffer_.size());
    if (!io_.readQueued(chunk, want, &got) || got == 0) return false;
    buffer_.append(reinterpret_cast<const char*>(chunk), got);
  }
  return true;
}

void ModbusAsciiLink::dropToColon(size_t from) {
  const size_t colon = buffer_.find(':', from);
  buffer_.erase(0, colon == std::string::npos ? buffer_.size() : colon);
}

int ModbusAsciiLink::ModbusAsciiWait(uint32_t length, uint32_t timeoutMs) {
  uint32_t waited = 0;
  for (;;) {
    readMore(length);
    dropToColon(0);
    // A reply of another module or function: look for the next frame start.
    while (buffer_.size() >= 5 && buffer_.compare(1, 4, expected_) != 0) dropToColon(1);
    // Tested before the timeout, so even a timeout of 0 gets one read; only the sleeps count as
    // waited time.
    if (buffer_.size() >= length) return 0;
    if (waited >= timeoutMs) return 1;
    io_.sleep(kPollMs);
    waited += kPollMs;
  }
}

}  // namespace kx::server
