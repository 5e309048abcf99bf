// Command exchange: echo checks, retry counters, the stop exchange and the hex replies.
#include "driver/serial/command_exchange.h"

#include <algorithm>

namespace kx::serial {
namespace {

constexpr uint8_t kNul = 0;
using link::kArgumentAttempts;
using link::kLetterAttempts;
constexpr int kStopEmptyReads = 5;

}  // namespace

void CommandExchange::toReceiveRing(const uint8_t* bytes, uint32_t n) {
  bytesRead_ += n;
  for (uint32_t i = 0; i < n; ++i) {
    ring_[ringIndex_] = bytes[i];
    ringIndex_ = (ringIndex_ + 1) % kReceiveRingBytes;
  }
}

uint32_t CommandExchange::readCommBlock(uint8_t* buffer, uint32_t max) {
  uint32_t got = 0;
  if (!io_.readQueued(buffer, max, &got)) {
    lastError_ = io_.lastSystemError();
    return 0;
  }
  toReceiveRing(buffer, got);
  return got;
}

int CommandExchange::readDeviceBytes(uint8_t* buffer, uint32_t n, int tries) {
  uint32_t have = 0;
  int empty = 0;
  while (have < n && empty < tries) {
    uint32_t got = readCommBlock(buffer + have, n - have);
    have += got;
    empty = got > 0 ? 0 : empty + 1;
    io_.sleep(10);
  }
  return have == n ? kExchangeOk : kExchangeFailed;
}

int CommandExchange::readDeviceHex(uint8_t* buffer, uint32_t n) {
  int result = readDeviceBytes(buffer, n);
  bool allHex = true;
  for (uint32_t i = 0; i < n; ++i) {
    allHex = allHex && isHexDigit(buffer[i]);
    buffer[i] = hexDigitToNibble(buffer[i]);
  }
  // A reply with characters that are no hex digits is not a reply: fail rather than convert.
  return result == kExchangeOk && allHex ? kExchangeOk : kExchangeFailed;
}

bool CommandExchange::writeLogged(const uint8_t* bytes, uint32_t n) {
  bool ok = io_.write(bytes, n);
  if (ok && log_.bytes && log_.index) {
    for (uint32_t i = 0; i < n; ++i) {
      int32_t at = *log_.index;
      if (at < 0 || at >= 1024) at = 0;
      log_.bytes[at] = bytes[i];
      *log_.index = (at + 1) % 1024;
    }
  }
  return ok;
}

bool CommandExchange::readOne(uint8_t* byte, bool* failed) {
  uint32_t got = 0;
  *failed = !io_.readTimed(byte, 1, &got);
  if (*failed) {
    lastError_ = io_.lastSystemError();
    return false;
  }
  toReceiveRing(byte, got);
  return got == 1;
}

int CommandExchange::echoByte(uint8_t byte, bool passOverNul) {
  if (!writeLogged(byte)) return kExchangeFailed;
  uint8_t echo = 0;
  bool failed = false;
  if (!readOne(&echo, &failed)) return kExchangeFailed;
  if (passOverNul && echo == kNul && byte != kNul && !readOne(&echo, &failed)) return kExchangeFailed;
  return echo == byte ? kExchangeOk : kExchangeFailed;
}

int CommandExchange::sendTextCommand(std::string_view text) {
  uint8_t echo[256];
  // A text whose echo would not fit is refused before anything reaches the instrument.
  if (text.size() > sizeof echo) return kExchangeFailed;
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  if (!writeLogged(bytes, static_cast<uint32_t>(text.size()))) return kExchangeFailed;
  if (readDeviceBytes(echo, static_cast<uint32_t>(text.size())) != kExchangeOk) return kExchangeFailed;
  return std::string_view(reinterpret_cast<const char*>(echo), text.size()) == text ? kExchangeOk : kExchangeFailed;
}

int CommandExchange::sendDeviceCommand(uint8_t letter, uint8_t argument, int mode, uint32_t characters) {
  if (mode == 3) return stopExchange();
  int counter = 0;
  bool sendNul = mode != 0;
  for (bool retry = false;; retry = true) {
    // An instrument that still holds the letter of a failed attempt (its echo came after the
    // read gave up) takes this NUL as that letter's argument and echoes it; one still taking a
    // longer command (a divisor's four digits) takes as many NULs as the command has characters
    // after its letter, so that the retry's letter starts a command of its own instead of
    // becoming digits of the old one. A retry first listens until the line is quiet; an echo
    // later than that comes after the purge, ahead of the new letter's, and is passed over, or
    // every attempt would read the echo of the NUL before it.
    const bool nulWritten = sendNul;
    if (sendNul) {
      for (uint32_t i = 0; i < (retry ? std::max<uint32_t>(1, characters) : 1); ++i) writeLogged(kNul);
    }
    sendNul = true;  // mode 0 behaves like mode 1 after its first attempt
    if (retry) awaitQuietLine();
    io_.purgeReceive();
    io_.clearErrors();
    if (echoByte(letter, nulWritten) != kExchangeOk) {
      if (++counter < kLetterAttempts) continue;
      return kExchangeFailed;
    }
    if (echoByte(argument) == kExchangeOk) return kExchangeOk;
    if (mode == 2) return kExchangeOk;  // the argument's echo is not required
    // An argument that is never echoed is a failure once the shared counter runs out.
    if (++counter >= kArgumentAttempts) return kExchangeFailed;
  }
}

void CommandExchange::awaitQuietLine() {
  for (int listen = 0; listen < kReadTries; ++listen) {
    io_.purgeReceive();
    uint8_t byte = 0;
    bool failed = false;
    if (!readOne(&byte, &failed)) return;
  }
}

int CommandExchange::sendDeviceString(std::string_view text) {
  if (text.size() < 2) return kExchangeFailed;
  const auto characters = static_cast<uint32_t>(text.size() - 1);
  if (sendDeviceCommand(static_cast<uint8_t>(text[0]), static_cast<uint8_t>(text[1]), 1, characters) != kExchangeOk)
    return kExchangeFailed;
  for (size_t i = 2; i < text.size(); ++i)
    if (echoByte(static_cast<uint8_t>(text[i])) != kExchangeOk) return kExchangeFailed;
  return kExchangeOk;
}

int CommandExchange::stopExchange() {
  traceIndex_ = 0;
  if (options_.stopWritesNul) writeLogged(kNul);
  writeLogged(static_cast<uint8_t>('T'));
  if (options_.t0Family) io_.sleep(100);
  writeLogged(static_cast<uint8_t>('0'));
  int empty = 0;
  bool afterT = false;
  uint32_t seen = 0;
  while (empty < kStopEmptyReads && seen < link::kStopReplyBytes) {
    uint8_t b = 0;
    bool failed = false;
    if (!readOne(&b, &failed)) {
      if (failed) return kExchangeFailed;
      ++empty;
      continue;
    }
    empty = 0;
    ++seen;
    if (options_.keepReadTrace && traceIndex_ < kReadTraceBytes) trace_[traceIndex_++] = b;
    if (afterT && b == '0') return kExchangeOk;
    afterT = b == 'T';
  }
  return kExchangeFailed;
}

}  // namespace kx::serial
