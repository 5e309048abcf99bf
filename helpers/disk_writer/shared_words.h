// Reading the control block's words that another process writes while the disk writer reads them.
#pragma once

#include <atomic>
#include <cstring>

namespace kx::dsk {

// A word at an offset the packed record may leave unaligned, read after a fence so that every
// look sees memory anew.
template <typename T>
T Load(const T& field) {
  std::atomic_thread_fence(std::memory_order_acquire);
  T value;
  std::memcpy(&value, &field, sizeof value);
  return value;
}

}  // namespace kx::dsk
