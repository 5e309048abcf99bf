// What the command exchange needs from a device link: the serial port of this process, or in
// tests a stand-in that feeds the instrument simulator directly.
#pragma once

#include <cstdint>

namespace kx::serial {

class LinkIo {
 public:
  virtual ~LinkIo() = default;
  // Reads at most max bytes of what is queued, without waiting (ReadCommBlock). false when the
  // read failed (the system error is then kept by the caller).
  virtual bool readQueued(uint8_t* buffer, uint32_t max, uint32_t* got) = 0;
  // Reads up to max bytes under the link time-outs: at once what is queued, else waits up to
  // 200 ms for the first byte.
  virtual bool readTimed(uint8_t* buffer, uint32_t max, uint32_t* got) = 0;
  virtual bool write(const uint8_t* bytes, uint32_t count) = 0;
  virtual void purgeReceive() = 0;
  virtual void clearErrors() = 0;
  virtual uint32_t modemStatus() = 0;  // MS_DSR_ON 0x20 ...
  virtual void sleep(uint32_t ms) = 0;
  virtual uint32_t lastSystemError() const { return 0; }
};

inline constexpr uint32_t kModemDsrOn = 0x20;

}  // namespace kx::serial
