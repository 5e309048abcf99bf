// The floor a serial reader cannot go below: a process of its own (as the server is) that reads
// a pseudo-terminal at the same 10 ms cadence as the server, one non-blocking read per turn and
// nothing else, while a thread of this process feeds the terminal at a given byte rate in 10 ms
// pieces. Its CPU share is what the server's is compared with; it runs beside the server, so both
// are measured over the same window on the same machine load. (A reader thread inside this busy
// process would often switch in from a thread of its own address space, which costs less than
// the server's switch from another process.)
#pragma once

#include <atomic>
#include <thread>

#include "bench/process_usage.h"

namespace kx::bench {

class BareReader {
 public:
  // Starts feeding and reading bytesPerSecond, the reader at the given nice value (the server's:
  // it raises its own priority, and a woken process of higher priority takes the processor at
  // once); usage() is invalid when no pseudo-terminal could be opened.
  BareReader(double bytesPerSecond, int nice);
  ~BareReader();
  BareReader(const BareReader&) = delete;
  BareReader& operator=(const BareReader&) = delete;

  // The reader process's usage so far.
  Usage usage() const;

 private:
  int feedSide_ = -1;
  int readSide_ = -1;
  std::atomic<bool> done_{false};
  int reader_ = -1;  // the reader process
  std::thread feeder_;
};

}  // namespace kx::bench
