// Atomic operations on 32-bit words in shared memory (counters and flags that several processes
// update), as std::atomic_ref over the plain field. Results follow the Windows functions:
// Increment/Decrement return the new value, Exchange/CompareExchange/ExchangeAdd the old one.
#pragma once

#include <atomic>
#include <cstdint>

namespace plat {

inline int32_t InterlockedIncrement(int32_t* value) {
  return std::atomic_ref<int32_t>(*value).fetch_add(1) + 1;
}
inline int32_t InterlockedDecrement(int32_t* value) {
  return std::atomic_ref<int32_t>(*value).fetch_sub(1) - 1;
}
inline int32_t InterlockedExchange(int32_t* target, int32_t value) {
  return std::atomic_ref<int32_t>(*target).exchange(value);
}
inline int32_t InterlockedExchangeAdd(int32_t* target, int32_t value) {
  return std::atomic_ref<int32_t>(*target).fetch_add(value);
}
inline int32_t InterlockedCompareExchange(int32_t* target, int32_t exchange, int32_t comparand) {
  std::atomic_ref<int32_t>(*target).compare_exchange_strong(comparand, exchange);
  return comparand;
}
// Plain 32-bit load and store that another process sees whole.
inline int32_t InterlockedRead(const int32_t* value) {
  return std::atomic_ref<int32_t>(*const_cast<int32_t*>(value)).load();
}
inline void InterlockedWrite(int32_t* target, int32_t value) {
  std::atomic_ref<int32_t>(*target).store(value);
}

}  // namespace plat
