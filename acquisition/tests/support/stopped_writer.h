// Test support: the instance's disk writer stopped where it waits (SIGSTOP), so that the
// acquisition program's next wait for it stays unanswered until the test lets it go on.
#pragma once

#include <gtest/gtest.h>

#include <signal.h>

#include <cstdint>
#include <string>

#include "common/object_names.h"
#include "platform/dynamic_library.h"
#include "platform/object_table.h"
#include "testing/server/acquisition_double.h"

namespace kx::acq::test {

class StoppedWriter {
 public:
  ~StoppedWriter() { resume(); }
  // Stops the writer the instance's process table names (slot 3). Only once it holds both
  // hand-shake objects and waits for a request: while it opens them it holds the table of named
  // objects, and stopped there it would hold up the program too.
  void stop(const plat::Library& driver, const InstanceCode& code, std::uint32_t timeoutMs) {
    const auto get = driver ? driver.proc<std::int32_t (*)(std::uint32_t)>("GetDevProcess") : nullptr;
    ASSERT_NE(get, nullptr);
    pid_ = get(3);
    ASSERT_GT(pid_, 0);
    const std::string handshakeMutex = objectName(kKivrelMutexName, code);
    ASSERT_TRUE(kx::testing::WaitUntil(timeoutMs, [&] {
      return plat::detail::liveHolderCountByName(plat::detail::ObjectKind::Mutex, handshakeMutex) >= 2;
    })) << "the program and its disk writer hold the hand-shake mutex";
    ASSERT_EQ(::kill(pid_, SIGSTOP), 0);
    stopped_ = true;
  }
  void resume() {
    if (stopped_) ::kill(pid_, SIGCONT);
    stopped_ = false;
  }
  void killWriter() {
    if (stopped_) ::kill(pid_, SIGKILL);
    stopped_ = false;
  }
  bool stopped() const { return stopped_; }
  std::int32_t pid() const { return pid_; }

 private:
  std::int32_t pid_ = -1;
  bool stopped_ = false;
};

}  // namespace kx::acq::test
