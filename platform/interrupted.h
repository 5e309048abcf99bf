// A system call that a signal interrupted before it did anything fails with EINTR: the platform
// calls it again. This is the one place that does so.
#pragma once

#include <cerrno>

namespace plat {

// Runs `call` until it does not fail with EINTR (a result below zero with errno EINTR): the
// result of the last run, errno as that run left it.
template <typename Call>
auto RetryOnInterrupt(Call call) -> decltype(call()) {
  for (;;) {
    const auto result = call();
    if (!(result < 0 && errno == EINTR)) return result;
  }
}

}  // namespace plat
