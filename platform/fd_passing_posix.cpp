// Descriptor passing on POSIX: a SOCK_SEQPACKET Unix socket per endpoint in the runtime folder,
// served by a thread. A request is one u32 ticket; the answer is one u32 result (0 or a Windows
// error code) with the descriptor attached (SCM_RIGHTS) on success. Both sides check that the
// other runs as the same user (SO_PEERCRED).
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>

#include "platform/fd_passing.h"
#include "platform/folders.h"
#include "platform/interrupted.h"
#include "platform/last_error.h"
#include "platform/syscalls.h"

namespace plat {
namespace {

// The serving thread answers one peer at a time, so this also bounds how long a silent peer can
// hold up those queued behind it.
constexpr int kRequestTimeoutMs = 5000;  // a peer that connects but never asks is dropped

// Refuses an empty folder or name, and a path that with its terminating zero would not fit
// sun_path. The ban on '/' keeps the socket directly inside the runtime folder.
bool endpointAddress(const std::string& name, sockaddr_un* sa) {
  const std::string folder = RuntimeFolder();
  const std::string path = folder + "fd-" + name;
  *sa = sockaddr_un{};
  sa->sun_family = AF_UNIX;
  if (folder.empty() || name.empty() || name.find('/') != std::string::npos || path.size() >= sizeof sa->sun_path)
    return false;
  std::memcpy(sa->sun_path, path.c_str(), path.size() + 1);
  return true;
}

// Compares the user id the kernel recorded for the other end with our effective one; a failed
// lookup counts as another user.
bool sameUser(int fd) {
  ucred cred{};
  unsigned len = sizeof cred;
  return sys().getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 && cred.uid == geteuid();
}

// Positive when the descriptor is ready, 0 on time-out, negative with errno on failure. A negative
// timeoutMs waits without limit.
int waitFor(int fd, short events, int timeoutMs) {
  pollfd p{fd, events, 0};
  int rc;
  rc = RetryOnInterrupt([&] { return sys().poll(&p, 1, timeoutMs); });
  return rc;
}

// A negative passFd sends the result alone. The receiver gets a descriptor of its own, so passFd
// stays open and owned here. MSG_NOSIGNAL turns a vanished peer into an error return instead of a
// SIGPIPE.
long sendAnswer(int fd, uint32_t result, int passFd) {
  iovec iov{&result, sizeof result};
  msghdr msg{};
  msg.msg_iov = &iov;
  msg.msg_iovlen = 1;
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
  if (passFd >= 0) {
    msg.msg_control = control;
    msg.msg_controllen = sizeof control;
    cmsghdr* c = CMSG_FIRSTHDR(&msg);
    c->cmsg_level = SOL_SOCKET;
    c->cmsg_type = SCM_RIGHTS;
    c->cmsg_len = CMSG_LEN(sizeof(int));
    std::memcpy(CMSG_DATA(c), &passFd, sizeof(int));
  }
  return sys().sendmsg(fd, &msg, MSG_NOSIGNAL);
}

}  // namespace

// Kept on the heap so that the thread's pointer to it stays valid when the DescriptorServer is
// moved. The mutex guards offered and sequence, which callers and the serving thread share.
struct DescriptorServer::Impl {
  int listenFd = -1;
  int wakeFds[2] = {-1, -1};
  std::string path;
  // Identifies the socket file this server bound, so that the destructor leaves alone a file that
  // another server has since put under the same name.
  ino_t inode = 0;
  std::mutex mutex;
  // Owns the duplicates: each is closed by withdraw or by the destructor.
  std::map<DescriptorTicket, int> offered;
  uint16_t sequence = 0;
  std::thread thread;

  ~Impl() {
    // The thread must have ended before the descriptors and the map it uses are closed below; the
    // byte in the pipe wakes it from its endless poll.
    if (thread.joinable()) {
      const char stop = 1;
      [[maybe_unused]] long n = sys().write(wakeFds[1], &stop, 1);
      thread.join();
    }
    struct stat st {};
    if (sys().stat(path.c_str(), &st) == 0 && st.st_ino == inode) sys().unlink(path.c_str());
    for (int fd : {listenFd, wakeFds[0], wakeFds[1]})
      if (fd >= 0) sys().close(fd);
    for (const auto& [ticket, fd] : offered) sys().close(fd);
  }

  void serve() {
    for (;;) {
      pollfd p[2] = {{listenFd, POLLIN, 0}, {wakeFds[0], POLLIN, 0}};
      if (sys().poll(p, 2, -1) < 0 && errno != EINTR) return;
      // Looked at before the listener, so a stop wins over connections still waiting.
      if (p[1].revents) return;
      if (!(p[0].revents & POLLIN)) continue;
      // The listener is non-blocking: a peer that gave up between poll and accept yields -1 here
      // rather than blocking the thread.
      const int peer = accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
      if (peer < 0) continue;
      answer(peer);
      sys().close(peer);
    }
  }

  void answer(int peer) {
    if (!sameUser(peer)) return;  // only the same user's processes get descriptors
    uint32_t ticket = 0;
    if (waitFor(peer, POLLIN, kRequestTimeoutMs) <= 0 || sys().recv(peer, &ticket, sizeof ticket, 0) != sizeof ticket)
      return;
    // Held until the answer is sent, so that withdraw cannot close the descriptor between the
    // lookup and the send.
    std::lock_guard lock(mutex);
    const auto it = offered.find(ticket);
    sendAnswer(peer, it == offered.end() ? ERROR_INVALID_HANDLE : ERROR_SUCCESS,
               it == offered.end() ? -1 : it->second);
  }
};

DescriptorServer::DescriptorServer() = default;
DescriptorServer::DescriptorServer(DescriptorServer&&) noexcept = default;
DescriptorServer& DescriptorServer::operator=(DescriptorServer&&) noexcept = default;
DescriptorServer::~DescriptorServer() = default;

void DescriptorServer::stop() { impl_.reset(); }

DescriptorServer DescriptorServer::Serve(const std::string& endpointName) {
  DescriptorServer server;
  sockaddr_un sa;
  if (!endpointAddress(endpointName, &sa)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return server;
  }
  auto impl = std::make_unique<Impl>();
  impl->path = sa.sun_path;
  impl->listenFd = sys().socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (impl->listenFd < 0 || pipe2(impl->wakeFds, O_CLOEXEC) != 0) {
    SetLastErrorFromErrno();
    return server;
  }
  // The socket file gets its permissions at bind, so the mask is narrowed to the owner around it.
  // It applies to the whole process and is restored on both outcomes.
  const mode_t oldMask = umask(077);
  int rc = sys().bind(impl->listenFd, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
  if (rc != 0 && errno == EADDRINUSE) {
    // Someone's endpoint file: alive when it answers a connection, else left by a dead process.
    const int probe = sys().socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    // EAGAIN means that the listener's queue is full, which still proves a live server.
    const bool alive = sys().connect(probe, reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0 || errno == EAGAIN;
    sys().close(probe);
    if (!alive) {
      sys().unlink(sa.sun_path);
      rc = sys().bind(impl->listenFd, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
    } else {
      // rc is still nonzero, so the check below fails and reports this as error 5.
      errno = EACCES;
    }
  }
  umask(oldMask);
  struct stat st {};
  if (rc != 0 || sys().listen(impl->listenFd, 16) != 0 || sys().stat(sa.sun_path, &st) != 0) {
    SetLastError(errno == EACCES || errno == EADDRINUSE ? ERROR_ACCESS_DENIED : errnoToWin(errno));
    // Leaves the destructor no name to remove, since the file there may belong to a live server.
    impl->path.clear();
    return server;
  }
  impl->inode = st.st_ino;
  Impl* raw = impl.get();
  impl->thread = std::thread([raw] { raw->serve(); });
  server.impl_ = std::move(impl);
  return server;
}

// The server keeps its own duplicate, so the caller may close fd afterwards. Numbers from 3 up
// stay clear of the standard streams, and one above 0xFFFF would not fit the ticket's high half.
DescriptorTicket DescriptorServer::offer(int fd) {
  if (!impl_) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  const int copy = sys().fcntl(fd, F_DUPFD_CLOEXEC, 3);
  if (copy < 0 || copy > 0xFFFF) {
    if (copy >= 0) sys().close(copy);
    SetLastError(copy < 0 ? errnoToWin(errno) : ERROR_TOO_MANY_OPEN_FILES);
    return 0;
  }
  std::lock_guard lock(impl_->mutex);
  // After 65535 the sequence wraps to 0, which is skipped to keep the low half nonzero.
  if (++impl_->sequence == 0) impl_->sequence = 1;
  // Descriptor 7 with sequence 3 gives 0x00070003, or 458755.
  const DescriptorTicket ticket = (static_cast<uint32_t>(copy) << 16) | impl_->sequence;
  impl_->offered[ticket] = copy;
  return ticket;
}

// An unknown ticket is ignored. Descriptors already handed out stay open in the processes that
// received them.
void DescriptorServer::withdraw(DescriptorTicket ticket) {
  if (!impl_) return;
  std::lock_guard lock(impl_->mutex);
  const auto it = impl_->offered.find(ticket);
  if (it == impl_->offered.end()) return;
  sys().close(it->second);
  impl_->offered.erase(it);
}

int RequestDescriptor(const std::string& endpointName, DescriptorTicket ticket, DWORD timeoutMs) {
  sockaddr_un sa;
  if (!endpointAddress(endpointName, &sa)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return -1;
  }
  const int fd = sys().socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    SetLastErrorFromErrno();
    return -1;
  }
  auto fail = [fd](DWORD code) {
    sys().close(fd);
    SetLastError(code);
    return -1;
  };
  // ECONNREFUSED means a socket file without a listener, which counts as no endpoint.
  if (sys().connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0)
    return fail(errno == ENOENT || errno == ECONNREFUSED ? ERROR_FILE_NOT_FOUND : errnoToWin(errno));
  if (!sameUser(fd)) return fail(ERROR_ACCESS_DENIED);
  if (sys().send(fd, &ticket, sizeof ticket, MSG_NOSIGNAL) != sizeof ticket) return fail(errnoToWin(errno));
  // Without the cap, a value such as 0x80000000 would turn negative as an int, and poll would wait
  // forever.
  const int rc = waitFor(fd, POLLIN, timeoutMs == INFINITE ? -1 : static_cast<int>(std::min<DWORD>(timeoutMs, 0x7FFFFFFF)));
  if (rc <= 0) return fail(rc == 0 ? ERROR_TIMEOUT : errnoToWin(errno));
  uint32_t result = ERROR_GEN_FAILURE;
  iovec iov{&result, sizeof result};
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
  msghdr msg{};
  msg.msg_iov = &iov;
  msg.msg_iovlen = 1;
  msg.msg_control = control;
  msg.msg_controllen = sizeof control;
  long n;
  n = RetryOnInterrupt([&] { return sys().recvmsg(fd, &msg, MSG_CMSG_CLOEXEC); });
  int received = -1;
  for (cmsghdr* c = CMSG_FIRSTHDR(&msg); c; c = CMSG_NXTHDR(&msg, c))
    if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_RIGHTS) std::memcpy(&received, CMSG_DATA(c), sizeof(int));
  sys().close(fd);
  // An answer cut short, or a success without a descriptor, becomes error 6; a full answer with an
  // error passes on the server's code. A descriptor that came with a failure is closed so that it
  // does not leak.
  if (n != sizeof result || result != ERROR_SUCCESS || received < 0) {
    if (received >= 0) sys().close(received);
    SetLastError(n == sizeof result && result != ERROR_SUCCESS ? result : ERROR_INVALID_HANDLE);
    return -1;
  }
  return received;
}

int TakeDescriptorFromProcess(int32_t pid, DescriptorTicket ticket) {
  const int pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
  if (pidfd < 0) {
    SetLastError(errno == ESRCH ? ERROR_INVALID_HANDLE : errnoToWin(errno));
    return -1;
  }
  // Only the high half of the ticket is used: 458755 >> 16 is descriptor 7 in the other process.
  const int fd = static_cast<int>(syscall(SYS_pidfd_getfd, pidfd, static_cast<int>(ticket >> 16), 0));
  // Saved because the close that follows may change errno.
  const int err = errno;
  sys().close(pidfd);
  if (fd < 0) {
    SetLastError(err == EBADF ? ERROR_INVALID_HANDLE : errnoToWin(err));
    return -1;
  }
  return fd;
}

}  // namespace plat
