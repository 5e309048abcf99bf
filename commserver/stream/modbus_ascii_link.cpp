// Modbus ASCII requests and the wait for their replies.
#include "commserver/stream/modbus_ascii_link.h"

#include <algorithm>

namespace kx::stream {
namespace {

// Builds request frames, sends them and picks the matching reply out of what the serial link
// delivers. ModbusAsciiRequest stores the expected address and function and empties the buffer, so
// it must come before ModbusAsciiWait. The wait polls the link, drops foreign frames and leaves
// the reply at the front of buffer_.
constexpr char kDigits[] = "0123456789ABCDEF";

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

std::string ModbusAsciiFrame(uint8_t address, std::string_view text) {
  uint8_t sum = address;
  // Only whole digit pairs are summed, and a pair that is not hex counts as 0 instead of -1.
  for (size_t i = 0; i + 1 < text.size(); i += 2) {
    sum = static_cast<uint8_t>(sum + std::max<int32_t>(HexValue(text, i, 2), 0));
  }
  std::string frame = ":" + Hex2(address);
  frame.append(text);
  frame += Hex2(static_cast<uint8_t>(-sum));
  frame += "\r\n";
  return frame;
}

int ModbusAsciiLink::ModbusAsciiRequest(uint8_t address, std::string_view text) {
  const std::string frame = ModbusAsciiFrame(address, text);
  // Module 1 with text 0400000002 expects 0104 right after the colon.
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
    const uint32_t want = std::min<uint32_t>(sizeof chunk, length - buffer_.size());
    // An empty read ends the loop instead of spinning; what has arrived stays in buffer_ for the
    // next poll.
    if (!io_.readQueued(chunk, want, &got) || got == 0) return false;
    buffer_.append(reinterpret_cast<const char*>(chunk), got);
  }
  return true;
}

// Starting at 1 steps over the current colon, so a rejected frame is not found again.
void ModbusAsciiLink::dropToColon(size_t from) {
  const size_t colon = buffer_.find(':', from);
  buffer_.erase(0, colon == std::string::npos ? buffer_.size() : colon);
}

// length must be at least 5, because shorter buffers are not compared with expected_.
int ModbusAsciiLink::ModbusAsciiWait(uint32_t length, uint32_t timeoutMs) {
  uint32_t waited = 0;
  for (;;) {
    readMore(length);
    dropToColon(0);
    // A reply of another module or function: look for the next frame start.
    while (buffer_.size() >= 5 && buffer_.compare(1, 4, expected_) != 0) dropToColon(1);
    if (buffer_.size() >= length) return 0;
    // Only sleeps are counted: a timeout of 25 allows three sleeps and four reads, and 0 still
    // reads once.
    if (waited >= timeoutMs) return 1;
    io_.sleep(kPollMs);
    waited += kPollMs;
  }
}

}  // namespace kx::stream
