// The device-restart thread (see device_restart.h).
#include "acquisition/device/device_restart.h"

#include "platform/ticks.h"

namespace kx::acq {

DeviceRestart::~DeviceRestart() { end(0); }

bool DeviceRestart::start(std::function<void()> body, std::function<void()> requestStop) {
  if (running()) return false;
  if (thread_.joinable()) thread_.join();  // ended by itself
  requestStop_ = std::move(requestStop);
  auto done = std::make_shared<std::atomic<bool>>(false);
  done_ = done;
  thread_ = std::thread([body = std::move(body), done] {
    body();
    done->store(true);
  });
  ++started_;
  return true;
}

void DeviceRestart::end(std::uint32_t waitMs) {
  if (!thread_.joinable()) return;
  const std::uint64_t start = plat::GetTickCount64();
  while (!done_->load() && plat::GetTickCount64() - start < waitMs) plat::Sleep(10);
  // A stop request reaches only a restart that has begun: it is repeated until the thread ends.
  while (!done_->load() && requestStop_) {
    requestStop_();
    plat::Sleep(10);
  }
  thread_.join();
}

}  // namespace kx::acq
