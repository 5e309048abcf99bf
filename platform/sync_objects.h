// Named semaphores and mutexes with the Windows lifetime and results. Objects live in a per-user
// table in shared memory; an object lives while some live process holds it, and references of
// dead processes are swept on the next open. A handle is a 32-bit id into that table: the same
// value works in every process of the user (a value stored in shared memory by one process can
// be waited on by another; the first use registers the using process as a holder).
//
// Semaphores have a maximum count. Mutexes are recursive and owned per thread; a mutex whose
// owner died is reported abandoned (WAIT_ABANDONED) to the next waiter, who then owns it.
// Failures return 0 / FALSE / WAIT_FAILED and set GetLastError.
#pragma once

#include "platform/process.h"
#include "platform/win_types.h"

namespace plat {

// Creates the semaphore, or opens it when it exists (GetLastError() == ERROR_ALREADY_EXISTS, the
// given counts ignored). name may be null or empty for an unnamed object. Returns 0 on failure
// (ERROR_INVALID_PARAMETER for bad counts, ERROR_INVALID_HANDLE when the name belongs to another
// kind of object).
HANDLE32 CreateSemaphore(const char* name, int32_t initialCount, int32_t maximumCount);

// Opens an existing semaphore; 0 and ERROR_FILE_NOT_FOUND when none lives under that name.
HANDLE32 OpenSemaphore(const char* name);

// Adds count; fails with ERROR_TOO_MANY_POSTS (count unchanged) when it would pass the maximum.
// previous (may be null) receives the count before the release.
BOOL ReleaseSemaphore(HANDLE32 semaphore, int32_t count, int32_t* previous);

// Creates the mutex (owned by the calling thread when initiallyOwned), or opens it when it
// exists (ERROR_ALREADY_EXISTS; initiallyOwned then takes no ownership). 0 on failure.
HANDLE32 CreateMutex(const char* name, bool initiallyOwned);
HANDLE32 OpenMutex(const char* name);

// Releases one level of ownership; FALSE with ERROR_NOT_OWNER when the caller is not the owner.
BOOL ReleaseMutex(HANDLE32 mutex);

// Waits for a semaphore (takes one count) or a mutex (takes ownership, recursively).
// Returns WAIT_OBJECT_0, WAIT_ABANDONED (mutex whose owner died: the caller now owns it),
// WAIT_TIMEOUT, or WAIT_FAILED with GetLastError (ERROR_INVALID_HANDLE for a dead id).
DWORD WaitForSingleObject(HANDLE32 object, DWORD timeoutMs);

// Waits for the object as WaitForSingleObject does, or until the recorded process has ended
// (WAIT_OBJECT_0 + 1), like a wait on the object and the process's handle for either: the
// object's result comes first when both hold. The process is looked at every 100 ms.
DWORD WaitForObjectOrProcessEnd(HANDLE32 object, const ProcessRef& process, DWORD timeoutMs);

// Wake-up words: a 32-bit word in shared memory that one process changes and others watch. A
// watcher sleeps while the word still holds `seen` (the value it last acted on), until a
// WakeSharedWordWaiters on the word or timeoutMs; WAIT_OBJECT_0 when woken or the word already
// differs, WAIT_TIMEOUT otherwise. A change made before the wait began is never slept through.
DWORD WaitForSharedWordChange(const uint32_t* word, uint32_t seen, DWORD timeoutMs);
// Wakes every thread of any process waiting on the word (call after changing it).
void WakeSharedWordWaiters(const uint32_t* word);
// The same with a count of the sleepers beside the word, so that the waker skips the system call
// when nobody sleeps: a waiter counts itself in before it looks at the word and out after its
// wait; the waker, after changing the word, wakes only when the count is not 0. Either the waiter
// sees the change or the waker sees the waiter, so no wake-up is lost. Every party of a word
// must use these two together (a waiter that does not count itself is not woken).
DWORD WaitForCountedWordChange(const uint32_t* word, uint32_t seen, DWORD timeoutMs,
                               uint32_t* waiters);
void WakeCountedWordWaiters(const uint32_t* word, const uint32_t* waiters);

// Drops this process's reference; the object ends when no live process holds it.
BOOL CloseHandle(HANDLE32 object);

// Current count of a semaphore (for diagnostics and tests); -1 with ERROR_INVALID_HANDLE.
int32_t QuerySemaphoreCount(HANDLE32 semaphore);

}  // namespace plat
