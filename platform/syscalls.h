// The replaceable table of system calls. Every platform service that does I/O calls through
// plat::sys() instead of calling the C library directly, so a test can make the Nth write fail
// with ENOSPC, return short or be interrupted (EINTR) without mocking anything else.
//
// The table uses plain C types so that this header needs no system header; a replacement
// function sets errno and returns -1 the way the real call does. Variadic calls have fixed forms
// here (open takes its mode, fcntl and ioctl take one pointer-sized argument).
#pragma once

#include <cstddef>
#include <cstdint>

struct pollfd;
struct stat;
struct sockaddr;
struct msghdr;
struct iovec;

namespace plat {

struct Syscalls {
  // Files and descriptors.
  int (*open)(const char* path, int flags, unsigned mode);
  int (*close)(int fd);
  long (*read)(int fd, void* buffer, size_t count);
  long (*write)(int fd, const void* buffer, size_t count);
  long (*pread)(int fd, void* buffer, size_t count, int64_t offset);
  long (*pwrite)(int fd, const void* buffer, size_t count, int64_t offset);
  long (*writev)(int fd, const struct ::iovec* pieces, int count);
  int64_t (*lseek)(int fd, int64_t offset, int whence);
  int (*fsync)(int fd);
  int (*fdatasync)(int fd);
  int (*syncFileRange)(int fd, int64_t offset, int64_t bytes, unsigned flags);
  int (*ftruncate)(int fd, int64_t length);
  int (*fstat)(int fd, struct ::stat* out);
  int (*stat)(const char* path, struct ::stat* out);
  int (*lstat)(const char* path, struct ::stat* out);
  int (*unlink)(const char* path);
  int (*rename)(const char* from, const char* to);
  // renameat2 on two paths (relative ones to the working folder); flags as RENAME_NOREPLACE.
  // A file system that cannot rename that way gives EINVAL, a kernel without it ENOSYS.
  int (*renameat2)(const char* from, const char* to, unsigned flags);
  int (*mkdir)(const char* path, unsigned mode);
  int (*rmdir)(const char* path);
  int (*fcntl)(int fd, int command, intptr_t argument);
  int (*ioctl)(int fd, unsigned long request, void* argument);
  int (*flock)(int fd, int operation);
  int (*dup)(int fd);
  int (*poll)(struct ::pollfd* fds, unsigned long count, int timeoutMs);

  // Sockets.
  int (*socket)(int domain, int type, int protocol);
  int (*connect)(int fd, const struct ::sockaddr* address, unsigned addressLength);
  int (*bind)(int fd, const struct ::sockaddr* address, unsigned addressLength);
  int (*listen)(int fd, int backlog);
  int (*accept)(int fd, struct ::sockaddr* address, unsigned* addressLength);
  long (*send)(int fd, const void* buffer, size_t count, int flags);
  long (*recv)(int fd, void* buffer, size_t count, int flags);
  long (*sendto)(int fd, const void* buffer, size_t count, int flags,
                 const struct ::sockaddr* address, unsigned addressLength);
  long (*recvfrom)(int fd, void* buffer, size_t count, int flags, struct ::sockaddr* address,
                   unsigned* addressLength);
  long (*sendmsg)(int fd, const struct ::msghdr* message, int flags);
  long (*recvmsg)(int fd, struct ::msghdr* message, int flags);
  int (*setsockopt)(int fd, int level, int name, const void* value, unsigned valueLength);
  int (*getsockopt)(int fd, int level, int name, void* value, unsigned* valueLength);
  int (*shutdown)(int fd, int how);

  // Memory mappings and reserved file space (the shared memory and the object table).
  void* (*mmap)(void* address, size_t length, int protection, int flags, int fd, int64_t offset);
  int (*munmap)(void* address, size_t length);
  // posix_fallocate in this table's form: 0, or -1 with errno set.
  int (*fallocate)(int fd, int64_t offset, int64_t length);

  // Wake-ups between threads: an eventfd (the serial port's read abort).
  int (*eventfd)(unsigned initialValue, int flags);

  // A descriptor of a running process (pidfd_open); ENOSYS where the system has none.
  int (*pidfdOpen)(int pid, unsigned flags);
};

// The table in use (process-wide). Services call plat::sys().write(...).
const Syscalls& sys();

// The real system calls; a test's replacement usually forwards to these.
const Syscalls& realSyscalls();

// Installs a replacement table for the lifetime of the object and restores the previous one.
// The swap itself is atomic, but a thread may still be inside a call of the replaced table when
// it returns: a test starts its threads after installing a table and ends them before restoring.
class ScopedSyscalls {
 public:
  explicit ScopedSyscalls(const Syscalls& replacement);
  ~ScopedSyscalls();
  ScopedSyscalls(const ScopedSyscalls&) = delete;
  ScopedSyscalls& operator=(const ScopedSyscalls&) = delete;

 private:
  Syscalls table_;
  const Syscalls* saved_;
};

}  // namespace plat
