// Named semaphores and mutexes across real processes: maximum counts, blocking waits,
// abandonment after SIGKILL, sweeping of a killed creator's objects, ids shared by value.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>

#include <unistd.h>

#include "platform/last_error.h"
#include "platform/process.h"
#include "platform/shared_memory.h"
#include "platform/sync_objects.h"
#include "platform/ticks.h"
#include "platform/tests/support/child_process.h"

using namespace plat;

namespace {

// Child roles. Each gets the object name (or id) and a folder for its ready/done files.

int holdOwnedMutex(const std::vector<std::string>& args) {
  HANDLE32 mutex = CreateMutex(args[0].c_str(), true);
  if (mutex == 0) return 2;
  kxtest::writeFile(args[1] + "ready");
  Sleep(INFINITE);
  return 0;
}

int createObjectsAndWait(const std::vector<std::string>& args) {
  if (CreateSemaphore((args[0] + "-sem").c_str(), 0, 1) == 0) return 2;
  if (CreateMutex((args[0] + "-mutex").c_str(), false) == 0) return 3;
  kxtest::writeFile(args[1] + "ready");
  Sleep(INFINITE);
  return 0;
}

int releaseById(const std::vector<std::string>& args) {
  auto id = static_cast<HANDLE32>(std::stoul(args[0]));
  int32_t previous = -1;
  if (!ReleaseSemaphore(id, 1, &previous)) return 2;
  if (ReleaseSemaphore(id, 1, nullptr) || GetLastError() != ERROR_TOO_MANY_POSTS) return 3;
  return previous == 0 ? 0 : 4;
}

// Waits for the named semaphore; 0 when a release ended the wait.
int waitForRelease(const std::vector<std::string>& args) {
  HANDLE32 semaphore = OpenSemaphore(args[0].c_str());
  if (semaphore == 0) return 2;
  return WaitForSingleObject(semaphore, 60000) == WAIT_OBJECT_0 ? 0 : 3;
}

// Sleeps on the first word of the named mapping while it holds 0; 0 when a wake-up ended the
// wait with the word changed.
int waitForWordChange(const std::vector<std::string>& args) {
  SharedMapping mapping = SharedMapping::openExisting(args[0]);
  if (!mapping) return 2;
  auto* word = static_cast<uint32_t*>(mapping.data());
  if (WaitForSharedWordChange(word, 0, 60000) != WAIT_OBJECT_0) return 3;
  return std::atomic_ref<uint32_t>(*word).load() == 7 ? 0 : 4;
}

const bool kRoles = kxtest::runChildRoleIfRequested({
    {"wait-for-word-change", waitForWordChange},
    {"wait-for-release", waitForRelease},
    {"hold-owned-mutex", holdOwnedMutex},
    {"create-objects", createObjectsAndWait},
    {"release-by-id", releaseById},
});

class SyncObjects : public ::testing::Test {
 protected:
  kxtest::TempFolder folder_;
};

}  // namespace

TEST_F(SyncObjects, SemaphoreReleaseBeyondMaximumFailsAndKeepsCount) {
  struct Case {
    int32_t initial, maximum, release;
    bool ok;
    int32_t countAfter;
  };
  const Case cases[] = {
      {0, 1, 1, true, 1}, {1, 1, 1, false, 1}, {0, 3, 2, true, 2},
      {2, 3, 2, false, 2}, {0, 1, 0, false, 0}, {0, 1, -1, false, 0},
  };
  for (const Case& c : cases) {
    std::string name = kxtest::uniqueName("sem");
    HANDLE32 semaphore = CreateSemaphore(name.c_str(), c.initial, c.maximum);
    ASSERT_NE(semaphore, 0u);
    int32_t previous = -7;
    EXPECT_EQ(ReleaseSemaphore(semaphore, c.release, &previous), c.ok ? TRUE : FALSE);
    if (c.ok) {
      EXPECT_EQ(previous, c.initial);
    } else if (c.release > 0) {
      EXPECT_EQ(GetLastError(), ERROR_TOO_MANY_POSTS);
    }
    EXPECT_EQ(QuerySemaphoreCount(semaphore), c.countAfter);
    EXPECT_TRUE(CloseHandle(semaphore));
  }
}

TEST_F(SyncObjects, BadCountsAreRejected) {
  EXPECT_EQ(CreateSemaphore(nullptr, 0, 0), 0u);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(CreateSemaphore(nullptr, 2, 1), 0u);
  EXPECT_EQ(CreateSemaphore(nullptr, -1, 1), 0u);
}

TEST_F(SyncObjects, SecondReleaseInAnotherProcessFailsUsingTheIdValue) {
  HANDLE32 semaphore = CreateSemaphore(nullptr, 0, 1);   // unnamed: reachable only by id
  ASSERT_NE(semaphore, 0u);
  EXPECT_NE(semaphore & 0xFFFFu, 0u);
  auto child = kxtest::startChild("release-by-id", {std::to_string(semaphore)});
  ASSERT_EQ(WaitForProcess(child, 30000), WAIT_OBJECT_0);
  EXPECT_EQ(GetExitCodeProcess(child), 0u);
  EXPECT_EQ(QuerySemaphoreCount(semaphore), 1);
  EXPECT_EQ(WaitForSingleObject(semaphore, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(semaphore, 0), WAIT_TIMEOUT);
  CloseHandle(semaphore);
}

TEST_F(SyncObjects, WaitBlocksUntilAnotherProcessReleases) {
  std::string name = kxtest::uniqueName("sem");
  HANDLE32 semaphore = CreateSemaphore(name.c_str(), 0, 1);
  ASSERT_NE(semaphore, 0u);
  EXPECT_EQ(WaitForSingleObject(semaphore, 50), WAIT_TIMEOUT);
  auto child = kxtest::startChild("wait-for-release", {name});
  ASSERT_TRUE(kxtest::waitUntilSleepingIn(child.pid, child.pid, kxtest::isSemaphoreWait)) << "the child waits";
  EXPECT_TRUE(ReleaseSemaphore(semaphore, 1, nullptr));
  EXPECT_EQ(WaitForProcess(child, 30000), WAIT_OBJECT_0);
  EXPECT_EQ(GetExitCodeProcess(child), 0u) << "the release in this process ended its wait";
  EXPECT_EQ(QuerySemaphoreCount(semaphore), 0);
  CloseHandle(semaphore);
}

// A wait on a hand-shake semaphore and on the partner process: it ends with the semaphore when
// that is released (first, when both hold), with the partner's end when the partner is gone
// (also when it ends during the wait), else at its time-out.
TEST_F(SyncObjects, AWaitEndsWhenThePartnerProcessEnds) {
  std::string name = kxtest::uniqueName("sem");
  HANDLE32 semaphore = CreateSemaphore(name.c_str(), 0, 1);
  ASSERT_NE(semaphore, 0u);
  auto partner = kxtest::startChild("create-objects", {name + "-partner", folder_.path()});
  ASSERT_TRUE(kxtest::waitForFile(folder_ / "ready"));
  EXPECT_EQ(WaitForObjectOrProcessEnd(semaphore, partner, 250), WAIT_TIMEOUT);
  ASSERT_TRUE(ReleaseSemaphore(semaphore, 1, nullptr));
  EXPECT_EQ(WaitForObjectOrProcessEnd(semaphore, partner, INFINITE), WAIT_OBJECT_0);

  std::thread killer([&] { kxtest::killAndReap(partner); });
  EXPECT_EQ(WaitForObjectOrProcessEnd(semaphore, partner, INFINITE), WAIT_OBJECT_0 + 1);
  killer.join();
  ASSERT_TRUE(ReleaseSemaphore(semaphore, 1, nullptr));
  EXPECT_EQ(WaitForObjectOrProcessEnd(semaphore, partner, INFINITE), WAIT_OBJECT_0)
      << "a signalled object comes first";
  EXPECT_EQ(WaitForObjectOrProcessEnd(semaphore, partner, 0), WAIT_OBJECT_0 + 1);
  CloseHandle(semaphore);
}

TEST_F(SyncObjects, MutexOfKilledOwnerIsAbandonedToTheNextWaiter) {
  std::string name = kxtest::uniqueName("mutex");
  auto child = kxtest::startChild("hold-owned-mutex", {name, folder_.path()});
  ASSERT_TRUE(kxtest::waitForFile(folder_ / "ready"));
  HANDLE32 mutex = OpenMutex(name.c_str());
  ASSERT_NE(mutex, 0u);
  EXPECT_EQ(WaitForSingleObject(mutex, 20), WAIT_TIMEOUT);
  kxtest::killAndReap(child);

  EXPECT_EQ(WaitForSingleObject(mutex, 30000), WAIT_ABANDONED);
  // The waiter owns it now: another thread cannot take it, and the owner releases it once.
  std::thread other([&] { EXPECT_EQ(WaitForSingleObject(mutex, 20), WAIT_TIMEOUT); });
  other.join();
  EXPECT_TRUE(ReleaseMutex(mutex));
  EXPECT_FALSE(ReleaseMutex(mutex));
  EXPECT_EQ(GetLastError(), ERROR_NOT_OWNER);
  EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_OBJECT_0);
  EXPECT_TRUE(ReleaseMutex(mutex));
  CloseHandle(mutex);
}

TEST_F(SyncObjects, MutexIsRecursiveAndOwnedPerThread) {
  HANDLE32 mutex = CreateMutex(kxtest::uniqueName("mutex").c_str(), true);
  ASSERT_NE(mutex, 0u);
  EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_OBJECT_0);
  std::thread stranger([&] {
    EXPECT_FALSE(ReleaseMutex(mutex));
    EXPECT_EQ(GetLastError(), ERROR_NOT_OWNER);
    EXPECT_EQ(WaitForSingleObject(mutex, 20), WAIT_TIMEOUT);
  });
  stranger.join();
  EXPECT_TRUE(ReleaseMutex(mutex));
  EXPECT_TRUE(ReleaseMutex(mutex));
  EXPECT_FALSE(ReleaseMutex(mutex));
  std::thread taker([&] {
    EXPECT_EQ(WaitForSingleObject(mutex, 30000), WAIT_OBJECT_0);
    EXPECT_TRUE(ReleaseMutex(mutex));
  });
  taker.join();
  CloseHandle(mutex);
}

TEST_F(SyncObjects, ObjectsOfAKilledCreatorAreGoneAtTheNextOpen) {
  std::string name = kxtest::uniqueName("objs");
  auto child = kxtest::startChild("create-objects", {name, folder_.path()});
  ASSERT_TRUE(kxtest::waitForFile(folder_ / "ready"));
  kxtest::killAndReap(child);

  EXPECT_EQ(OpenSemaphore((name + "-sem").c_str()), 0u);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(OpenMutex((name + "-mutex").c_str()), 0u);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  // Created afresh, with the counts given now.
  HANDLE32 semaphore = CreateSemaphore((name + "-sem").c_str(), 1, 1);
  EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
  EXPECT_EQ(QuerySemaphoreCount(semaphore), 1);
  CloseHandle(semaphore);
}

TEST_F(SyncObjects, CreateOpensALiveObjectAndNamesAreOneNamespace) {
  std::string name = kxtest::uniqueName("shared");
  HANDLE32 first = CreateSemaphore(name.c_str(), 0, 1);
  ASSERT_NE(first, 0u);
  HANDLE32 second = CreateSemaphore(name.c_str(), 1, 5);
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  EXPECT_EQ(second, first);
  EXPECT_TRUE(ReleaseSemaphore(second, 1, nullptr));
  EXPECT_FALSE(ReleaseSemaphore(first, 1, nullptr));   // maximum of the first creation

  EXPECT_EQ(CreateMutex(name.c_str(), false), 0u);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_EQ(OpenMutex(name.c_str()), 0u);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);

  // Two references: the object lives until both are closed.
  EXPECT_TRUE(CloseHandle(first));
  EXPECT_NE(OpenSemaphore(name.c_str()), 0u);
  EXPECT_TRUE(CloseHandle(first));
  EXPECT_TRUE(CloseHandle(first));
  EXPECT_EQ(OpenSemaphore(name.c_str()), 0u);
  EXPECT_EQ(WaitForSingleObject(first, 0), WAIT_FAILED);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST_F(SyncObjects, HandleIdsAreNeverZeroModulo65536) {
  std::vector<HANDLE32> handles;
  for (int i = 0; i < 40; ++i) {
    HANDLE32 h = (i % 2) ? CreateMutex(nullptr, false) : CreateSemaphore(nullptr, 0, 1);
    ASSERT_NE(h, 0u);
    EXPECT_NE(h & 0xFFFFu, 0u);
    EXPECT_NE(h, INVALID_HANDLE32);
    handles.push_back(h);
  }
  for (HANDLE32 h : handles) EXPECT_TRUE(CloseHandle(h));
  for (HANDLE32 h : handles) EXPECT_FALSE(CloseHandle(h));
}

TEST_F(SyncObjects, ConcurrentWaitersEachTakeOneCount) {
  HANDLE32 semaphore = CreateSemaphore(nullptr, 0, 100);
  std::atomic<int> taken{0};
  std::vector<std::thread> waiters;
  for (int i = 0; i < 4; ++i) {
    waiters.emplace_back([&] {
      for (int k = 0; k < 25; ++k) {
        if (WaitForSingleObject(semaphore, 60000) == WAIT_OBJECT_0) ++taken;
      }
    });
  }
  for (int i = 0; i < 100; ++i) {
    while (!ReleaseSemaphore(semaphore, 1, nullptr)) std::this_thread::yield();
  }
  for (auto& t : waiters) t.join();
  EXPECT_EQ(taken.load(), 100);
  EXPECT_EQ(QuerySemaphoreCount(semaphore), 0);
  CloseHandle(semaphore);
}

TEST_F(SyncObjects, AWaiterKilledWhileWaitingLeavesTheSemaphoreWorking) {
  std::string name = kxtest::uniqueName("sem");
  HANDLE32 semaphore = CreateSemaphore(name.c_str(), 0, 1);
  ASSERT_NE(semaphore, 0u);
  auto child = kxtest::startChild("wait-for-release", {name});
  ASSERT_TRUE(kxtest::waitUntilSleepingIn(child.pid, child.pid, kxtest::isSemaphoreWait)) << "the child waits";
  kxtest::killAndReap(child);

  EXPECT_TRUE(ReleaseSemaphore(semaphore, 1, nullptr));
  EXPECT_EQ(QuerySemaphoreCount(semaphore), 1);
  EXPECT_FALSE(ReleaseSemaphore(semaphore, 1, nullptr));
  EXPECT_EQ(WaitForSingleObject(semaphore, 30000), WAIT_OBJECT_0);
  // A waiter that sleeps in the wait is woken by a release.
  const int waiter = kxtest::currentThreadId();
  std::thread releaser([&] {
    EXPECT_TRUE(kxtest::waitUntilSleepingIn(::getpid(), waiter, kxtest::isSemaphoreWait));
    ReleaseSemaphore(semaphore, 1, nullptr);
  });
  EXPECT_EQ(WaitForSingleObject(semaphore, 60000), WAIT_OBJECT_0);
  releaser.join();
  CloseHandle(semaphore);
}

// A wake-up word: a wait ends at once when the word already differs from what the waiter saw,
// runs to its bound when nothing changes, and ends when another process changes it and wakes.
TEST_F(SyncObjects, ASharedWordWaitEndsWhenAnotherProcessChangesTheWordAndWakes) {
  const std::string name = kxtest::uniqueName("word");
  SharedMapping mapping = SharedMapping::create(name, 4096);
  ASSERT_TRUE(mapping);
  auto* word = static_cast<uint32_t*>(mapping.data());
  std::atomic_ref<uint32_t>(*word).store(5);
  EXPECT_EQ(WaitForSharedWordChange(word, 4, INFINITE), WAIT_OBJECT_0) << "changed before the wait";
  EXPECT_EQ(WaitForSharedWordChange(word, 5, 20), WAIT_TIMEOUT) << "unchanged, nobody wakes";
  WakeSharedWordWaiters(word);  // no waiter: nothing happens

  std::atomic_ref<uint32_t>(*word).store(0);
  auto child = kxtest::startChild("wait-for-word-change", {name});
  ASSERT_TRUE(kxtest::waitUntilSleepingIn(child.pid, child.pid, kxtest::isSemaphoreWait)) << "the child sleeps";
  std::atomic_ref<uint32_t>(*word).store(7);
  WakeSharedWordWaiters(word);
  ASSERT_EQ(WaitForProcess(child, 30000), WAIT_OBJECT_0);
  EXPECT_EQ(GetExitCodeProcess(child), 0u) << "the wake-up in this process ended its wait";
}

// A counted wake-up word: the waker makes no system call while nobody sleeps, yet no wake-up is
// lost. In each round the word changes just as the waiter counts itself in and goes to sleep
// (the waker starts the moment the waiter is done with the previous round); every wait must end
// by the change, none at its bound, and the waiter is counted out at the end.
TEST_F(SyncObjects, ACountedWordWaitNeverMissesAChangeRacingItsStart) {
  alignas(4) uint32_t word = 0;
  alignas(4) uint32_t waiters = 0;
  constexpr uint32_t kRounds = 20000;
  std::atomic<uint32_t> roundsDone{0};
  std::atomic<bool> missed{false};
  std::thread waiter([&] {
    for (uint32_t round = 1; round <= kRounds && !missed; ++round) {
      roundsDone.store(round - 1);
      while (std::atomic_ref<uint32_t>(word).load() != round) {
        if (WaitForCountedWordChange(&word, round - 1, 2000, &waiters) == WAIT_TIMEOUT) {
          missed = true;
          break;
        }
      }
    }
    roundsDone.store(kRounds);
  });
  for (uint32_t round = 1; round <= kRounds && !missed; ++round) {
    while (roundsDone.load() != round - 1 && !missed) {
    }
    // A delay that varies from round to round: the change falls before, while and after the
    // waiter counts itself in and sleeps.
    for (uint32_t spin = 0; spin < (round * 7919u) % 4096u; ++spin) {
      std::atomic_signal_fence(std::memory_order_seq_cst);
    }
    std::atomic_ref<uint32_t>(word).store(round, std::memory_order_relaxed);
    WakeCountedWordWaiters(&word, &waiters);
  }
  waiter.join();
  EXPECT_FALSE(missed) << "a change was slept through until the wait's bound";
  EXPECT_EQ(std::atomic_ref<uint32_t>(word).load(), kRounds);
  EXPECT_EQ(std::atomic_ref<uint32_t>(waiters).load(), 0u);
}
