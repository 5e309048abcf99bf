// Semaphores and mutexes in the object table. A semaphore's count is a futex word changed only
// by compare-and-swap, so a process killed at any point leaves it consistent and a killed
// waiter leaves nothing behind. A mutex is a robust, recursive, process-shared pthread mutex:
// when its owner dies the next waiter gets EOWNERDEAD, makes it consistent and owns it.
#include <linux/futex.h>
#include <pthread.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>

#include "platform/last_error.h"
#include "platform/object_table.h"
#include "platform/sync_objects.h"
#include "platform/ticks.h"

#if defined(__SANITIZE_THREAD__)
#include <sanitizer/tsan_interface.h>
#endif

namespace plat {

using detail::ObjectKind;
using detail::ObjectSlot;

namespace {

// Carries out waits and releases on slots of the shared object table. Calls that take a handle
// look up its slot first, then act on memory that other processes may be using at the same time. A
// semaphore wait takes a count by compare-and-swap and sleeps on the count itself while it is 0; a
// release raises the count, then wakes the sleepers. Mutex calls translate pthread results into
// Windows ones. The shared-word calls need no slot: they sleep on an address the caller gives.
struct Deadline {
  bool infinite;
  // Absolute CLOCK_MONOTONIC time; for an infinite deadline it is merely the time of the call and
  // must not serve as a limit.
  struct timespec at;
};

// A fixed end time lets a wait that woke early go on without starting its time anew. With the
// clock at 10.7 s and 2500 ms, the sum is 12 s and 1200000000 ns, which the carry turns into 13 s
// and 200000000 ns; the kernel refuses a larger tv_nsec than 999999999.
Deadline deadlineAfter(DWORD timeoutMs) {
  Deadline deadline{timeoutMs == INFINITE, {}};
  clock_gettime(CLOCK_MONOTONIC, &deadline.at);
  if (!deadline.infinite) {
    deadline.at.tv_sec += timeoutMs / 1000;
    deadline.at.tv_nsec += static_cast<long>(timeoutMs % 1000) * 1000000L;
    if (deadline.at.tv_nsec >= 1000000000L) {
      deadline.at.tv_sec += 1;
      deadline.at.tv_nsec -= 1000000000L;
    }
  }
  return deadline;
}

// Sleeps while *word == expected, until woken or the deadline passes (false on time-out).
bool futexWait(int32_t* word, int32_t expected, const Deadline& deadline) {
  // FUTEX_WAIT_BITSET takes an absolute time, where plain FUTEX_WAIT takes a relative one.
  // FUTEX_PRIVATE_FLAG is left out because the waker may be in another process.
  long rc = ::syscall(SYS_futex, word, FUTEX_WAIT_BITSET, expected,
                      deadline.infinite ? nullptr : &deadline.at, nullptr, FUTEX_BITSET_MATCH_ANY);
  // A signal (EINTR) or a word that had already changed (EAGAIN) also gives true, so the caller
  // must look at the word again.
  return !(rc != 0 && errno == ETIMEDOUT);
}

void futexWakeAll(int32_t* word) { ::syscall(SYS_futex, word, FUTEX_WAKE, INT_MAX, nullptr, nullptr, 0); }

pthread_mutex_t* mutexOf(ObjectSlot& slot) { return reinterpret_cast<pthread_mutex_t*>(slot.mutex); }

bool initialiseMutex(ObjectSlot& slot, bool owned) {
  static_assert(sizeof(pthread_mutex_t) <= sizeof(ObjectSlot::mutex));
  pthread_mutexattr_t attributes;
  pthread_mutexattr_init(&attributes);
  pthread_mutexattr_setpshared(&attributes, PTHREAD_PROCESS_SHARED);
  // Without robustness a waiter would block for ever once the owner died holding the mutex.
  pthread_mutexattr_setrobust(&attributes, PTHREAD_MUTEX_ROBUST);
  pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
  int rc = pthread_mutex_init(mutexOf(slot), &attributes);
  pthread_mutexattr_destroy(&attributes);
  if (rc != 0) {
    SetLastError(errnoToWin(rc));
    return false;
  }
  // A fresh mutex: the try cannot fail. As a try it also tells a checker of lock orders
  // (ThreadSanitizer) that it never waits under the object table's lock.
  if (owned) pthread_mutex_trylock(mutexOf(slot));
  return true;
}

// pthread_mutex_clocklock, which ThreadSanitizer does not follow by itself: under it the lock is
// announced, so that the checker sees who owns the mutex and what its hand-over orders.
int clockLock(pthread_mutex_t* mutex, const Deadline& deadline) {
#if defined(__SANITIZE_THREAD__)
  __tsan_mutex_pre_lock(mutex, __tsan_mutex_try_lock);
  const int rc = pthread_mutex_clocklock(mutex, CLOCK_MONOTONIC, &deadline.at);
  const bool taken = rc == 0 || rc == EOWNERDEAD;
  __tsan_mutex_post_lock(mutex, taken ? __tsan_mutex_try_lock : __tsan_mutex_try_lock | __tsan_mutex_try_lock_failed, 0);
  return rc;
#else
  // With an infinite deadline a held mutex would time out here at once, so waitMutex sends
  // INFINITE to pthread_mutex_lock instead.
  return pthread_mutex_clocklock(mutex, CLOCK_MONOTONIC, &deadline.at);
#endif
}

// With a time-out of 0 the thread never sleeps. After a sleep that timed out, the loop still makes
// one last try for a count before it returns WAIT_TIMEOUT.
DWORD waitSemaphore(ObjectSlot& slot, DWORD timeoutMs) {
  std::atomic_ref<int32_t> count(slot.count);
  Deadline deadline = deadlineAfter(timeoutMs);
  bool timedOut = timeoutMs == 0;
  while (true) {
    int32_t current = count.load();
    while (current > 0) {
      if (count.compare_exchange_weak(current, current - 1)) return WAIT_OBJECT_0;
    }
    if (timedOut) return WAIT_TIMEOUT;
    std::atomic_ref<int32_t> waiters(slot.waiters);
    // The waiter counts itself in before it looks at the count again, and ReleaseSemaphore raises
    // the count before it reads waiters, so at least one of them sees the other. If the count
    // rises after this second look, the kernel's own comparison with 0 fails and the thread does
    // not sleep.
    waiters.fetch_add(1);
    if (count.load() == 0) timedOut = !futexWait(&slot.count, 0, deadline);
    waiters.fetch_sub(1);
  }
}

DWORD waitMutex(ObjectSlot& slot, DWORD timeoutMs) {
  pthread_mutex_t* mutex = mutexOf(slot);
  int rc;
  if (timeoutMs == INFINITE) {
    rc = pthread_mutex_lock(mutex);
  } else if (timeoutMs == 0) {
    rc = pthread_mutex_trylock(mutex);
    // A held mutex is EBUSY to trylock; for a zero wait that is a time-out.
    if (rc == EBUSY) rc = ETIMEDOUT;
  } else {
    rc = clockLock(mutex, deadlineAfter(timeoutMs));
  }
  switch (rc) {
    case 0:
      return WAIT_OBJECT_0;
    case EOWNERDEAD:
      // Unlocking without this call would leave the mutex unusable for good (ENOTRECOVERABLE).
      pthread_mutex_consistent(mutex);
      return WAIT_ABANDONED;
    case ETIMEDOUT:
      return WAIT_TIMEOUT;
    default:
      SetLastError(errnoToWin(rc));
      return WAIT_FAILED;
  }
}

HANDLE32 createObject(ObjectKind kind, const char* name,
                      const std::function<bool(ObjectSlot&)>& initialise) {
  // The last error is left as acquireObject set it, so the caller of a create can read it;
  // openObject clears it on success.
  detail::ObjectRef ref = detail::acquireObject(kind, name != nullptr ? name : "", true, initialise);
  return ref.slot != nullptr ? ref.id : 0;
}

HANDLE32 openObject(ObjectKind kind, const char* name) {
  if (name == nullptr || *name == '\0') {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  detail::ObjectRef ref = detail::acquireObject(kind, name, false, {});
  if (ref.slot == nullptr) return 0;
  SetLastError(ERROR_SUCCESS);
  return ref.id;
}

}  // namespace

HANDLE32 CreateSemaphore(const char* name, int32_t initialCount, int32_t maximumCount) {
  if (maximumCount <= 0 || initialCount < 0 || initialCount > maximumCount) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  return createObject(ObjectKind::Semaphore, name, [&](ObjectSlot& slot) {
    slot.count = initialCount;
    slot.maximum = maximumCount;
    return true;
  });
}

HANDLE32 OpenSemaphore(const char* name) { return openObject(ObjectKind::Semaphore, name); }

BOOL ReleaseSemaphore(HANDLE32 semaphore, int32_t count, int32_t* previous) {
  ObjectSlot* slot = detail::slotForHandle(semaphore, ObjectKind::Semaphore);
  if (slot == nullptr) return FALSE;
  if (count <= 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::atomic_ref<int32_t> value(slot->count);
  int32_t current = value.load();
  do {
    // Subtracting avoids the overflow that current + count could give. With maximum 5 and current
    // 3, a release of 3 exceeds the 2 left, so nothing is added.
    if (count > slot->maximum - current) {
      SetLastError(ERROR_TOO_MANY_POSTS);
      return FALSE;
    }
  } while (!value.compare_exchange_weak(current, current + count));
  if (previous != nullptr) *previous = current;
  // All sleepers wake even when fewer counts were added; those that find the count at 0 again go
  // back to sleep until their own deadline.
  if (std::atomic_ref<int32_t>(slot->waiters).load() > 0) futexWakeAll(&slot->count);
  return TRUE;
}

HANDLE32 CreateMutex(const char* name, bool initiallyOwned) {
  return createObject(ObjectKind::Mutex, name,
                      [&](ObjectSlot& slot) { return initialiseMutex(slot, initiallyOwned); });
}

HANDLE32 OpenMutex(const char* name) { return openObject(ObjectKind::Mutex, name); }

BOOL ReleaseMutex(HANDLE32 mutex) {
  ObjectSlot* slot = detail::slotForHandle(mutex, ObjectKind::Mutex);
  if (slot == nullptr) return FALSE;
  int rc = pthread_mutex_unlock(mutexOf(*slot));
  if (rc != 0) {
    SetLastError(rc == EPERM ? ERROR_NOT_OWNER : errnoToWin(rc));
    return FALSE;
  }
  return TRUE;
}

DWORD WaitForSingleObject(HANDLE32 object, DWORD timeoutMs) {
  // The kind is not known yet, so Free is passed and the switch reads it from the slot.
  ObjectSlot* slot = detail::slotForHandle(object, ObjectKind::Free);
  if (slot == nullptr) return WAIT_FAILED;
  switch (static_cast<ObjectKind>(slot->kind)) {
    case ObjectKind::Semaphore:
      return waitSemaphore(*slot, timeoutMs);
    case ObjectKind::Mutex:
      return waitMutex(*slot, timeoutMs);
    default:
      SetLastError(ERROR_INVALID_HANDLE);
      return WAIT_FAILED;
  }
}

DWORD WaitForObjectOrProcessEnd(HANDLE32 object, const ProcessRef& process, DWORD timeoutMs) {
  constexpr DWORD kProcessCheckMs = 100;
  const uint64_t start = GetTickCount64();
  DWORD slice = 0;  // the first look takes what is signalled now
  for (;;) {
    // The last slice is cut to the time left. With 250 ms and nothing signalled, the slices are 0,
    // 100, 100 and about 50 ms; with 0 ms there is a single look at the object and at the process.
    if (timeoutMs != INFINITE) {
      const uint64_t waited = GetTickCount64() - start;
      if (waited >= timeoutMs) slice = 0;
      else slice = std::min<DWORD>(slice, static_cast<DWORD>(timeoutMs - waited));
    }
    const DWORD result = WaitForSingleObject(object, slice);
    if (result != WAIT_TIMEOUT) return result;
    if (!IsProcessAlive(process)) return WAIT_OBJECT_0 + 1;
    if (timeoutMs != INFINITE && GetTickCount64() - start >= timeoutMs) return WAIT_TIMEOUT;
    slice = kProcessCheckMs;
  }
}

DWORD WaitForSharedWordChange(const uint32_t* word, uint32_t seen, DWORD timeoutMs) {
  auto* futexWord = const_cast<int32_t*>(reinterpret_cast<const int32_t*>(word));
  if (std::atomic_ref<int32_t>(*futexWord).load() != static_cast<int32_t>(seen)) return WAIT_OBJECT_0;
  const Deadline deadline = deadlineAfter(timeoutMs);
  long rc = 0;
  do {
    // After a signal the wait resumes with the same absolute deadline, so interruptions do not
    // lengthen it. EAGAIN means the word no longer holds seen and counts as a change.
    rc = ::syscall(SYS_futex, futexWord, FUTEX_WAIT_BITSET, static_cast<int32_t>(seen),
                   deadline.infinite ? nullptr : &deadline.at, nullptr, FUTEX_BITSET_MATCH_ANY);
  } while (rc != 0 && errno == EINTR);
  return rc != 0 && errno == ETIMEDOUT ? WAIT_TIMEOUT : WAIT_OBJECT_0;
}

void WakeSharedWordWaiters(const uint32_t* word) {
  futexWakeAll(const_cast<int32_t*>(reinterpret_cast<const int32_t*>(word)));
}

DWORD WaitForCountedWordChange(const uint32_t* word, uint32_t seen, DWORD timeoutMs,
                               uint32_t* waiters) {
  std::atomic_ref<uint32_t> count(*waiters);
  count.fetch_add(1);  // a full barrier: the word is read after the count is seen
  const DWORD result = WaitForSharedWordChange(word, seen, timeoutMs);
  count.fetch_sub(1);
  return result;
}

void WakeCountedWordWaiters(const uint32_t* word, const uint32_t* waiters) {
  // The word's change is ordered before the count is read (it may have been a plain store).
  std::atomic_thread_fence(std::memory_order_seq_cst);
  if (std::atomic_ref<uint32_t>(*const_cast<uint32_t*>(waiters)).load() != 0) WakeSharedWordWaiters(word);
}

BOOL CloseHandle(HANDLE32 object) { return detail::releaseObject(object) ? TRUE : FALSE; }

int32_t QuerySemaphoreCount(HANDLE32 semaphore) {
  ObjectSlot* slot = detail::slotForHandle(semaphore, ObjectKind::Semaphore);
  if (slot == nullptr) return -1;
  // A snapshot: other threads may change the count before the caller uses it.
  return std::atomic_ref<int32_t>(slot->count).load();
}

}  // namespace plat
