// Internal to the serial-port and simulated-port services (not for callers).
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/serial_port.h"

namespace plat::serial_detail {

// Settings that belong to the port rather than to one descriptor: the time-outs, the event mask
// and the queue sizes. Every process holding the port (the opener and those given a duplicate)
// sees the same values, as with the system's duplicated port handles: they live in a small
// mapped record in the runtime folder named after the terminal's device number. Without the
// runtime folder the values stay local to this process.
class PortShared {
 public:
  // reset: the port was just opened exclusively, so earlier values are void.
  static std::unique_ptr<PortShared> attach(int fd, bool reset);
  ~PortShared();
  COMMTIMEOUTS timeouts() const;
  void setTimeouts(const COMMTIMEOUTS& t);
  DWORD eventMask() const;
  void setEventMask(DWORD mask);
  void queueSizes(DWORD* in, DWORD* out) const;
  void setQueueSizes(DWORD in, DWORD out);

  struct Record {
    uint32_t magic;
    uint32_t timeouts[5];
    uint32_t eventMask;
    uint32_t inQueue;
    uint32_t outQueue;
    uint32_t reserved;
  };

 private:
  PortShared() = default;
  uint32_t get(const uint32_t& field) const;
  void put(uint32_t& field, uint32_t value);
  Record local_{};
  Record* record_ = &local_;
  bool mapped_ = false;
};

// Ends the reads that wait on one port object when another thread purges it with PURGE_RXABORT:
// a count of aborts that each read takes at its start, and an eventfd that wakes the polls of
// the waiting reads. A read that meets a wake-up of an earlier abort (its count unchanged)
// clears it and waits on.
class ReadAbort {
 public:
  // nullptr when no eventfd could be made: reads then wait out their time-outs as before.
  static std::unique_ptr<ReadAbort> create();
  ~ReadAbort();
  ReadAbort(const ReadAbort&) = delete;
  ReadAbort& operator=(const ReadAbort&) = delete;

  int fd() const { return fd_; }
  uint64_t count() const { return count_.load(); }
  void abort();
  // Clears a wake-up (when the count a read took is still current).
  void clear();

 private:
  explicit ReadAbort(int fd) : fd_(fd) {}
  int fd_;
  std::atomic<uint64_t> count_{0};
};

// Puts a terminal into raw mode (no echo, no line editing, no translation, 8 bits, receiver on,
// modem control ignored, reads return what is there); keeps the speed.
bool MakeTtyRaw(int fd);

// Path of the side record of a port link ("<link>.lines").
inline std::string LinesPath(const std::string& linkPath) { return linkPath + ".lines"; }

}  // namespace plat::serial_detail
