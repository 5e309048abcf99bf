// The instance's optional calculated-channel library (KXCLC + instance code) and its one
// export CalcChan(pointer, mode, count).
#pragma once

#include <cstdint>

#include "common/object_names.h"
#include "platform/dynamic_library.h"

namespace kx::server {

class CalcChannelBinding {
 public:
  // Loads "KXCLC<code>.DLL" from the usual places; absent is fine.
  void load(const InstanceCode& code);
  bool present() const { return calcChan_ != nullptr; }
  void call(void* pointer, int32_t mode, int32_t count) const {
    if (calcChan_) calcChan_(pointer, mode, count);
  }

 private:
  plat::Library library_;
  int32_t (*calcChan_)(void*, int32_t, int32_t) = nullptr;
};

}  // namespace kx::server
