// The floor a serial reader cannot go below: a thread that reads a pseudo-terminal at the same
// 10 ms cadence as the server, one non-blocking read per turn and nothing else, while another
// thread feeds the terminal at a given byte rate in 10 ms pieces. Its CPU share is what the
// server's is compared with; it runs beside the server, so both are measured over the same
// window on the same machine load.
#pragma once

#include <atomic>
#include <thread>

#include "bench/process_usage.h"

namespace kx::bench {

class BareReader {
 public:
  // Starts feeding and reading bytesPerSecond; usage() is invalid when no pseudo-terminal could
  // be opened.
  explicit BareReader(double bytesPerSecond);
  ~BareReader();
  BareReader(const BareReader&) = delete;
  BareReader& operator=(const BareReader&) = delete;

  // The reader thread's usage so far.
  Usage usage() const;

 private:
  int feedSide_ = -1;
  int readSide_ = -1;
  std::atomic<bool> done_{false};
  std::atomic<int> readerThread_{0};
  std::thread feeder_;
  std::thread reader_;
};

}  // namespace kx::bench
