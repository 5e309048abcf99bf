// The TCP link of the driver's TCP build: this process's socket and the command protocol over
// it (echoed letters and arguments, verified strings, the 'T0' stop exchange), sending with
// reconnection, and the socket options. Every byte sent goes to the shared block's send log and
// every send or connect error is logged there as ((error - 16) | 0x80).
//
// Reconnection is bounded: ConnectDevice gives up after kConnectAttempts failed attempts, and
// between attempts the caller's pause runs, which releases the ring mutex (CirchdMutex) so that
// other processes are never held for longer than one attempt while the instrument is away.
#pragma once

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "driver/core/build_variant.h"
#include "platform/fd_passing.h"
#include "platform/socket.h"

namespace kx::tcp {

inline constexpr int kOk = 0;
inline constexpr int kFailed = 1;
inline constexpr int kConnectAttempts = 5;
inline constexpr plat::DWORD kConnectTimeoutMs = 5000;
inline constexpr uint32_t kReceiveRingBytes = 32768;

using Resolver = std::function<std::optional<plat::SocketAddress>(const std::string& host, uint16_t port)>;

// What this process keeps for the link.
struct TcpProcess {
  plat::Socket socket;                  // the opener's socket, or the copy handed to this process
  plat::DWORD lastError = 0;            // last socket error of this process
  std::array<uint8_t, kReceiveRingBytes> ring{};
  uint32_t ringIndex = 0;
  Resolver resolve;                     // host-name resolution (tests inject their own)
  plat::DescriptorServer server;        // offers the opener's socket to the scan helper
  plat::DescriptorTicket ticket = 0;
  bool handedOver = false;              // kx_sopen started the socket library for this process
  // Stop request of RestartDevice and the wait it interrupts.
  std::atomic<bool> restartStop{false};
  std::atomic<bool> restartRunning{false};
  std::mutex waitMutex;
  std::condition_variable wake;
};

TcpProcess& Tcp();

// Waits ms milliseconds, or less when a restart stop is requested; false when stopped.
bool PauseUnlessStopped(uint32_t ms);

void LogSent(drv::SharedDriverBlock& b, const uint8_t* bytes, uint32_t n);
void LogError(drv::SharedDriverBlock& b, plat::DWORD error);

// Socket options after each socket creation: SO_RCVBUF at least 0x8000 (read back into
// rcvSize), TCP_NODELAY from the stored value.
void ApplySocketOptions(drv::SharedDriverBlock& b, plat::Socket& socket);

// The stored peer address (family 2, port, IPv4 address) of the block.
void StorePeerAddress(drv::SharedDriverBlock& b, const plat::SocketAddress& address);
plat::SocketAddress PeerAddress(const drv::SharedDriverBlock& b);

// Between two connect attempts; false ends the attempts (a stop was requested).
using BetweenAttempts = std::function<bool(uint32_t ms)>;

// Connects a new socket to the stored address; this process's old socket is closed first.
// 0 connected (the socket is stored, openingHandle set), 1 refused (10061), 2 gave up after
// kConnectAttempts or when `pause` said stop.
int ConnectDevice(drv::SharedDriverBlock& b, const BetweenAttempts& pause);

// Sends all n bytes, reconnecting once the link was reset or aborted; returns the count sent.
int SendWithReconnect(drv::SharedDriverBlock& b, const uint8_t* bytes, uint32_t n);

// ReadCommBlock: at most max queued bytes (also into the receive ring); 0 nothing queued (or max
// 0, which reads nothing); -1 a socket error; -2 when the queue is as large as the receive buffer.
int32_t ReadCommBlock(drv::SharedDriverBlock& b, uint8_t* buffer, uint32_t max);
// Drains queued bytes; bit 1 of flags: once, else again after 1 s until nothing is queued.
// 0, or 1 on a socket error.
int PurgeSocket(plat::Socket& socket, uint32_t flags);
// Reads n bytes allowing `emptyReads` reads in a row that bring nothing (10 ms apart).
int ReadDeviceBytes(drv::SharedDriverBlock& b, uint8_t* buffer, uint32_t n, int emptyReads);
// n hex digits of a reply (link::kReadTries empty reads at most), as their nibble values.
int ReadDeviceHex(drv::SharedDriverBlock& b, uint8_t* buffer, uint32_t n);

int EchoByteTcp(drv::SharedDriverBlock& b, uint8_t byte);
// Letter and argument, modes 0-2 as on the serial link; mode 3 the 'T0' stop exchange.
int cmd469(drv::SharedDriverBlock& b, uint8_t letter, uint8_t argument, uint32_t mode);
// NUL and the text in one send, then the echo of the text; up to 3 tries.
int SendAndVerify(drv::SharedDriverBlock& b, std::string_view text);

}  // namespace kx::tcp
