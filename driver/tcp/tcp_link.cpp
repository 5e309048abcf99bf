// TCP link: socket options, connection and reconnection, logged sends, reads and the command
// exchanges.
#include "driver/tcp/tcp_link.h"

#include <cctype>
#include <chrono>
#include <cstring>

#include "driver/core/handshake.h"
#include "driver/link/device_link.h"
#include "driver/link/hex_digits.h"
#include "platform/sync_objects.h"
#include "platform/ticks.h"

namespace kx::tcp {
namespace {

constexpr uint8_t kNul = 0;
using link::kArgumentAttempts;
using link::kLetterAttempts;
constexpr int kEchoPolls = 200;
constexpr int kStopFirstPolls = 200;
constexpr int kStopSecondPolls = 20;
// How long the stop exchange reads a stream that goes on without the reply.
constexpr uint32_t kStopReplyWindowMs = 10000;
constexpr int kVerifyTries = 3;
constexpr int kPurgeRounds = 5;
constexpr int32_t kMinimumReceiveBuffer = 0x8000;
constexpr uint32_t kDataModeOwnWinsock = 0x20;

void ToReceiveRing(TcpProcess& p, const uint8_t* bytes, uint32_t n) {
  for (uint32_t i = 0; i < n; ++i) {
    p.ring[p.ringIndex] = bytes[i];
    p.ringIndex = (p.ringIndex + 1) % kReceiveRingBytes;
  }
}

bool Queued(plat::Socket& s, plat::DWORD* count) {
  if (s.bytesQueued(count)) return true;
  Tcp().lastError = plat::WSAGetLastError();
  return false;
}

// At most max queued bytes (also into the receive ring): the count, 0 when nothing is queued,
// -1 on a socket error or a connection the peer ended, and -2 when reportFull and the queue is
// as large as the receive buffer. The exchanges of this library read a full receive buffer like
// any other: they read through whatever the instrument sent before their reply.
int32_t Receive(drv::SharedDriverBlock& b, uint8_t* buffer, uint32_t max, bool reportFull) {
  auto& p = Tcp();
  if (!p.socket) return -1;
  plat::DWORD queued = 0;
  if (!Queued(p.socket, &queued)) return -1;
  if (queued == 0) {
    // Readable with nothing queued: the peer closed or the link failed; the receive tells which
    // (or takes a byte that arrived after the count was taken).
    if (!p.socket.waitReadable(0)) return 0;
    if (!Queued(p.socket, &queued)) return -1;
    if (queued == 0) queued = 1;
  }
  if (reportFull && b.rcvSize > 0 && queued == static_cast<plat::DWORD>(b.rcvSize)) return -2;
  if (max == 0) return 0;  // a caller with no room takes nothing, but learns of a full buffer
  if (max > queued) max = queued;
  int got = p.socket.recv(buffer, static_cast<int>(max), 0);
  if (got <= 0) {
    p.lastError = got == 0 ? plat::WSAECONNRESET : plat::WSAGetLastError();
    return -1;
  }
  ToReceiveRing(p, buffer, static_cast<uint32_t>(got));
  return got;
}

// One byte if one is queued: 1 got, 0 none, -1 socket error.
int ReceiveOne(drv::SharedDriverBlock& b, uint8_t* byte) {
  const int32_t got = Receive(b, byte, 1, false);
  return got < 0 ? -1 : got;
}

// Waits up to `polls` 10-ms steps for one byte: 1 got, 0 time-out, -1 socket error.
int AwaitByte(drv::SharedDriverBlock& b, uint8_t* byte, int polls) {
  for (int i = 0; i < polls; ++i) {
    int got = ReceiveOne(b, byte);
    if (got != 0) return got;
    plat::Sleep(10);
  }
  return 0;
}

// Pause between connect attempts of a sender that holds the ring mutex: every hold of this
// thread is released for the pause and taken again afterwards.
bool PauseReleasingRingMutex(uint32_t ms) {
  const plat::HANDLE32 mutex = drv::RingMutex();
  int holds = 0;
  if (mutex != drv::kNoHandle)
    while (plat::ReleaseMutex(mutex)) ++holds;
  bool go = PauseUnlessStopped(ms);
  for (int i = 0; i < holds; ++i) plat::WaitForSingleObject(mutex, plat::INFINITE);
  return go;
}

int StopExchange(drv::SharedDriverBlock& b) {
  // The stream of the run being stopped, which no reader takes any more (the scan helper stopped
  // first), is drained once before the stop goes out. What the instrument sent before it took the
  // stop still comes ahead of the reply: on a connection whose receive buffer ran full that is
  // whatever its own send queue had piled up, far more than one receive buffer.
  if (PurgeSocket(Tcp().socket, 2) != 0) return kFailed;
  const uint8_t stop[3] = {kNul, 'T', '0'};
  if (SendWithReconnect(b, stop, 3) < 3) return kFailed;
  // 'T' is awaited up to kStopFirstPolls empty 10-ms polls, the '0' after it up to
  // kStopSecondPolls; each byte that comes starts the polls again. Bytes are taken as they are
  // queued: nothing follows the reply before the next command goes out.
  const uint32_t started = plat::GetTickCount();
  uint8_t chunk[4096];
  bool afterT = false;
  int emptyPolls = 0;
  for (;;) {
    const int32_t got = Receive(b, chunk, sizeof chunk, false);
    if (got < 0) return kFailed;
    if (got == 0) {
      if (++emptyPolls >= (afterT ? kStopSecondPolls : kStopFirstPolls)) return kFailed;
      plat::Sleep(10);
      continue;
    }
    emptyPolls = 0;
    for (int32_t i = 0; i < got; ++i) {
      if (afterT && chunk[i] == '0') return kOk;
      afterT = chunk[i] == 'T';
    }
    // An instrument that streams on and never answers does not hold the caller, and the ring
    // mutex it holds, for ever.
    if (plat::GetTickCount() - started >= kStopReplyWindowMs) return kFailed;
  }
}

}  // namespace

TcpProcess& Tcp() {
  static TcpProcess state;
  return state;
}

bool PauseUnlessStopped(uint32_t ms) {
  auto& p = Tcp();
  std::unique_lock<std::mutex> lock(p.waitMutex);
  return !p.wake.wait_for(lock, std::chrono::milliseconds(ms), [&] { return p.restartStop.load(); });
}

void LogSent(drv::SharedDriverBlock& b, const uint8_t* bytes, uint32_t n) {
  for (uint32_t i = 0; i < n; ++i) {
    int32_t at = b.sendLogIndex;
    if (at < 0 || at >= static_cast<int32_t>(sizeof b.sendLog)) at = 0;
    b.sendLog[at] = bytes[i];
    b.sendLogIndex = (at + 1) % static_cast<int32_t>(sizeof b.sendLog);
  }
}

void LogError(drv::SharedDriverBlock& b, plat::DWORD error) {
  const uint8_t mark = static_cast<uint8_t>(((error - 16) | 0x80) & 0xFF);
  LogSent(b, &mark, 1);
}

void ApplySocketOptions(drv::SharedDriverBlock& b, plat::Socket& socket) {
  int size = 0;
  socket.getReceiveBuffer(&size);
  if (size < kMinimumReceiveBuffer) size = kMinimumReceiveBuffer;
  socket.setReceiveBuffer(size);
  if (socket.getReceiveBuffer(&size)) b.rcvSize = size;
  socket.setNoDelay(b.noDelay != 0);
}

void StorePeerAddress(drv::SharedDriverBlock& b, const plat::SocketAddress& address) {
  std::memset(b.peerAddress, 0, sizeof b.peerAddress);
  b.peerAddress[0] = 2;  // family, little-endian
  b.peerAddress[2] = static_cast<uint8_t>(address.port >> 8);  // port, network order
  b.peerAddress[3] = static_cast<uint8_t>(address.port);
  for (int i = 0; i < 4; ++i) b.peerAddress[4 + i] = static_cast<uint8_t>(address.ip >> (24 - 8 * i));
}

plat::SocketAddress PeerAddress(const drv::SharedDriverBlock& b) {
  plat::SocketAddress a;
  a.port = static_cast<uint16_t>((b.peerAddress[2] << 8) | b.peerAddress[3]);
  for (int i = 0; i < 4; ++i) a.ip = (a.ip << 8) | b.peerAddress[4 + i];
  return a;
}

int ConnectDevice(drv::SharedDriverBlock& b, const BetweenAttempts& pause) {
  auto& p = Tcp();
  // The previous socket of this process is closed, never left open behind the new one.
  p.socket.close();
  b.openingHandle = -1;
  for (int attempt = 1; attempt <= kConnectAttempts; ++attempt) {
    plat::Socket socket = plat::Socket::Tcp();
    if (socket) {
      ApplySocketOptions(b, socket);
      if (socket.connect(PeerAddress(b), kConnectTimeoutMs)) {
        p.socket = std::move(socket);
        b.openingHandle = p.socket.fd();
        return 0;
      }
    }
    p.lastError = plat::WSAGetLastError();
    LogError(b, p.lastError);
    if (p.lastError == plat::WSAECONNREFUSED) return 1;
    if (attempt == kConnectAttempts || !pause(1000)) break;
  }
  return 2;
}

int SendWithReconnect(drv::SharedDriverBlock& b, const uint8_t* bytes, uint32_t n) {
  auto& p = Tcp();
  for (int round = 0; round < 2; ++round) {
    int sent = p.socket ? p.socket.send(bytes, static_cast<int>(n)) : plat::SOCKET_ERROR;
    plat::DWORD error = sent < 0 || static_cast<uint32_t>(sent) < n
                            ? (p.socket ? plat::WSAGetLastError() : plat::WSAENOTSOCK)
                            : 0;
    if (sent > 0) LogSent(b, bytes, static_cast<uint32_t>(sent));
    if (error == 0) return sent;
    p.lastError = error;
    LogError(b, error);
    if (round == 1) return sent < 0 ? 0 : sent;
    if (error == plat::WSANOTINITIALISED) {
      if (b.dataMode & kDataModeOwnWinsock) return sent < 0 ? 0 : sent;
      if (plat::WSAStartup(0x0202) != 0) {
        b.winsockStarted = 0;
        return sent < 0 ? 0 : sent;
      }
      b.winsockStarted = 1;
    } else if (error != plat::WSAECONNABORTED && error != plat::WSAECONNRESET) {
      return sent < 0 ? 0 : sent;
    }
    if (ConnectDevice(b, PauseReleasingRingMutex) != 0) return sent < 0 ? 0 : sent;
  }
  return 0;
}

int32_t ReadCommBlock(drv::SharedDriverBlock& b, uint8_t* buffer, uint32_t max) {
  return Receive(b, buffer, max, true);
}

int PurgeSocket(plat::Socket& socket, uint32_t flags) {
  static uint8_t scratch[kReceiveRingBytes];
  // A streaming instrument never leaves the socket empty: the rounds are bounded.
  for (int round = 0; round < kPurgeRounds; ++round) {
    plat::DWORD queued = 0;
    if (!Queued(socket, &queued)) return 1;
    if (queued == 0) return 0;
    while (queued > 0) {
      int got = socket.recv(scratch, static_cast<int>(queued < sizeof scratch ? queued : sizeof scratch), 0);
      if (got <= 0) return 1;
      queued -= static_cast<plat::DWORD>(got) < queued ? static_cast<plat::DWORD>(got) : queued;
    }
    if (flags & 2) return 0;
    plat::Sleep(1000);
  }
  return 0;
}

int ReadDeviceBytes(drv::SharedDriverBlock& b, uint8_t* buffer, uint32_t n, int emptyReads) {
  uint32_t have = 0;
  int empty = 0;
  while (have < n && empty < emptyReads) {
    int32_t got = Receive(b, buffer + have, n - have, false);
    if (got == -1) return kFailed;
    if (got > 0) {
      have += static_cast<uint32_t>(got);
      empty = 0;
      continue;
    }
    ++empty;
    plat::Sleep(10);
  }
  return have == n ? kOk : kFailed;
}

int ReadDeviceHex(drv::SharedDriverBlock& b, uint8_t* buffer, uint32_t n) {
  if (ReadDeviceBytes(b, buffer, n, link::kReadTries) != kOk) return kFailed;
  for (uint32_t i = 0; i < n; ++i) {
    if (!link::isHexDigit(buffer[i])) return kFailed;
    buffer[i] = link::hexDigitToNibble(buffer[i]);
  }
  return kOk;
}

int EchoByteTcp(drv::SharedDriverBlock& b, uint8_t byte) {
  if (SendWithReconnect(b, &byte, 1) != 1) return kFailed;
  uint8_t echo = 0;
  return AwaitByte(b, &echo, kEchoPolls) == 1 && echo == byte ? kOk : kFailed;
}

int cmd469(drv::SharedDriverBlock& b, uint8_t letter, uint8_t argument, uint32_t mode) {
  auto& p = Tcp();
  if (mode == 3) return StopExchange(b);
  int counter = 0;
  bool sendNul = mode != 0;
  for (;;) {
    if (sendNul && p.socket) p.socket.send(&kNul, 1);  // the sync byte is not logged
    sendNul = true;
    if (PurgeSocket(p.socket, 0) != 0) return kFailed;
    if (EchoByteTcp(b, letter) != kOk) {
      if (++counter < kLetterAttempts) continue;
      return kFailed;
    }
    if (EchoByteTcp(b, argument) == kOk) return kOk;
    if (mode == 2) return kOk;
    // An argument that is never echoed is a failure once the shared counter runs out.
    if (++counter >= kArgumentAttempts) return kFailed;
  }
}

int SendAndVerify(drv::SharedDriverBlock& b, std::string_view text) {
  std::string out(1, '\0');
  out += text;
  std::string echo(text.size(), '\0');
  for (int attempt = 0; attempt < kVerifyTries; ++attempt) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(out.data());
    if (SendWithReconnect(b, bytes, static_cast<uint32_t>(out.size())) < static_cast<int>(out.size())) return kFailed;
    auto* into = reinterpret_cast<uint8_t*>(echo.data());
    if (ReadDeviceBytes(b, into, static_cast<uint32_t>(echo.size()), b.echoWait) != kOk) return kFailed;
    if (echo == text) return kOk;
    PurgeSocket(Tcp().socket, 0);
  }
  return kFailed;
}

}  // namespace kx::tcp
