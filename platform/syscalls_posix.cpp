// The real system calls behind plat::sys(), and the swap used by tests.
#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <unistd.h>

#include "platform/syscalls.h"

namespace plat {

namespace {

// Forwards each entry of the table to the C library or the kernel, and keeps one process-wide
// pointer to the table in use. Callers reach the current table through sys(); a ScopedSyscalls
// object puts its own copy in place and brings the former table back when it ends. The entries are
// matched to the fields of Syscalls by position, so their order must follow the struct: neighbours
// of the same type, such as fsync and fdatasync, would compile when swapped and call the wrong
// function.
constexpr Syscalls kReal = {
    [](const char* p, int f, unsigned m) { return ::open(p, f, static_cast<mode_t>(m)); },
    [](int fd) { return ::close(fd); },
    [](int fd, void* b, size_t n) -> long { return ::read(fd, b, n); },
    [](int fd, const void* b, size_t n) -> long { return ::write(fd, b, n); },
    [](int fd, void* b, size_t n, int64_t o) -> long { return ::pread(fd, b, n, o); },
    [](int fd, const void* b, size_t n, int64_t o) -> long { return ::pwrite(fd, b, n, o); },
    [](int fd, const struct ::iovec* v, int n) -> long { return ::writev(fd, v, n); },
    [](int fd, int64_t o, int w) -> int64_t { return ::lseek(fd, o, w); },
    [](int fd) { return ::fsync(fd); },
    [](int fd) { return ::fdatasync(fd); },
    [](int fd, int64_t o, int64_t n, unsigned f) { return ::sync_file_range(fd, o, n, f); },
    [](int fd, int64_t n) { return ::ftruncate(fd, n); },
    [](int fd, struct ::stat* s) { return ::fstat(fd, s); },
    [](const char* p, struct ::stat* s) { return ::stat(p, s); },
    [](const char* p, struct ::stat* s) { return ::lstat(p, s); },
    [](const char* p) { return ::unlink(p); },
    [](const char* a, const char* b) { return ::rename(a, b); },
    [](const char* a, const char* b, unsigned f) { return ::renameat2(AT_FDCWD, a, AT_FDCWD, b, f); },
    [](const char* p, unsigned m) { return ::mkdir(p, static_cast<mode_t>(m)); },
    [](const char* p) { return ::rmdir(p); },
    [](int fd, int c, intptr_t a) { return ::fcntl(fd, c, a); },
    [](int fd, unsigned long r, void* a) { return ::ioctl(fd, r, a); },
    [](int fd, int op) { return ::flock(fd, op); },
    [](int fd) { return ::dup(fd); },
    [](struct ::pollfd* f, unsigned long n, int t) { return ::poll(f, n, t); },
    [](int d, int t, int p) { return ::socket(d, t, p); },
    [](int fd, const struct ::sockaddr* a, unsigned l) { return ::connect(fd, a, l); },
    [](int fd, const struct ::sockaddr* a, unsigned l) { return ::bind(fd, a, l); },
    [](int fd, int b) { return ::listen(fd, b); },
    [](int fd, struct ::sockaddr* a, unsigned* l) { return ::accept(fd, a, l); },
    [](int fd, const void* b, size_t n, int f) -> long { return ::send(fd, b, n, f); },
    [](int fd, void* b, size_t n, int f) -> long { return ::recv(fd, b, n, f); },
    [](int fd, const void* b, size_t n, int f, const struct ::sockaddr* a, unsigned l) -> long {
      return ::sendto(fd, b, n, f, a, l);
    },
    [](int fd, void* b, size_t n, int f, struct ::sockaddr* a, unsigned* l) -> long {
      return ::recvfrom(fd, b, n, f, a, l);
    },
    [](int fd, const struct ::msghdr* m, int f) -> long { return ::sendmsg(fd, m, f); },
    [](int fd, struct ::msghdr* m, int f) -> long { return ::recvmsg(fd, m, f); },
    [](int fd, int l, int n, const void* v, unsigned vl) { return ::setsockopt(fd, l, n, v, vl); },
    [](int fd, int l, int n, void* v, unsigned* vl) { return ::getsockopt(fd, l, n, v, vl); },
    [](int fd, int how) { return ::shutdown(fd, how); },
    [](void* a, size_t n, int p, int f, int fd, int64_t o) { return ::mmap(a, n, p, f, fd, o); },
    [](void* a, size_t n) { return ::munmap(a, n); },
    [](int fd, int64_t o, int64_t n) {
      // posix_fallocate returns the error number and does not set errno, unlike the other calls
      // here. On a full disk rc is ENOSPC, which becomes errno = ENOSPC and a result of -1.
      const int rc = ::posix_fallocate(fd, o, n);
      if (rc == 0) return 0;
      errno = rc;
      return -1;
    },
    [](unsigned v, int f) { return ::eventfd(v, f); },
    [](int pid, unsigned f) { return static_cast<int>(::syscall(SYS_pidfd_open, pid, f)); },
};

// Threads call through the table while a test swaps it: one pointer, swapped whole.
std::atomic<const Syscalls*> gCurrent{&kReal};

}  // namespace

// The acquire pairs with the release in the swap, so a thread that sees a new pointer also sees
// the filled table behind it. A reference to a replacement must not be kept beyond its
// ScopedSyscalls object.
const Syscalls& sys() { return *gCurrent.load(std::memory_order_acquire); }
// Stays the real table while a replacement is installed, so a replacement can forward here without
// calling itself.
const Syscalls& realSyscalls() { return kReal; }

// The table is copied, so the argument may end before this object does. table_ is declared before
// saved_ and is therefore filled before its address is published.
ScopedSyscalls::ScopedSyscalls(const Syscalls& replacement)
    : table_(replacement), saved_(gCurrent.exchange(&table_, std::memory_order_acq_rel)) {}
// Scopes must end in the reverse order of their creation: an inner one saved a pointer to the
// outer one's table_, and would otherwise restore a table that is gone.
ScopedSyscalls::~ScopedSyscalls() { gCurrent.store(saved_, std::memory_order_release); }

}  // namespace plat
