// Named mappings and library sections: files in the private shared-memory folder, registered in
// the object table, which counts their holders and removes a file when its last live holder is
// gone (closed or killed).
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <utility>

#include "platform/last_error.h"
#include "platform/object_table.h"
#include "platform/process.h"
#include "platform/shared_memory.h"
#include "platform/syscalls.h"
#include "platform/ticks.h"

namespace plat {

using detail::ObjectKind;
using detail::ObjectSlot;

namespace {

// Creates the zero-filled backing file of a new slot; its space is reserved now so that a full
// disk is an error here rather than a fault on first touch.
int createBacking(ObjectSlot& slot, size_t size) {
  // An empty file cannot be mapped, so a zero size is refused before anything is created.
  if (size == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return -1;
  }
  std::string path = detail::backingPath(slot, detail::handleOf(slot));
  // A file left from an earlier use of this path would make the O_EXCL open fail, and its contents
  // must not reach the new holder.
  sys().unlink(path.c_str());
  int fd = sys().open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) {
    SetLastErrorFromErrno();
    return -1;
  }
  if (sys().fallocate(fd, 0, static_cast<int64_t>(size)) != 0) {
    // Recorded before close and unlink, which may change errno.
    SetLastError(errnoToWin(errno));
    sys().close(fd);
    sys().unlink(path.c_str());
    return -1;
  }
  // Set only once the space is reserved; later holders map this size rather than the one they
  // asked for.
  slot.size = size;
  return fd;
}

int openBacking(const ObjectSlot& slot, HANDLE32 id) {
  int fd = sys().open(detail::backingPath(slot, id).c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW, 0);
  if (fd < 0) SetLastErrorFromErrno();
  return fd;
}

// Takes over fd and closes it on success and on failure; a mapping stays valid after its
// descriptor is closed. errno is saved first because close may overwrite it.
void* mapFile(int fd, size_t size) {
  void* data = sys().mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  int savedErrno = errno;
  sys().close(fd);
  if (data == MAP_FAILED) {
    SetLastError(errnoToWin(savedErrno));
    return nullptr;
  }
  return data;
}

// Maps an acquired slot (fd already open for a new one); drops the reference on failure.
void* mapAcquired(const detail::ObjectRef& ref, int fd) {
  // A negative fd means the slot existed already, so its file is opened here.
  if (fd < 0) fd = openBacking(*ref.slot, ref.id);
  void* data = fd >= 0 ? mapFile(fd, ref.slot->size) : nullptr;
  if (data == nullptr) {
    // Releasing the object may change the last error, so the cause of the failure is kept and put
    // back for the caller.
    DWORD error = GetLastError();
    detail::releaseObject(ref.id);
    SetLastError(error);
  }
  return data;
}

// Built from the file's identity, not its path: device 0x801 and inode 0x1a2b give
// "section-801-1a2b". The longest result is 41 characters, which fits the buffer.
std::string sectionName(const struct stat& info) {
  char name[64];
  std::snprintf(name, sizeof name, "section-%llx-%llx", static_cast<unsigned long long>(info.st_dev),
                static_cast<unsigned long long>(info.st_ino));
  return name;
}

}  // namespace

SharedMapping::~SharedMapping() { close(); }

SharedMapping::SharedMapping(SharedMapping&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      id_(std::exchange(other.id_, 0)),
      name_(std::move(other.name_)) {}

SharedMapping& SharedMapping::operator=(SharedMapping&& other) noexcept {
  if (this != &other) {
    // The mapping held so far is given up first, or its reference would be lost. The
    // self-assignment test above keeps this from closing the very mapping being assigned.
    close();
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
    id_ = std::exchange(other.id_, 0);
    name_ = std::move(other.name_);
  }
  return *this;
}

// The callback makes the backing file for a new slot and passes its descriptor out through fd. For
// a slot that existed, the size argument has no effect.
SharedMapping SharedMapping::create(const std::string& name, size_t size, bool* existed) {
  SharedMapping mapping;
  int fd = -1;
  detail::ObjectRef ref = detail::acquireObject(ObjectKind::Mapping, name, true, [&](ObjectSlot& slot) {
    fd = createBacking(slot, size);
    return fd >= 0;
  });
  if (existed != nullptr) *existed = ref.slot != nullptr && ref.existed;
  if (ref.slot == nullptr) return mapping;
  mapping.data_ = mapAcquired(ref, ref.existed ? -1 : fd);
  if (mapping.data_ == nullptr) return mapping;
  // Taken from the slot: asking for 4096 bytes of a live mapping of 8192 yields 8192.
  mapping.size_ = ref.slot->size;
  mapping.id_ = ref.id;
  mapping.name_ = name;
  // Set last, because the calls before it may have changed the error code that callers use to tell
  // a new mapping from an existing one.
  SetLastError(ref.existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
  return mapping;
}

SharedMapping SharedMapping::openExisting(const std::string& name) {
  SharedMapping mapping;
  // An empty name stands for an unnamed mapping in create, so there is nothing to look up by it.
  if (name.empty()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return mapping;
  }
  detail::ObjectRef ref = detail::acquireObject(ObjectKind::Mapping, name, false, {});
  if (ref.slot == nullptr) return mapping;
  mapping.data_ = mapAcquired(ref, -1);
  if (mapping.data_ == nullptr) return mapping;
  mapping.size_ = ref.slot->size;
  mapping.id_ = ref.id;
  mapping.name_ = name;
  SetLastError(ERROR_SUCCESS);
  return mapping;
}

SharedMapping SharedMapping::openById(HANDLE32 id) {
  SharedMapping mapping;
  detail::ObjectRef ref = detail::acquireObjectById(id, ObjectKind::Mapping);
  if (ref.slot == nullptr) return mapping;
  mapping.data_ = mapAcquired(ref, -1);
  if (mapping.data_ == nullptr) return mapping;
  mapping.size_ = ref.slot->size;
  mapping.id_ = ref.id;
  // The caller knows only the id, so the name comes from the slot.
  mapping.name_ = ref.slot->name;
  SetLastError(ERROR_SUCCESS);
  return mapping;
}

void SharedMapping::close() {
  // Makes a second close, or closing a moved-from object, do nothing. The moves rely on this by
  // leaving data_ null.
  if (data_ == nullptr) return;
  sys().munmap(data_, size_);
  detail::releaseObject(id_);
  data_ = nullptr;
  size_ = 0;
  id_ = 0;
  name_.clear();
}

SharedSection::~SharedSection() { close(); }

// initLocked_ moves along with the mapping, so the duty to end the initialisation passes to the
// new object and is not lost with the old one.
SharedSection::SharedSection(SharedSection&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      id_(std::exchange(other.id_, 0)),
      first_(std::exchange(other.first_, false)),
      initLocked_(std::exchange(other.initLocked_, false)) {}

SharedSection& SharedSection::operator=(SharedSection&& other) noexcept {
  if (this != &other) {
    close();
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
    id_ = std::exchange(other.id_, 0);
    first_ = std::exchange(other.first_, false);
    initLocked_ = std::exchange(other.initLocked_, false);
  }
  return *this;
}

// Acquires the slot named after the file, then decides whether this caller is the first holder: it
// is when the slot is new, or when it takes over from a process that died while initialising.
// Otherwise it waits until the initialising flag is cleared, and maps the block only after that.
SharedSection SharedSection::forFile(const std::string& realPathOfLibraryFile, size_t size) {
  SharedSection section;
  struct stat info;
  if (sys().stat(realPathOfLibraryFile.c_str(), &info) != 0) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return section;
  }
  ProcessRef self = CurrentProcess();
  int fd = -1;
  // Records who is initialising, so that waiters can tell a slow holder from a dead one. The start
  // time goes with the pid because the system may give the same pid to a later process.
  auto markInitialising = [&](ObjectSlot& slot) {
    std::atomic_ref<int32_t>(slot.initialising).store(1);
    slot.initPid = self.pid;
    slot.initStartTime = self.startTime;
  };
  detail::ObjectRef ref = detail::acquireObject(ObjectKind::Section, sectionName(info), true,
                                                [&](ObjectSlot& slot) {
                                                  fd = createBacking(slot, size);
                                                  if (fd >= 0) markInitialising(slot);
                                                  return fd >= 0;
                                                });
  if (ref.slot == nullptr) return section;
  // Opened before the wait, since a takeover needs the descriptor to clear the file. If this fails
  // the loop is skipped and mapAcquired tries the open once more.
  if (ref.existed) fd = openBacking(*ref.slot, ref.id);
  bool first = !ref.existed;
  // Wait for a first holder still setting the block up; take over from one that died. A first
  // holder in this very process is not waited for (it could only be waiting for us).
  while (fd >= 0 && !first && std::atomic_ref<int32_t>(ref.slot->initialising).load() != 0 &&
         ref.slot->initPid != self.pid) {
    bool tookOver = false;
    detail::withTableLocked([&] {
      ObjectSlot& slot = *ref.slot;
      // Tested again under the table lock: since the loop's own test the holder may have finished.
      // If another waiter took over instead, initPid now names that live process and the wait goes
      // on.
      if (std::atomic_ref<int32_t>(slot.initialising).load() == 0) return;
      if (detail::holderAlive(slot.initPid, slot.initStartTime)) return;
      // Cutting the file to nothing and extending it again discards what the dead holder wrote, so
      // the block reads as zeros at its old size. If either step fails, nothing is taken over and
      // the loop tries again.
      tookOver = sys().ftruncate(fd, 0) == 0 && sys().ftruncate(fd, static_cast<off_t>(slot.size)) == 0;
      if (tookOver) markInitialising(slot);
    });
    first = tookOver;
    // Sleeps outside the table lock, so other processes can use the table between two looks.
    if (!first) Sleep(5);
  }
  section.data_ = mapAcquired(ref, fd);
  if (section.data_ == nullptr) return section;
  section.size_ = ref.slot->size;
  section.id_ = ref.id;
  section.first_ = first;
  section.initLocked_ = first;
  SetLastError(first ? ERROR_SUCCESS : ERROR_ALREADY_EXISTS);
  return section;
}

// Clears the flag in the shared slot, which lets the waiting forFile calls of other processes go
// on, so the initial values must be written before this. It acts once per first holder and does
// nothing for others; firstHolder() stays true afterwards.
void SharedSection::endInit() {
  if (!initLocked_) return;
  initLocked_ = false;
  if (ObjectSlot* slot = detail::slotForHandle(id_, ObjectKind::Section)) {
    std::atomic_ref<int32_t>(slot->initialising).store(0);
  }
}

int SharedSection::liveHolders() const { return data_ != nullptr ? detail::liveHolderCount(id_) : 0; }

// Looks the section up by the same name as forFile but acquires nothing, so asking does not add a
// holder.
int SharedSection::liveHoldersOfFile(const std::string& path) {
  struct stat info;
  if (sys().stat(path.c_str(), &info) != 0) return 0;
  return detail::liveHolderCountByName(ObjectKind::Section, sectionName(info));
}

void SharedSection::close() {
  if (data_ == nullptr) return;
  // Must come while id_ is still set. If the flag stayed on, other processes would go on waiting
  // for as long as this process lives.
  endInit();
  sys().munmap(data_, size_);
  detail::releaseObject(id_);
  data_ = nullptr;
  size_ = 0;
  id_ = 0;
  first_ = false;
}

}  // namespace plat
