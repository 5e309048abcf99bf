// BSD sockets with Winsock error numbers. Descriptors are created non-blocking and every call
// passes MSG_DONTWAIT and waits with poll, so a descriptor shared with another process (whose
// flags may differ) behaves the same in both. Sends use MSG_NOSIGNAL: a dead peer is an error
// result (10053/10054), never SIGPIPE.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>

#include "platform/interrupted.h"
#include "platform/last_error.h"
#include "platform/socket.h"
#include "platform/syscalls.h"

namespace plat {
namespace {

// Runs BSD socket calls and hands their outcome back in Winsock terms. Calls guarded by started()
// need an earlier WSAStartup, which raises this process-wide count. The transfer calls and accept
// try the system call at once, wait in waitFor only when it would block, and then try again.
// Failures go through failErrno or failWsa, which store the error number while the caller returns
// false, SOCKET_ERROR or an empty value. A Socket owns its descriptor and closes it; ReceiveOn
// does the receiving for both Socket::recv and descriptors owned elsewhere.
std::atomic<int> startupCount{0};

// Several errno values may share one Winsock number: a closed Socket passes -1, gets EBADF and so
// reports 10038, and sending to a dead peer gives EPIPE and so 10054.
constexpr std::pair<int, DWORD> kErrnoToWsa[] = {
    {EINTR, WSAEINTR},           {EBADF, WSAENOTSOCK},          {EACCES, WSAEACCES},
    {EPERM, WSAEACCES},          {EFAULT, WSAEFAULT},           {EINVAL, WSAEINVAL},
    {EMFILE, WSAEMFILE},         {ENFILE, WSAEMFILE},           {EAGAIN, WSAEWOULDBLOCK},
    {EINPROGRESS, WSAEINPROGRESS}, {EALREADY, WSAEALREADY},     {ENOTSOCK, WSAENOTSOCK},
    {EMSGSIZE, WSAEMSGSIZE},     {EADDRINUSE, WSAEADDRINUSE},   {EADDRNOTAVAIL, WSAEADDRNOTAVAIL},
    {ENETDOWN, WSAENETDOWN},     {ENETUNREACH, WSAENETUNREACH}, {ENETRESET, WSAENETRESET},
    {ECONNABORTED, WSAECONNABORTED}, {EPIPE, WSAECONNRESET},    {ECONNRESET, WSAECONNRESET},
    {ENOBUFS, WSAENOBUFS},       {ENOMEM, WSAENOBUFS},          {EISCONN, WSAEISCONN},
    {ENOTCONN, WSAENOTCONN},     {ESHUTDOWN, WSAESHUTDOWN},     {ETIMEDOUT, WSAETIMEDOUT},
    {ECONNREFUSED, WSAECONNREFUSED}, {EHOSTDOWN, WSAEHOSTDOWN}, {EHOSTUNREACH, WSAEHOSTUNREACH},
};

bool failWsa(DWORD code) {
  WSASetLastError(code);
  return false;
}
// Reads errno, so it must run before any other call that could change it.
bool failErrno() { return failWsa(errnoToWsa(errno)); }

bool started() { return startupCount.load() > 0 || failWsa(WSANOTINITIALISED); }

sockaddr_in toSockaddr(const SocketAddress& a) {
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_port = htons(a.port);
  sa.sin_addr.s_addr = htonl(a.ip);
  return sa;
}

SocketAddress fromSockaddr(const sockaddr_in& sa) { return {ntohl(sa.sin_addr.s_addr), ntohs(sa.sin_port)}; }

// Gives poll its time-out: -1 for no limit, otherwise the whole milliseconds left, and 0 once the
// deadline has passed. The cap keeps a long wait from becoming a negative int, which poll would
// take as no limit.
int remaining(std::chrono::steady_clock::time_point deadline, bool infinite) {
  if (infinite) return -1;
  const auto left =
      std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
  return left > 0 ? static_cast<int>(std::min<long long>(left, 0x7FFFFFFF)) : 0;
}

// 1 ready, 0 time-out, -1 failure (errno set).
int waitFor(int fd, short events, DWORD timeoutMs) {
  const bool infinite = timeoutMs == INFINITE;
  // The deadline is fixed once, so a poll repeated after a signal waits only for the rest: of 1000
  // ms interrupted after 400, 600 remain.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(infinite ? 0 : timeoutMs);
  pollfd p{fd, events, 0};
  const int rc = RetryOnInterrupt([&] { return sys().poll(&p, 1, remaining(deadline, infinite)); });
  // An error or hang-up on the descriptor also counts as ready; the caller learns of it from its
  // next system call.
  return rc > 0 ? 1 : rc;
}

int newSocket(int type) {
  if (!started()) return -1;
  const int fd = sys().socket(AF_INET, type | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) failErrno();
  return fd;
}

// The kernel takes the option's length from T, so the on/off setters pass int{on} rather than a
// one-byte bool.
template <typename T>
bool setOption(int fd, int level, int name, T value) {
  if (!started()) return false;
  return sys().setsockopt(fd, level, name, &value, sizeof value) == 0 || failErrno();
}

}  // namespace

DWORD errnoToWsa(int errnoValue) {
  for (const auto& [e, code] : kErrnoToWsa)
    if (e == errnoValue) return code;
  // An errno absent from the table, such as EPROTO, becomes 10022.
  return WSAEINVAL;
}

// Socket errors share one slot with GetLastError, so read the number before another call that sets
// the last error.
DWORD WSAGetLastError() { return GetLastError(); }
void WSASetLastError(DWORD code) { SetLastError(code); }

int WSAStartup(WORD) {
  startupCount.fetch_add(1);
  return 0;
}

int WSACleanup() {
  int n = startupCount.load();
  // A failed exchange reloads n, so the count never drops below 0. If two threads clean up at
  // count 1, one swaps 1 for 0; the other reloads 0, leaves the loop and gets SOCKET_ERROR.
  while (n > 0 && !startupCount.compare_exchange_weak(n, n - 1)) {
  }
  if (n > 0) return 0;
  WSASetLastError(WSANOTINITIALISED);
  return SOCKET_ERROR;
}

std::string SocketAddress::toString() const {
  return std::to_string(ip >> 24) + "." + std::to_string((ip >> 16) & 255) + "." + std::to_string((ip >> 8) & 255) +
         "." + std::to_string(ip & 255) + ":" + std::to_string(port);
}

std::optional<SocketAddress> ResolveHost(const std::string& host, uint16_t port) {
  if (!started()) return std::nullopt;
  addrinfo hints{};
  // Restricting the lookup to IPv4 is what makes the cast to sockaddr_in below valid.
  hints.ai_family = AF_INET;
  addrinfo* list = nullptr;
  const int rc = getaddrinfo(host.c_str(), nullptr, &hints, &list);
  if (rc != 0 || !list) {
    WSASetLastError(rc == EAI_AGAIN ? WSATRY_AGAIN : WSAHOST_NOT_FOUND);
    return std::nullopt;
  }
  SocketAddress a = fromSockaddr(*reinterpret_cast<const sockaddr_in*>(list->ai_addr));
  freeaddrinfo(list);
  // No service was passed to getaddrinfo, so the port has to be filled in here.
  a.port = port;
  return a;
}

// The source is left at -1, so its destructor closes nothing and the descriptor keeps a single
// owner.
Socket::Socket(Socket&& o) noexcept : fd_(o.fd_) { o.fd_ = -1; }
Socket& Socket::operator=(Socket&& o) noexcept {
  // Without this check a self-move would close the descriptor and lose it.
  if (this != &o) {
    close();
    fd_ = o.fd_;
    o.fd_ = -1;
  }
  return *this;
}
Socket::~Socket() { close(); }

Socket Socket::Tcp() { return Socket(newSocket(SOCK_STREAM)); }
Socket Socket::Udp() { return Socket(newSocket(SOCK_DGRAM)); }
Socket Socket::FromDescriptor(int fd) { return Socket(fd); }

// Does not look at the startup count, so descriptors are still released after the last WSACleanup.
// A second call returns false.
bool Socket::close() {
  if (fd_ < 0) return false;
  sys().close(fd_);
  fd_ = -1;
  return true;
}

bool Socket::connect(const SocketAddress& to, DWORD timeoutMs) {
  if (!started()) return false;
  const sockaddr_in sa = toSockaddr(to);
  if (sys().connect(fd_, reinterpret_cast<const sockaddr*>(&sa), sizeof sa) == 0) return true;
  // After either error the attempt goes on in the kernel, so it is waited for rather than started
  // again.
  if (errno != EINPROGRESS && errno != EINTR) return failErrno();
  const int rc = waitFor(fd_, POLLOUT, timeoutMs);
  if (rc < 0) return failErrno();
  // The attempt may still be under way and the descriptor stays open; closing the socket abandons
  // it.
  if (rc == 0) return failWsa(WSAETIMEDOUT);
  // Writable only means that the attempt has ended. SO_ERROR holds its outcome, for example
  // ECONNREFUSED, reported as 10061, or the system's own time-out, reported as 10060.
  int error = 0;
  unsigned len = sizeof error;
  if (sys().getsockopt(fd_, SOL_SOCKET, SO_ERROR, &error, &len) != 0) return failErrno();
  if (error != 0) return failWsa(errnoToWsa(error));
  return true;
}

bool Socket::bind(const SocketAddress& local) {
  if (!started()) return false;
  const sockaddr_in sa = toSockaddr(local);
  return sys().bind(fd_, reinterpret_cast<const sockaddr*>(&sa), sizeof sa) == 0 || failErrno();
}

bool Socket::listen(int backlog) { return (started() && sys().listen(fd_, backlog) == 0) || failErrno(); }

Socket Socket::accept(DWORD timeoutMs, SocketAddress* from) {
  if (!started()) return Socket();
  // Another process sharing the listener may take the connection between poll and accept4, so a
  // ready result leads to another try, not to an assumed success.
  for (;;) {
    sockaddr_in sa{};
    unsigned len = sizeof sa;
    // Linux does not pass the listener's non-blocking flag on to an accepted socket, so both flags
    // are asked for here.
    const int fd = accept4(fd_, reinterpret_cast<sockaddr*>(&sa), &len, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd >= 0) {
      if (from) *from = fromSockaddr(sa);
      return Socket(fd);
    }
    if (errno != EAGAIN && errno != EINTR) {
      failErrno();
      return Socket();
    }
    const int rc = waitFor(fd_, POLLIN, timeoutMs);
    if (rc <= 0) {
      // With timeoutMs 0 an empty queue also ends here with 10060, whereas ReceiveOn reports
      // 10035.
      rc == 0 ? failWsa(WSAETIMEDOUT) : failErrno();
      return Socket();
    }
  }
}

std::optional<SocketAddress> Socket::localAddress() const {
  sockaddr_in sa{};
  socklen_t len = sizeof sa;
  // After a bind to port 0 this gives the port the system chose.
  if (getsockname(fd_, reinterpret_cast<sockaddr*>(&sa), &len) != 0) {
    failErrno();
    return std::nullopt;
  }
  return fromSockaddr(sa);
}

int Socket::send(const void* data, int count) {
  if (!started()) return SOCKET_ERROR;
  const auto* p = static_cast<const char*>(data);
  int sent = 0;
  // The kernel may take only part: of 10000 bytes it may accept 6000, and the next turn offers the
  // other 4000 from p + sent. A count of 0 returns 0 without a system call.
  while (sent < count) {
    const long n = RetryOnInterrupt([&] { return sys().send(fd_, p + sent, count - sent, MSG_NOSIGNAL | MSG_DONTWAIT); });
    if (n > 0) {
      sent += static_cast<int>(n);
      continue;
    }
    if (n < 0 && errno == EAGAIN) {
      // This wait has no limit, so send blocks for as long as a connected peer leaves its buffer
      // full.
      if (waitFor(fd_, POLLOUT, INFINITE) >= 0) continue;
    }
    failErrno();
    return sent > 0 ? sent : SOCKET_ERROR;
  }
  return sent;
}

int ReceiveOn(int fd, void* buffer, int count, DWORD timeoutMs) {
  if (!started()) return SOCKET_ERROR;
  for (;;) {
    const long n = RetryOnInterrupt([&] { return sys().recv(fd, buffer, count, MSG_DONTWAIT); });
    // On a stream, 0 means the peer has closed its sending side, provided count was above 0.
    if (n >= 0) return static_cast<int>(n);
    if (errno != EAGAIN) return failErrno(), SOCKET_ERROR;
    // A zero time-out is a pure non-blocking read, told apart from an expired wait: 10035 here,
    // 10060 below.
    if (timeoutMs == 0) return failWsa(WSAEWOULDBLOCK), SOCKET_ERROR;
    const int rc = waitFor(fd, POLLIN, timeoutMs);
    if (rc < 0) return failErrno(), SOCKET_ERROR;
    if (rc == 0) return failWsa(WSAETIMEDOUT), SOCKET_ERROR;
  }
}

int Socket::recv(void* buffer, int count, DWORD timeoutMs) { return ReceiveOn(fd_, buffer, count, timeoutMs); }

int Socket::sendTo(const void* data, int count, const SocketAddress& to) {
  if (!started()) return SOCKET_ERROR;
  const sockaddr_in sa = toSockaddr(to);
  for (;;) {
    const long n = RetryOnInterrupt([&] {
      return sys().sendto(fd_, data, count, MSG_NOSIGNAL | MSG_DONTWAIT, reinterpret_cast<const sockaddr*>(&sa), sizeof sa);
    });
    // A datagram is sent whole or not at all, so there is no loop over a remainder as in send.
    if (n >= 0) return static_cast<int>(n);
    if (errno == EAGAIN && waitFor(fd_, POLLOUT, INFINITE) >= 0) continue;
    return failErrno(), SOCKET_ERROR;
  }
}

int Socket::recvFrom(void* buffer, int count, SocketAddress* from, DWORD timeoutMs) {
  if (!started()) return SOCKET_ERROR;
  for (;;) {
    sockaddr_in sa{};
    // The kernel overwrites len, so it is set afresh for each try.
    unsigned len = sizeof sa;
    const long n = RetryOnInterrupt(
        [&] { return sys().recvfrom(fd_, buffer, count, MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&sa), &len); });
    // Here 0 is an empty datagram, not an end of stream. Bytes of a datagram beyond count are
    // discarded.
    if (n >= 0) {
      if (from) *from = fromSockaddr(sa);
      return static_cast<int>(n);
    }
    if (errno != EAGAIN) return failErrno(), SOCKET_ERROR;
    if (timeoutMs == 0) return failWsa(WSAEWOULDBLOCK), SOCKET_ERROR;
    const int rc = waitFor(fd_, POLLIN, timeoutMs);
    if (rc < 0) return failErrno(), SOCKET_ERROR;
    if (rc == 0) return failWsa(WSAETIMEDOUT), SOCKET_ERROR;
  }
}

bool Socket::bytesQueued(DWORD* count) {
  int n = 0;
  if (!started()) return false;
  // On failure *count is left as it was.
  if (sys().ioctl(fd_, FIONREAD, &n) != 0) return failErrno();
  *count = static_cast<DWORD>(n);
  return true;
}

// A plain time-out returns false without setting an error, so the last error does not tell it
// apart.
bool Socket::waitReadable(DWORD timeoutMs) { return started() && waitFor(fd_, POLLIN, timeoutMs) == 1; }

bool Socket::setNoDelay(bool on) { return setOption(fd_, IPPROTO_TCP, TCP_NODELAY, int{on}); }
bool Socket::setReceiveBuffer(int bytes) { return setOption(fd_, SOL_SOCKET, SO_RCVBUF, bytes); }
bool Socket::setBroadcast(bool on) { return setOption(fd_, SOL_SOCKET, SO_BROADCAST, int{on}); }
bool Socket::setReuseAddress(bool on) { return setOption(fd_, SOL_SOCKET, SO_REUSEADDR, int{on}); }

// For example, a request for 65536 that the system grants reads back as 131072 and is returned as
// 65536.
bool Socket::getReceiveBuffer(int* bytes) {
  if (!started()) return false;
  unsigned len = sizeof *bytes;
  // Linux reports twice the requested size (its own bookkeeping); the system's callers expect
  // the size they set.
  if (sys().getsockopt(fd_, SOL_SOCKET, SO_RCVBUF, bytes, &len) != 0) return failErrno();
  *bytes /= 2;
  return true;
}

// Ends only the sending direction: the peer reads to the end of the stream, and this side can
// still receive.
bool Socket::shutdownSend() { return (started() && sys().shutdown(fd_, SHUT_WR) == 0) || failErrno(); }

}  // namespace plat
