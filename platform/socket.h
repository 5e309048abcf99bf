// Thin BSD-socket wrapper that reports the classic Winsock error numbers (WSAGetLastError),
// never raises SIGPIPE, and keeps its descriptor non-blocking so that a copy handed to another
// process (descriptor passing) shares it safely: every wait is a poll, never a flag change.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/win_types.h"

namespace plat {

inline constexpr int SOCKET_ERROR = -1;
inline constexpr DWORD WSAEINTR = 10004, WSAEBADF = 10009, WSAEACCES = 10013, WSAEFAULT = 10014,
                       WSAEINVAL = 10022, WSAEMFILE = 10024, WSAEWOULDBLOCK = 10035,
                       WSAEINPROGRESS = 10036, WSAEALREADY = 10037, WSAENOTSOCK = 10038,
                       WSAEMSGSIZE = 10040, WSAEADDRINUSE = 10048, WSAEADDRNOTAVAIL = 10049,
                       WSAENETDOWN = 10050, WSAENETUNREACH = 10051, WSAENETRESET = 10052,
                       WSAECONNABORTED = 10053, WSAECONNRESET = 10054, WSAENOBUFS = 10055,
                       WSAEISCONN = 10056, WSAENOTCONN = 10057, WSAESHUTDOWN = 10058,
                       WSAETIMEDOUT = 10060, WSAECONNREFUSED = 10061, WSAEHOSTDOWN = 10064,
                       WSAEHOSTUNREACH = 10065, WSANOTINITIALISED = 10093,
                       WSAHOST_NOT_FOUND = 11001, WSATRY_AGAIN = 11002, WSANO_DATA = 11004;

// The calling thread's last socket error (Winsock number).
DWORD WSAGetLastError();
void WSASetLastError(DWORD code);
DWORD errnoToWsa(int errnoValue);

// Startup and cleanup are counted per process; socket calls made while the count is 0 fail with
// WSANOTINITIALISED (10093), as callers that restart the stack expect.
int WSAStartup(WORD version = 0x0202);
int WSACleanup();

// IPv4 address and port, both in host byte order.
struct SocketAddress {
  uint32_t ip = 0;
  uint16_t port = 0;
  std::string toString() const;  // "a.b.c.d:port"
};
inline constexpr uint32_t INADDR_BROADCAST_HOST = 0xFFFFFFFFu;
inline constexpr uint32_t INADDR_LOOPBACK_HOST = 0x7F000001u;

// getaddrinfo for IPv4; first address, or nullopt with WSAHOST_NOT_FOUND.
std::optional<SocketAddress> ResolveHost(const std::string& host, uint16_t port);

// Receives from a descriptor this process reads but does not own (one a library it loaded holds):
// the results of Socket::recv, and the descriptor stays open and its owner's.
int ReceiveOn(int fd, void* buffer, int count, DWORD timeoutMs = INFINITE);

class Socket {
 public:
  Socket() = default;
  Socket(Socket&& other) noexcept;
  Socket& operator=(Socket&& other) noexcept;
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;
  ~Socket();

  static Socket Tcp();
  static Socket Udp();
  // Adopts a descriptor (from descriptor passing); its flags are left as they are.
  static Socket FromDescriptor(int fd);

  bool valid() const { return fd_ >= 0; }
  explicit operator bool() const { return valid(); }
  int fd() const { return fd_; }

  // Connects, waiting at most timeoutMs (INFINITE: the system's own limit). 10061 refused,
  // 10060 timed out, 10065 unreachable.
  bool connect(const SocketAddress& to, DWORD timeoutMs = INFINITE);
  bool bind(const SocketAddress& local);
  bool listen(int backlog = 4);
  // Waits up to timeoutMs for a connection.
  Socket accept(DWORD timeoutMs = INFINITE, SocketAddress* from = nullptr);
  std::optional<SocketAddress> localAddress() const;

  // Sends everything (waiting while the buffer is full); bytes sent, or SOCKET_ERROR when
  // nothing was sent. A failure part-way returns the bytes sent with the error set.
  int send(const void* data, int count);
  // Receives what is there, waiting up to timeoutMs for the first byte. 0 when the peer closed;
  // SOCKET_ERROR on failure (10060 when the time ran out).
  int recv(void* buffer, int count, DWORD timeoutMs = INFINITE);
  int sendTo(const void* data, int count, const SocketAddress& to);
  int recvFrom(void* buffer, int count, SocketAddress* from, DWORD timeoutMs = INFINITE);
  // FIONREAD.
  bool bytesQueued(DWORD* count);
  // True when readable within timeoutMs (data, end of stream or an error to collect).
  bool waitReadable(DWORD timeoutMs);

  bool setNoDelay(bool on);
  bool setReceiveBuffer(int bytes);
  bool getReceiveBuffer(int* bytes);
  bool setBroadcast(bool on);
  bool setReuseAddress(bool on);
  bool shutdownSend();
  bool close();

 private:
  explicit Socket(int fd) : fd_(fd) {}
  int fd_ = -1;
};

}  // namespace plat
