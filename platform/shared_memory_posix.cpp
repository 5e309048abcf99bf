// Named shared memory and library sections (being implemented; declarations land first).
#include <utility>

#include "platform/last_error.h"
#include "platform/shared_memory.h"

namespace plat {

SharedMapping::~SharedMapping() { close(); }
SharedMapping::SharedMapping(SharedMapping&& o) noexcept
    : data_(std::exchange(o.data_, nullptr)), size_(o.size_), fd_(std::exchange(o.fd_, -1)),
      id_(o.id_), name_(std::move(o.name_)) {}
SharedMapping& SharedMapping::operator=(SharedMapping&& o) noexcept {
  if (this != &o) {
    close();
    data_ = std::exchange(o.data_, nullptr);
    size_ = o.size_;
    fd_ = std::exchange(o.fd_, -1);
    id_ = o.id_;
    name_ = std::move(o.name_);
  }
  return *this;
}
SharedMapping SharedMapping::create(const std::string&, size_t, bool*) { SetLastError(ERROR_NOT_SUPPORTED); return {}; }
SharedMapping SharedMapping::openExisting(const std::string&) { SetLastError(ERROR_NOT_SUPPORTED); return {}; }
SharedMapping SharedMapping::openById(HANDLE32) { SetLastError(ERROR_NOT_SUPPORTED); return {}; }
void SharedMapping::close() { data_ = nullptr; }

SharedSection::~SharedSection() { close(); }
SharedSection::SharedSection(SharedSection&& o) noexcept
    : data_(std::exchange(o.data_, nullptr)), size_(o.size_), fd_(std::exchange(o.fd_, -1)),
      slot_(o.slot_), first_(o.first_), initLocked_(std::exchange(o.initLocked_, false)) {}
SharedSection& SharedSection::operator=(SharedSection&& o) noexcept {
  if (this != &o) {
    close();
    data_ = std::exchange(o.data_, nullptr);
    size_ = o.size_;
    fd_ = std::exchange(o.fd_, -1);
    slot_ = o.slot_;
    first_ = o.first_;
    initLocked_ = std::exchange(o.initLocked_, false);
  }
  return *this;
}
SharedSection SharedSection::forFile(const std::string&, size_t) { SetLastError(ERROR_NOT_SUPPORTED); return {}; }
void SharedSection::endInit() {}
int SharedSection::liveHolders() const { return 0; }
void SharedSection::close() { data_ = nullptr; }

}  // namespace plat
