// Atomic updates of a counter in shared memory by several processes at once.
#include <gtest/gtest.h>

#include "platform/interlocked.h"
#include "platform/process.h"
#include "platform/shared_memory.h"
#include "platform/tests/support/child_process.h"

using namespace plat;

namespace {

// Checks what the interlocked calls return on a local variable, then has the test process and two
// children run in the "hammer" role increment one int32_t at the start of a named mapping. The
// children open that mapping by the name in their first argument, so it must be created before
// they start.
constexpr int kIncrements = 200000;

int hammer(const std::vector<std::string>& args) {
  SharedMapping mapping = SharedMapping::openExisting(args[0]);
  // A distinct exit code shows up in the parent's exit code checks, apart from a wrong total.
  if (!mapping) return 2;
  auto* counter = static_cast<int32_t*>(mapping.data());
  for (int i = 0; i < kIncrements; ++i) InterlockedIncrement(counter);
  return 0;
}

const bool kRoles = kxtest::runChildRoleIfRequested({{"hammer", hammer}});

}  // namespace

TEST(Interlocked, ResultsFollowTheWindowsFunctions) {
  int32_t value = 5;
  EXPECT_EQ(InterlockedIncrement(&value), 6);
  EXPECT_EQ(InterlockedDecrement(&value), 5);
  // Returns the value before the addition, 5, and leaves 15 for the next exchange to return.
  EXPECT_EQ(InterlockedExchangeAdd(&value, 10), 5);
  EXPECT_EQ(InterlockedExchange(&value, 1), 15);
  EXPECT_EQ(InterlockedCompareExchange(&value, 9, 2), 1);   // no match: unchanged
  EXPECT_EQ(value, 1);
  EXPECT_EQ(InterlockedCompareExchange(&value, 9, 1), 1);
  EXPECT_EQ(InterlockedRead(&value), 9);
}

TEST(Interlocked, ProcessesIncrementASharedCounterWithoutLosingUpdates) {
  std::string name = kxtest::uniqueName("counter");
  SharedMapping mapping = SharedMapping::create(name, 4096);
  ASSERT_TRUE(mapping);
  auto* counter = static_cast<int32_t*>(mapping.data());
  auto first = kxtest::startChild("hammer", {name});
  auto second = kxtest::startChild("hammer", {name});
  for (int i = 0; i < kIncrements; ++i) InterlockedIncrement(counter);
  ASSERT_EQ(WaitForProcess(first, 60000), WAIT_OBJECT_0);
  ASSERT_EQ(WaitForProcess(second, 60000), WAIT_OBJECT_0);
  EXPECT_EQ(GetExitCodeProcess(first), 0u);
  EXPECT_EQ(GetExitCodeProcess(second), 0u);
  // Three processes add 200000 each to a counter that starts at zero, giving 600000; a lost update
  // would leave less. Both children have ended by now, so the total is final.
  EXPECT_EQ(InterlockedRead(counter), 3 * kIncrements);
}
