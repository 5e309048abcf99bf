// The serial event thread: reads with a short first-byte time-out so that a stop is seen soon.
#include "devicemanager/transport/comm_thread.h"

#include <chrono>
#include <utility>

#include "ui/window/message_queue.h"

namespace kx::dm {
namespace {

constexpr plat::DWORD kWaitMs = 20;  // longest wait for a first byte before the stop is looked at

}  // namespace

CommEventThread::CommEventThread(plat::SerialPort& port, ui::HWND notifyWindow, ui::UINT notifyMessage,
                                 size_t holdLimit)
    : port_(port), notifyWindow_(notifyWindow), notifyMessage_(notifyMessage), holdLimit_(holdLimit) {
  // Reads return as soon as bytes are there, or after kWaitMs without any.
  port_.SetTimeouts({plat::MAXDWORD, plat::MAXDWORD, kWaitMs, 0, 0});
  thread_ = std::thread([this] { run(); });
}

CommEventThread::~CommEventThread() { stop(); }

void CommEventThread::stop() {
  stop_ = true;
  // A read waiting for a first byte ends now rather than at its time-out.
  if (thread_.joinable()) port_.Purge(plat::PURGE_RXABORT);
  if (thread_.joinable()) thread_.join();
}

std::deque<std::vector<uint8_t>> CommEventThread::take() {
  std::lock_guard<std::mutex> guard(lock_);
  noticePending_ = false;
  held_ = 0;
  return std::exchange(inbox_, {});
}

void CommEventThread::run() {
  using Clock = std::chrono::steady_clock;
  std::vector<uint8_t> buffer(4096);
  while (!stop_) {
    {
      std::lock_guard<std::mutex> guard(lock_);
      if (held_ >= holdLimit_) {
        std::this_thread::sleep_for(std::chrono::milliseconds(kWaitMs / 4));
        continue;
      }
    }
    const auto started = Clock::now();
    plat::DWORD got = 0;
    const bool ok = port_.Read(buffer.data(), static_cast<plat::DWORD>(buffer.size()), &got);
    if (got > 0) {
      bool notify = false;
      {
        std::lock_guard<std::mutex> guard(lock_);
        inbox_.emplace_back(buffer.begin(), buffer.begin() + got);
        held_ += got;
        notify = !noticePending_;
        noticePending_ = true;
      }
      if (notify) ui::PostMessage(notifyWindow_, notifyMessage_, 0, 0);
      continue;
    }
    if (stop_) break;
    // A port that reports nothing at once (hung up, or failing) is asked again only after the
    // usual wait, so the thread never spins.
    if (!ok || Clock::now() - started < std::chrono::milliseconds(kWaitMs / 2))
      std::this_thread::sleep_for(std::chrono::milliseconds(kWaitMs));
  }
}

}  // namespace kx::dm
