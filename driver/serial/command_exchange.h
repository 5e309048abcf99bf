// The command-and-echo exchange with an instrument: the host sends a letter and an argument,
// each echoed back; longer commands are strings whose every character is echoed; replies are
// hex digits. Every byte read goes to a receive ring, every byte written to the send log, and
// the bytes of a stop exchange to a read trace.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "driver/link/device_link.h"
#include "driver/link/hex_digits.h"
#include "driver/serial/link_io.h"

namespace kx::serial {

// Exchange results: 0 success, 1 failure (callers map them to driver error codes).
inline constexpr int kExchangeOk = link::kOk;
inline constexpr int kExchangeFailed = link::kFailed;

// Where written bytes are logged (the shared block's send log), or nothing.
struct SendLog {
  uint8_t* bytes = nullptr;  // 1024 bytes
  int32_t* index = nullptr;
};

struct ExchangeOptions {
  bool t0Family = false;         // the stop exchange waits 100 ms between 'T' and '0'
  bool stopWritesNul = true;     // the driver's stop exchange starts with NUL (the server's not)
  bool keepReadTrace = true;
};

class CommandExchange final : public link::DeviceLink {
 public:
  static constexpr uint32_t kReceiveRingBytes = 32768;
  static constexpr uint32_t kReadTraceBytes = 255;
  static constexpr int kReadTries = link::kReadTries;

  explicit CommandExchange(LinkIo& io, SendLog log = {}) : io_(io), log_(log) {}

  ExchangeOptions& options() { return options_; }
  LinkIo& io() { return io_; }

  // Reads what is queued into buffer until n bytes arrived or `tries` reads in a row brought
  // nothing (10 ms apart). 0 all bytes, 1 failure.
  int readDeviceBytes(uint8_t* buffer, uint32_t n, int tries = kReadTries);
  // readDeviceBytes, then the digits become their nibble values in place. A reply with a
  // character that is no hex digit fails.
  int readDeviceHex(uint8_t* buffer, uint32_t n);
  bool writeLogged(uint8_t byte) { return writeLogged(&byte, 1); }
  // Writes a byte and reads one back (up to 200 ms): 0 when it is the same byte. passOverNul:
  // a NUL read back first is the echo of a NUL written before and not the byte's (a byte
  // other than NUL).
  int echoByte(uint8_t byte, bool passOverNul = false);
  // Writes the text at once and reads its echo whole; a text longer than 256 characters is
  // refused before anything is written.
  int sendTextCommand(std::string_view text);
  // Letter and argument with the retry rules of modes 0-2; mode 3 is the 'T0' stop exchange.
  // `characters`: the command's characters after its letter (more for the start of a longer
  // string); a retry first writes that many NULs, so that an instrument still taking the failed
  // attempt's command completes it with them and takes the retry as a command of its own.
  int sendDeviceCommand(uint8_t letter, uint8_t argument, int mode, uint32_t characters = 1);
  // Letter and first character as one command (mode 1), then each further character echoed.
  int sendDeviceString(std::string_view text);
  // The 'T0' stop exchange (mode 3): waits for 'T' '0' among the bytes that arrive; fails after
  // five empty reads in a row or link::kStopReplyBytes bytes without the reply.
  int stopExchange();

  // The device reads shared with the TCP build see the exchange through these.
  int sendString(std::string_view text) override { return sendDeviceString(text); }
  int sendCommand(uint8_t letter, uint8_t argument, int mode) override { return sendDeviceCommand(letter, argument, mode); }
  int readHex(uint8_t* digits, uint32_t n) override { return readDeviceHex(digits, n); }
  int readBytes(uint8_t* bytes, uint32_t n) override { return readDeviceBytes(bytes, n); }
  bool writeLogged(const uint8_t* bytes, uint32_t n) override;

  // ReadCommBlock: at most max queued bytes, also into the receive ring; 0 on failure.
  uint32_t readCommBlock(uint8_t* buffer, uint32_t max);

  const std::array<uint8_t, kReadTraceBytes>& readTrace() const { return trace_; }
  uint8_t readTraceLength() const { return traceIndex_; }
  uint32_t lastError() const { return lastError_; }
  // Bytes read from the device so far (every byte read goes to the receive ring).
  uint64_t bytesRead() const { return bytesRead_; }

 private:
  void toReceiveRing(const uint8_t* bytes, uint32_t n);
  // Before a retry: an instrument that took the failed attempt late may still be answering it
  // (its echo, or the retry's NUL taken as the argument of a letter it did receive), after any
  // purge made right after the NUL. What it sends is taken off the line until one read time-out
  // passes without a byte (at most kReadTries listens, for a line that keeps streaming), so that
  // the attempt reads its own echoes and not the ones before.
  void awaitQuietLine();
  bool readOne(uint8_t* byte, bool* failed);

  LinkIo& io_;
  SendLog log_;
  ExchangeOptions options_;
  std::array<uint8_t, kReceiveRingBytes> ring_{};
  uint32_t ringIndex_ = 0;
  uint64_t bytesRead_ = 0;
  std::array<uint8_t, kReadTraceBytes> trace_{};
  uint8_t traceIndex_ = 0;
  uint32_t lastError_ = 0;
};

using link::hexDigitToNibble;
using link::isHexDigit;

}  // namespace kx::serial
