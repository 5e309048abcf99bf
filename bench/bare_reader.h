// The floor a serial reader cannot go below: a thread that reads a pseudo-terminal at the same
// 10 ms cadence as the server, one non-blocking read per turn and nothing else, while another
// thread feeds the terminal at a given byte rate in 10 ms pieces. Its CPU share is what the
// server's is compared with.
#pragma once

#include "bench/process_usage.h"

namespace kx::bench {

// The reader thread's CPU share and wake-ups per second over `seconds` of reading bytesPerSecond;
// all zero when no pseudo-terminal could be opened.
UsageRate BareReader(double bytesPerSecond, double seconds);

}  // namespace kx::bench
