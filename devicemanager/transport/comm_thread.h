// The event thread of an open serial port: it waits for bytes, reads what has arrived, keeps it
// in an inbox and posts one notice to a window of the owning thread, which takes the inbox's
// chunks (one receive event each). It never waits for the owning thread; stop() aborts the read
// it waits in, so it ends at once (within one read time-out on a port that cannot abort reads).
// While the owner leaves more than `holdLimit` bytes untaken the thread stops
// reading, so the port's own queue holds the rest.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/serial_port.h"
#include "ui/base/win_types.h"

namespace kx::dm {

class CommEventThread {
 public:
  CommEventThread(plat::SerialPort& port, ui::HWND notifyWindow, ui::UINT notifyMessage, size_t holdLimit);
  ~CommEventThread();
  CommEventThread(const CommEventThread&) = delete;
  CommEventThread& operator=(const CommEventThread&) = delete;

  // Ends the thread and waits for it (it is never waiting for the owner).
  void stop();
  // The chunks received since the last call (owning thread).
  std::deque<std::vector<uint8_t>> take();

 private:
  void run();

  plat::SerialPort& port_;
  ui::HWND notifyWindow_;
  ui::UINT notifyMessage_;
  size_t holdLimit_;
  std::mutex lock_;
  std::deque<std::vector<uint8_t>> inbox_;
  size_t held_ = 0;
  bool noticePending_ = false;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace kx::dm
