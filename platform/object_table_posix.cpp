// The per-user object table: a file in the runtime folder mapped by every process, guarded by a
// robust process-shared mutex (a process killed while holding it does not block the others).
// The table is rebuilt when it was made before the last boot, since its locks would name
// threads that no longer exist.
#include <fcntl.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <atomic>
#include <unordered_set>

#include "platform/folders.h"
#include "platform/last_error.h"
#include "platform/object_table.h"
#include "platform/process.h"
#include "platform/syscalls.h"

namespace plat::detail {

namespace {

// Keeps the user's shared objects in one mapped file and gives them out as handles. openTable maps
// the file and, under a file lock, sets it up if needed; sweptTable then clears dead objects once
// per process. Operations that change holders take the table mutex through TableLock, find a slot
// by name or handle, and add or drop this process's holder entry; a slot left without live holders
// is freed along with its backing file. g_registered notes the handles this process already holds,
// which lets slotForHandle answer for them without the mutex.
constexpr uint32_t kTableMagic = 0x4B584F54u;   // "KXOT"
// Raise this whenever the layout of TableHeader or ObjectSlot changes: the slotSize check notices
// a changed size, but not fields that swap places.
constexpr uint32_t kTableVersion = 3;
// Index + 1 has to fit in the low 16 bits of a handle, so this must stay below 65536.
constexpr uint32_t kSlotCount = 1024;

struct TableHeader {
  uint32_t magic;
  uint32_t version;
  uint32_t slotCount;
  uint32_t slotSize;
  char bootId[48];
  uint32_t nextSlot;   // where the search for a free slot starts: slots are reused last
  alignas(64) unsigned char lock[64];
};
static_assert(sizeof(pthread_mutex_t) <= 64);
// The slots follow the header directly, so its size must keep their 16-byte alignment. The fields
// up to nextSlot take 68 bytes, lock starts at 128, and the header ends at 192.
static_assert(sizeof(TableHeader) % 64 == 0);

constexpr size_t kTableBytes = sizeof(TableHeader) + kSlotCount * sizeof(ObjectSlot);

// A null header means the table could not be opened; folder may be set even then.
struct Table {
  TableHeader* header = nullptr;
  ObjectSlot* slots = nullptr;
  std::string folder;   // shared-memory folder, with final "/"
};

pthread_mutex_t* tableMutex(TableHeader* header) {
  return reinterpret_cast<pthread_mutex_t*>(header->lock);
}

std::string currentBootId() {
  std::ifstream file("/proc/sys/kernel/random/boot_id");
  std::string id;
  std::getline(file, id);
  return id;
}

// The mutex lies in memory that several processes map, hence process-shared. Robust makes the next
// locker get EOWNERDEAD instead of waiting forever for an owner that died.
void initialiseRobustMutex(pthread_mutex_t* mutex) {
  pthread_mutexattr_t attributes;
  pthread_mutexattr_init(&attributes);
  pthread_mutexattr_setpshared(&attributes, PTHREAD_PROCESS_SHARED);
  pthread_mutexattr_setrobust(&attributes, PTHREAD_MUTEX_ROBUST);
  pthread_mutex_init(mutex, &attributes);
  pthread_mutexattr_destroy(&attributes);
}

// Removes backing files of a previous table: nothing can hold them any more.
void clearFolder(const std::string& folder) {
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ignored)) {
    std::filesystem::remove(entry.path(), ignored);
  }
}

// A newly created file reads as zeros, so it fails at the magic and is set up like an outdated
// one.
bool tableIsCurrent(const TableHeader* header, const std::string& bootId) {
  return header->magic == kTableMagic && header->version == kTableVersion &&
         header->slotCount == kSlotCount && header->slotSize == sizeof(ObjectSlot) &&
         std::strncmp(header->bootId, bootId.c_str(), sizeof header->bootId) == 0;
}

Table openTable() {
  Table table;
  std::string runtime = RuntimeFolder();
  if (runtime.empty()) return table;
  // The layout version is part of the names, so programs built with another layout (an update
  // while programs run) keep to their own table instead of resetting each other's.
  const std::string version = std::to_string(kTableVersion);
  table.folder = runtime + "shm-v" + version + "/";
  if (!CreateFolders(table.folder, 0700)) return table;
  std::string path = runtime + "objects-v" + version + ".table";
  int fd = sys().open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return table;
  // Size check and set-up happen under this lock, so of two processes starting together one does
  // the work and the other then finds a finished header.
  sys().flock(fd, LOCK_EX);
  struct stat info;
  // The file only ever grows here: cutting a file that others have mapped would make their access
  // to the lost pages fault.
  bool sized = sys().fstat(fd, &info) == 0 && static_cast<size_t>(info.st_size) >= kTableBytes;
  if (!sized && sys().ftruncate(fd, static_cast<off_t>(kTableBytes)) != 0) {
    sys().close(fd);
    return table;
  }
  void* memory = sys().mmap(nullptr, kTableBytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (memory != MAP_FAILED) {
    auto* header = static_cast<TableHeader*>(memory);
    std::string bootId = currentBootId();
    if (!tableIsCurrent(header, bootId)) {
      // Zeros are a valid empty table: kind 0 is Free and pid 0 marks an unused holder entry.
      std::memset(memory, 0, kTableBytes);
      initialiseRobustMutex(tableMutex(header));
      std::snprintf(header->bootId, sizeof header->bootId, "%s", bootId.c_str());
      header->slotCount = kSlotCount;
      header->slotSize = sizeof(ObjectSlot);
      header->version = kTableVersion;
      clearFolder(table.folder);
      // Written last, so that a process killed during set-up leaves a header that does not pass
      // tableIsCurrent, and the next one starts over.
      header->magic = kTableMagic;
    }
    table.header = header;
    table.slots = reinterpret_cast<ObjectSlot*>(static_cast<char*>(memory) + sizeof(TableHeader));
  }
  sys().flock(fd, LOCK_UN);
  // The mapping stays valid after its descriptor is closed.
  sys().close(fd);
  return table;
}

// Opened once per process. A failed open is kept too, so later calls see the same null header.
Table& table() {
  static Table instance = openTable();
  return instance;
}


// Ids this process holds a reference to (so that a use by id registers only once), one per
// slot: a slot another process cannot free while this one holds it carries one id at a time.
// Changed under the table lock; read without a lock on every wait and release.
std::atomic<HANDLE32> g_registered[kSlotCount];

// The low 16 bits are the slot index + 1: id 0x00030005 uses entry 4. Null for ids outside the
// table.
std::atomic<HANDLE32>* registeredEntry(HANDLE32 id) {
  const uint32_t index = id & 0xFFFFu;
  return index == 0 || index > kSlotCount ? nullptr : &g_registered[index - 1];
}

void markRegistered(HANDLE32 id, bool isHeld) {
  std::atomic<HANDLE32>* entry = registeredEntry(id);
  if (entry == nullptr) return;
  if (isHeld) {
    entry->store(id);
  } else {
    HANDLE32 held = id;
    // Clears the entry only if it still carries this id, so a late release cannot wipe the mark of
    // a newer object in the same slot.
    entry->compare_exchange_strong(held, 0);
  }
}

// Compares the whole id, generation included, so an old handle to a reused slot does not count as
// held.
bool isRegistered(HANDLE32 id) {
  const std::atomic<HANDLE32>* entry = registeredEntry(id);
  return entry != nullptr && entry->load(std::memory_order_acquire) == id;
}

// Holds the table mutex for a scope. The mutex is not recursive: code running under it must not
// call a function that locks the table again.
class TableLock {
 public:
  explicit TableLock(TableHeader* header) : mutex_(tableMutex(header)) {
    // EOWNERDEAD still means that the lock was obtained. Without marking the mutex consistent, the
    // unlock would make it unusable for every process.
    if (pthread_mutex_lock(mutex_) == EOWNERDEAD) pthread_mutex_consistent(mutex_);
  }
  ~TableLock() { pthread_mutex_unlock(mutex_); }
  TableLock(const TableLock&) = delete;
  TableLock& operator=(const TableLock&) = delete;

 private:
  pthread_mutex_t* mutex_;
};

Table& sweptTable();

// Must run before the caller takes a TableLock, because the first call sweeps the table and locks
// it for that.
bool tableReady() {
  if (sweptTable().header == nullptr) {
    SetLastError(ERROR_NO_SYSTEM_RESOURCES);
    return false;
  }
  return true;
}

// Looks at the index alone; slotMatches must then confirm that the slot still belongs to this id.
ObjectSlot* slotOf(HANDLE32 id) {
  uint32_t index = (id & 0xFFFFu);
  if (index == 0 || index > kSlotCount) return nullptr;
  return &table().slots[index - 1];
}

// The generation tells apart successive objects in one slot: handle 0x00020001 stops matching once
// slot 0 is at generation 3. Kind Free as the argument accepts any used slot.
bool slotMatches(const ObjectSlot* slot, HANDLE32 id, ObjectKind kind) {
  return slot != nullptr && slot->kind != static_cast<uint32_t>(ObjectKind::Free) &&
         slot->generation == (id >> 16) &&
         (kind == ObjectKind::Free || slot->kind == static_cast<uint32_t>(kind));
}

// The start time is compared as well, since the system gives the pid of an ended process to new
// ones.
bool isSelf(const ObjectHolder& holder) {
  ProcessRef self = CurrentProcess();
  return holder.pid == self.pid && holder.startTime == self.startTime;
}

void freeSlot(ObjectSlot& slot) {
  auto kind = static_cast<ObjectKind>(slot.kind);
  if (kind == ObjectKind::Mapping || kind == ObjectKind::Section) {
    // Has to come before the name is cleared, because the path is built from name and handle. The
    // generation stays in the slot for the next object to count on from.
    sys().unlink(backingPath(slot, handleOf(slot)).c_str());
  }
  slot.kind = static_cast<uint32_t>(ObjectKind::Free);
  slot.name[0] = '\0';
}

// Drops holders whose process ended; frees the slot when none is left. True while it lives.
bool sweepSlot(ObjectSlot& slot) {
  int live = 0;
  for (ObjectHolder& holder : slot.holders) {
    if (holder.pid == 0) continue;
    if (isSelf(holder) || holderAlive(holder.pid, holder.startTime)) {
      ++live;
    } else {
      holder = ObjectHolder{};
    }
  }
  if (live == 0) freeSlot(slot);
  return live > 0;
}

// Adds a reference to this process's entry, or takes an unused one with refs 1. When all entries
// are taken, dead holders are swept and the search runs once more before it fails.
bool addHolder(ObjectSlot& slot) {
  ProcessRef self = CurrentProcess();
  for (int pass = 0; pass < 2; ++pass) {
    for (ObjectHolder& holder : slot.holders) {
      if (holder.pid == self.pid && holder.startTime == self.startTime) {
        ++holder.refs;
        return true;
      }
    }
    for (ObjectHolder& holder : slot.holders) {
      if (holder.pid == 0) {
        holder = ObjectHolder{self.pid, 1, self.startTime};
        return true;
      }
    }
    sweepSlot(slot);
  }
  SetLastError(ERROR_NO_SYSTEM_RESOURCES);
  return false;
}

// Needs the table lock. The sweep is the last condition, so it touches only slots whose name
// matches; one left with dead holders alone is freed there and the search goes on.
ObjectSlot* findByName(const std::string& name) {
  for (uint32_t i = 0; i < kSlotCount; ++i) {
    ObjectSlot& slot = table().slots[i];
    if (slot.kind != static_cast<uint32_t>(ObjectKind::Free) &&
        std::strncmp(slot.name, name.c_str(), kNameLength) == 0 && sweepSlot(slot)) {
      return &slot;
    }
  }
  return nullptr;
}

ObjectSlot* findFreeSlot() {
  TableHeader* header = table().header;
  for (int pass = 0; pass < 2; ++pass) {
    for (uint32_t n = 0; n < kSlotCount; ++n) {
      // Starts at nextSlot and wraps round: from 1023 the next one tried is 0. Moving past each
      // slot taken keeps a freed slot unused for long, so stale handles fail for longer.
      uint32_t i = (header->nextSlot + n) % kSlotCount;
      ObjectSlot& slot = table().slots[i];
      if (slot.kind == static_cast<uint32_t>(ObjectKind::Free)) {
        header->nextSlot = (i + 1) % kSlotCount;
        return &slot;
      }
    }
    // No slot was free, so every object is swept before the second and last pass.
    for (uint32_t i = 0; i < kSlotCount; ++i) sweepSlot(table().slots[i]);
  }
  return nullptr;
}

// Makes a file name that differs for different object names: "a/b" becomes "a%2Fb", and "%" itself
// becomes "%25". The "~" for an empty name cannot clash, since a real "~" is written as "%7E".
std::string encodeName(const std::string& name) {
  std::string encoded;
  for (unsigned char c : name) {
    if (std::isalnum(c) || c == '_' || c == '-' || c == '.') {
      encoded += static_cast<char>(c);
    } else {
      char escape[4];
      std::snprintf(escape, sizeof escape, "%%%02X", c);
      encoded += escape;
    }
  }
  return encoded.empty() ? std::string("~") : encoded;
}

// The slot must be an element of t.slots, not a copy, as its index comes from its address. Slot 4
// at generation 3 gives 0x00030005.
HANDLE32 handleAt(const Table& t, const ObjectSlot& slot) {
  auto index = static_cast<uint32_t>(&slot - t.slots);
  return ((slot.generation & 0xFFFFu) << 16) | (index + 1);
}

// The id keeps files of unnamed objects, and of later objects with the same name, apart: "cfg"
// with id 0x00030005 gives "cfg.00030005".
std::string backingFileName(const ObjectSlot& slot, HANDLE32 id) {
  char suffix[16];
  std::snprintf(suffix, sizeof suffix, ".%08X", id);
  return encodeName(slot.name) + suffix;
}

// Frees every object that no live process holds any more, and removes backing files that no
// object owns. Objects are otherwise swept only when their name is looked up again, which never
// happens for names that are not used twice (the section of each library copy is keyed by that
// copy's file): a process sweeps them once, when it first opens the table.
void sweepDeadObjects(Table& t) {
  if (t.header == nullptr) return;
  TableLock lock(t.header);
  std::unordered_set<std::string> owned;
  for (uint32_t i = 0; i < kSlotCount; ++i) {
    ObjectSlot& slot = t.slots[i];
    const auto kind = static_cast<ObjectKind>(slot.kind);
    if (kind == ObjectKind::Free) continue;
    bool live = false;
    for (ObjectHolder& holder : slot.holders) {
      if (holder.pid == 0) continue;
      if (holderAlive(holder.pid, holder.startTime)) {
        live = true;
      } else {
        holder = ObjectHolder{};
      }
    }
    const bool backed = kind == ObjectKind::Mapping || kind == ObjectKind::Section;
    // Worked out while the name is still in the slot; both the list of owned files and the unlink
    // below use it.
    const std::string file = backed ? backingFileName(slot, handleAt(t, slot)) : std::string();
    if (live) {
      if (backed) owned.insert(file);
      continue;
    }
    if (backed) sys().unlink((t.folder + file).c_str());
    slot.kind = static_cast<uint32_t>(ObjectKind::Free);
    slot.name[0] = '\0';
  }
  std::error_code ignored;
  // The lock is still held, so no process can take a slot between the collecting of owned names
  // and this removal.
  for (const auto& entry : std::filesystem::directory_iterator(t.folder, ignored)) {
    if (!owned.count(entry.path().filename().string())) std::filesystem::remove(entry.path(), ignored);
  }
}

// The table of this process, swept once when it is first used.
Table& sweptTable() {
  // The static initialiser runs once, and other threads wait for it. It calls table(), as calling
  // sweptTable() here would enter its own initialisation again.
  static Table& instance = [] () -> Table& {
    Table& t = table();
    sweepDeadObjects(t);
    return t;
  }();
  return instance;
}

}  // namespace

bool holderAlive(int32_t pid, uint64_t startTime) {
  return IsProcessAlive(ProcessRef{pid, startTime});
}

HANDLE32 handleOf(const ObjectSlot& slot) { return handleAt(table(), slot); }

std::string sharedMemoryFolder() { return table().folder; }

// The id must be the slot's own handle, since it is part of the file name.
std::string backingPath(const ObjectSlot& slot, HANDLE32 id) { return table().folder + backingFileName(slot, id); }

ObjectRef acquireObject(ObjectKind kind, const std::string& name, bool create,
                        const std::function<bool(ObjectSlot&)>& initialise) {
  if (!tableReady()) return {};
  // Names of up to 127 bytes fit, with the final zero.
  if (name.size() >= static_cast<size_t>(kNameLength)) {
    SetLastError(ERROR_FILENAME_EXCED_RANGE);
    return {};
  }
  TableLock lock(table().header);
  // Unnamed slots store an empty name, so looking one up would wrongly join some other unnamed
  // object.
  if (!name.empty()) {
    if (ObjectSlot* slot = findByName(name)) {
      if (slot->kind != static_cast<uint32_t>(kind)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return {};
      }
      if (!addHolder(*slot)) return {};
      HANDLE32 id = handleOf(*slot);
      markRegistered(id, true);
      // Set although the call succeeds, as Windows does when a create call finds an existing
      // object.
      SetLastError(ERROR_ALREADY_EXISTS);
      return {slot, id, true};
    }
  }
  if (!create) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return {};
  }
  ObjectSlot* slot = findFreeSlot();
  if (slot == nullptr) {
    SetLastError(ERROR_NO_SYSTEM_RESOURCES);
    return {};
  }
  // Read before the memset wipes the slot. It wraps within 16 bits, 0xFFFF being followed by 0,
  // because the handle has no room for more.
  uint32_t generation = (slot->generation + 1) & 0xFFFFu;
  std::memset(static_cast<void*>(slot), 0, sizeof *slot);
  slot->generation = generation;
  std::snprintf(slot->name, sizeof slot->name, "%s", name.c_str());
  // The slot already has its name and generation, so handleOf gives the final id inside
  // initialise. Its kind is still Free, so a false result leaves the slot available. The table
  // lock is held during the call.
  if (initialise && !initialise(*slot)) {
    slot->name[0] = '\0';
    return {};
  }
  addHolder(*slot);
  // Set after the holder is in place: a process killed before this line leaves a free slot, not an
  // object without holders.
  slot->kind = static_cast<uint32_t>(kind);
  HANDLE32 id = handleOf(*slot);
  markRegistered(id, true);
  SetLastError(ERROR_SUCCESS);
  return {slot, id, false};
}

ObjectRef acquireObjectById(HANDLE32 id, ObjectKind kind) {
  if (!tableReady()) return {};
  TableLock lock(table().header);
  ObjectSlot* slot = slotOf(id);
  // Sweeping first means that an object with only dead holders is freed and refused, not revived.
  if (!slotMatches(slot, id, kind) || !sweepSlot(*slot)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return {};
  }
  if (!addHolder(*slot)) return {};
  markRegistered(id, true);
  return {slot, id, true};
}

ObjectSlot* slotForHandle(HANDLE32 id, ObjectKind kind) {
  if (!tableReady()) return nullptr;
  ObjectSlot* slot = slotOf(id);
  // No lock is needed here: this process's holder entry keeps others from freeing the slot while
  // the id is registered.
  if (isRegistered(id)) {
    if (slotMatches(slot, id, kind)) return slot;
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  // First use of a foreign id: this adds a reference, which a later releaseObject has to drop.
  ObjectRef ref = acquireObjectById(id, kind);
  return ref.slot;
}

bool releaseObject(HANDLE32 id) {
  if (!tableReady()) return false;
  TableLock lock(table().header);
  ObjectSlot* slot = slotOf(id);
  if (!slotMatches(slot, id, ObjectKind::Free)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return false;
  }
  bool found = false;
  for (ObjectHolder& holder : slot->holders) {
    if (holder.pid != 0 && isSelf(holder)) {
      found = true;
      // Two acquires need two releases. With the last one the local mark goes too, or
      // slotForHandle would go on accepting the id without a holder entry behind it.
      if (--holder.refs == 0) {
        holder = ObjectHolder{};
        markRegistered(id, false);
      }
    }
  }
  // Frees the slot and its backing file if that was the last live holder, so the slot must not be
  // used afterwards.
  sweepSlot(*slot);
  if (!found) {
    SetLastError(ERROR_INVALID_HANDLE);
    return false;
  }
  return true;
}

int liveHolderCount(HANDLE32 id) {
  if (!tableReady()) return 0;
  TableLock lock(table().header);
  ObjectSlot* slot = slotOf(id);
  if (!slotMatches(slot, id, ObjectKind::Free) || !sweepSlot(*slot)) return 0;
  int count = 0;
  // Counts processes, not references: one process with refs 3 adds 1.
  for (const ObjectHolder& holder : slot->holders) count += holder.pid != 0 ? 1 : 0;
  return count;
}

int liveHolderCountByName(ObjectKind kind, const std::string& name) {
  if (!tableReady() || name.empty()) return 0;
  TableLock lock(table().header);
  const ObjectSlot* slot = findByName(name);
  if (slot == nullptr || slot->kind != static_cast<uint32_t>(kind)) return 0;
  int count = 0;
  for (const ObjectHolder& holder : slot->holders) count += holder.pid != 0 ? 1 : 0;
  return count;
}

// When the table cannot be opened, fn does not run and only the last error tells so.
void withTableLocked(const std::function<void()>& fn) {
  if (!tableReady()) return;
  TableLock lock(table().header);
  fn();
}

}  // namespace plat::detail
