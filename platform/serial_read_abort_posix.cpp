// The serial port's read abort on an eventfd.
#include <sys/eventfd.h>

#include <cerrno>
#include <cstdint>

#include "platform/serial_internal.h"
#include "platform/syscalls.h"

namespace plat::serial_detail {

// Pairs a counter, which tells a read whether an abort came after it began, with a non-blocking
// eventfd that wakes its poll.
std::unique_ptr<ReadAbort> ReadAbort::create() {
  const int fd = sys().eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (fd < 0) return nullptr;
  return std::unique_ptr<ReadAbort>(new ReadAbort(fd));
}

ReadAbort::~ReadAbort() { sys().close(fd_); }

void ReadAbort::abort() {
  // Counted before the write, so a woken read finds the count changed and does not clear the
  // wake-up as stale.
  ++count_;
  const uint64_t one = 1;
  while (sys().write(fd_, &one, sizeof one) < 0 && errno == EINTR) {
  }
}

void ReadAbort::clear() {
  uint64_t value = 0;
  while (sys().read(fd_, &value, sizeof value) < 0 && errno == EINTR) {
  }
}

}  // namespace plat::serial_detail
