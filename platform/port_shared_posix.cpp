// The per-port record of time-outs, event mask and queue sizes (see serial_internal.h):
// RuntimeFolder()/port-<major>-<minor> for the terminal's device number, mapped shared. The
// opener resets it (it holds the port exclusively); holders of duplicates map the same record.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <atomic>

#include "platform/folders.h"
#include "platform/serial_internal.h"
#include "platform/syscalls.h"

namespace plat::serial_detail {
namespace {

constexpr uint32_t kMagic = 0x54504B58;  // 'XKPT'
// Ten 4-byte fields. Processes share the file by this layout, so they must agree on its size and
// order.
static_assert(sizeof(PortShared::Record) == 40);

PortShared::Record defaults() { return PortShared::Record{kMagic, {0, 0, 0, 0, 0}, 0, 4096, 4096, 0}; }

}  // namespace

// Does not return null: a failure on the way returns the object unmapped, with the defaults in its
// own local_ and nothing shared.
std::unique_ptr<PortShared> PortShared::attach(int fd, bool reset) {
  std::unique_ptr<PortShared> shared(new PortShared());
  shared->local_ = defaults();
  struct stat st {};
  const std::string folder = RuntimeFolder();
  if (folder.empty() || sys().fstat(fd, &st) != 0) return shared;
  // Named by st_rdev, so descriptors of one device meet in one record whatever path opened it:
  // device 4:64 gives "port-4-64".
  const std::string path =
      folder + "port-" + std::to_string(major(st.st_rdev)) + "-" + std::to_string(minor(st.st_rdev));
  const int rec = sys().open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (rec < 0) return shared;
  struct stat rst {};
  // A file just created has 0 bytes, below the 40 needed. It must grow before use, since touching
  // a mapped page beyond the file's end raises SIGBUS.
  const bool fresh = sys().fstat(rec, &rst) == 0 && rst.st_size < static_cast<off_t>(sizeof(Record));
  void* map = nullptr;
  if (!fresh || sys().ftruncate(rec, sizeof(Record)) == 0)
    map = mmap(nullptr, sizeof(Record), PROT_READ | PROT_WRITE, MAP_SHARED, rec, 0);
  // The mapping outlives the descriptor.
  sys().close(rec);
  if (!map || map == MAP_FAILED) return shared;
  shared->record_ = static_cast<Record*>(map);
  shared->mapped_ = true;
  if (reset || fresh || shared->get(shared->record_->magic) != kMagic) {
    const Record d = defaults();
    for (int i = 0; i < 5; ++i) shared->put(shared->record_->timeouts[i], 0);
    shared->put(shared->record_->eventMask, d.eventMask);
    shared->setQueueSizes(d.inQueue, d.outQueue);
    // Stored last, so whoever reads kMagic in a new record also finds its defaults filled in.
    shared->put(shared->record_->magic, kMagic);
  }
  return shared;
}

PortShared::~PortShared() {
  // The file itself stays, so a later attach without reset finds the last settings.
  if (mapped_) munmap(record_, sizeof(Record));
}

uint32_t PortShared::get(const uint32_t& field) const {
  // atomic_ref needs a non-const reference here; the field is only loaded.
  return std::atomic_ref<uint32_t>(const_cast<uint32_t&>(field)).load();
}

void PortShared::put(uint32_t& field, uint32_t value) { std::atomic_ref<uint32_t>(field).store(value); }

// Each value is loaded atomically, but not the five together: a concurrent setTimeouts can yield a
// mix of old and new. The index order must match setTimeouts.
COMMTIMEOUTS PortShared::timeouts() const {
  const uint32_t* t = record_->timeouts;
  return {get(t[0]), get(t[1]), get(t[2]), get(t[3]), get(t[4])};
}

void PortShared::setTimeouts(const COMMTIMEOUTS& t) {
  const uint32_t values[5] = {t.ReadIntervalTimeout, t.ReadTotalTimeoutMultiplier, t.ReadTotalTimeoutConstant,
                              t.WriteTotalTimeoutMultiplier, t.WriteTotalTimeoutConstant};
  for (int i = 0; i < 5; ++i) put(record_->timeouts[i], values[i]);
}

DWORD PortShared::eventMask() const { return get(record_->eventMask); }
void PortShared::setEventMask(DWORD mask) { put(record_->eventMask, mask); }

void PortShared::queueSizes(DWORD* in, DWORD* out) const {
  if (in) *in = get(record_->inQueue);
  if (out) *out = get(record_->outQueue);
}

void PortShared::setQueueSizes(DWORD in, DWORD out) {
  put(record_->inQueue, in);
  put(record_->outQueue, out);
}

}  // namespace plat::serial_detail
