// Internal to the platform layer: the per-user table of kernel objects in shared memory behind
// sync_objects.h and shared_memory.h. Each slot is one object: its kind, name, holders (process
// id + start time + reference count) and the state its kind needs. An object lives while a live
// process holds it; references of dead processes are swept whenever a name is looked up or a
// free slot is needed. A handle is (generation << 16) | (slot index + 1): never 0 mod 65536.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/win_types.h"

namespace plat::detail {

enum class ObjectKind : uint32_t { Free = 0, Semaphore = 1, Mutex = 2, Mapping = 3, Section = 4 };

inline constexpr int kMaxHolders = 32;
inline constexpr int kNameLength = 128;

struct ObjectHolder {
  int32_t pid;
  uint32_t refs;
  uint64_t startTime;
};

struct ObjectSlot {
  uint32_t kind;
  uint32_t generation;
  char name[kNameLength];
  int32_t count;          // semaphore count (futex word)
  int32_t maximum;        // semaphore maximum
  int32_t waiters;        // semaphore: threads that may sleep on count (a killed one stays
                          // counted, which costs only needless wake-ups)
  uint64_t size;          // mapping or section size in bytes
  int32_t initialising;   // section: 1 while its first holder sets it up (futex word)
  int32_t initPid;        // section: the process setting it up
  uint64_t initStartTime;
  alignas(16) unsigned char mutex[64];   // robust process-shared mutex (mutex kind)
  ObjectHolder holders[kMaxHolders];
};

// Result of a lookup: the slot (mapped in this process), its handle, and whether it existed.
struct ObjectRef {
  ObjectSlot* slot = nullptr;
  HANDLE32 id = 0;
  bool existed = false;
};

// Under the table lock: finds the live object of that name (any kind: a different kind fails
// with ERROR_INVALID_HANDLE), or when create is set makes a new one and calls initialise on it
// (a false result abandons the creation). The calling process becomes a holder. Unnamed objects
// (empty name) are always new. On failure slot is null and GetLastError is set.
ObjectRef acquireObject(ObjectKind kind, const std::string& name, bool create,
                        const std::function<bool(ObjectSlot&)>& initialise);

// The slot of a handle, registering the calling process as a holder on its first use of the id
// in this process. Null with ERROR_INVALID_HANDLE when the id names no live object of the kind
// (kind Free accepts any kind).
ObjectSlot* slotForHandle(HANDLE32 id, ObjectKind kind);

// Drops one reference of the calling process; the object ends when no live holder is left.
bool releaseObject(HANDLE32 id);

// Live processes holding the object (sweeps dead ones first).
int liveHolderCount(HANDLE32 id);
// The same for the live object of that name and kind; 0 when there is none.
int liveHolderCountByName(ObjectKind kind, const std::string& name);

// Runs fn under the table lock (for state changes that must not race a sweep).
void withTableLocked(const std::function<void()>& fn);

// Backing file of a mapping or section slot.
std::string backingPath(const ObjectSlot& slot, HANDLE32 id);

// The table's folder for backing files (inside RuntimeFolder, private).
std::string sharedMemoryFolder();

}  // namespace plat::detail

namespace plat::detail {

// The handle of a slot as it is now (its generation and index).
HANDLE32 handleOf(const ObjectSlot& slot);

// Like acquireObject for an id another process published: adds one reference of the calling
// process. Null slot with ERROR_INVALID_HANDLE when the id names no live object of the kind.
ObjectRef acquireObjectById(HANDLE32 id, ObjectKind kind);

// True when the process recorded as a holder (pid, start time) still runs.
bool holderAlive(int32_t pid, uint64_t startTime);

}  // namespace plat::detail
