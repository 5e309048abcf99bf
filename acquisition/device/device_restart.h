// The device-restart thread: the driver's reconnect of an Ethernet instrument that quit, run on a
// thread of its own while the main thread goes on. At most one runs at a time: a start while one
// still runs does nothing, and a thread that ended by itself is joined before the next starts.
// It is never killed: ending it first waits for it to end by itself, then asks it to stop (the
// driver's stop request wakes it from its pauses and it lets go of the device semaphore), and
// joins it.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>

namespace kx::acq {

class DeviceRestart {
 public:
  DeviceRestart() = default;
  DeviceRestart(const DeviceRestart&) = delete;
  DeviceRestart& operator=(const DeviceRestart&) = delete;
  // A thread still held is asked to stop and joined.
  ~DeviceRestart();

  // Runs `body` on a new thread unless one is still running: true when it started.
  // `requestStop` asks the body to end early (see end()).
  bool start(std::function<void()> body, std::function<void()> requestStop);
  // A thread was started and not yet ended with end() (it may have finished its work).
  bool held() const { return thread_.joinable(); }
  // A thread runs its body now.
  bool running() const { return held() && !done_->load(); }
  // Threads started so far.
  unsigned started() const { return started_; }

  // Ends the thread when one is held: waits up to `waitMs` for it to finish by itself, then asks
  // it to stop every 10 ms until it has finished, and joins it.
  void end(std::uint32_t waitMs);

 private:
  std::thread thread_;
  std::shared_ptr<std::atomic<bool>> done_ = std::make_shared<std::atomic<bool>>(true);
  std::function<void()> requestStop_;
  unsigned started_ = 0;
};

}  // namespace kx::acq
