// Socket hand-over through the platform's descriptor passing.
#include "driver/tcp/socket_handover.h"

#include <cstring>

#include "driver/core/driver_process.h"
#include "driver/tcp/tcp_link.h"
#include "platform/last_error.h"
#include "platform/process.h"
#include "platform/ticks.h"

namespace kx::tcp {
namespace {

// Passes an open socket from the process that owns it to another by way of a ticket.
// HandToScanHelper offers the descriptor and writes ticket and process id to the block;
// OpenHandedSocket, run in the receiving process, reads them, fetches the descriptor and makes it
// that process's socket. Socket, server and ticket belong to each process, while the transfer
// record and dupError are shared.
constexpr plat::DWORD kHandOverTimeoutMs = 2000;

// The record is copied as raw bytes into the block's field, so a larger struct would overrun it.
static_assert(sizeof(SocketTransfer) <= sizeof(drv::SharedDriverBlock::socketTransfer));

SocketTransfer ReadTransfer(const drv::SharedDriverBlock& b) {
  SocketTransfer t;
  std::memcpy(&t, b.socketTransfer, sizeof t);
  return t;
}

void WriteTransfer(drv::SharedDriverBlock& b, const SocketTransfer& t) { std::memcpy(b.socketTransfer, &t, sizeof t); }

// A descriptor for the ticket: from the opener's endpoint, else straight from its process.
int Fetch(uint32_t ticket, int32_t openerPid) {
  int fd = plat::RequestDescriptor(SocketEndpointName(), ticket, kHandOverTimeoutMs);
  if (fd < 0 && openerPid > 0) fd = plat::TakeDescriptorFromProcess(openerPid, ticket);
  return fd;
}

}  // namespace

void CloseHandedSocket() {
  auto& p = Tcp();
  p.socket.close();
  // Balances the WSAStartup made in OpenHandedSocket; clearing the flag keeps a second close from
  // ending the library twice.
  if (p.handedOver) plat::WSACleanup();
  p.handedOver = false;
}

std::string SocketEndpointName() { return std::string("KXsock") + drv::Process().paths.instanceCode; }

void WithdrawOffer(drv::SharedDriverBlock& b) {
  auto& p = Tcp();
  if (p.ticket != 0 && p.server) p.server.withdraw(p.ticket);
  p.ticket = 0;
  // A zero ticket marks the record as empty, and OpenHandedSocket answers it with
  // ERROR_INVALID_HANDLE.
  WriteTransfer(b, {0, 0});
}

void HandToScanHelper(drv::SharedDriverBlock& b) {
  auto& p = Tcp();
  // Done before the socket is checked, so a failed hand-over leaves no ticket of an earlier socket
  // behind.
  WithdrawOffer(b);
  if (!p.socket) {
    b.dupError = static_cast<int32_t>(plat::WSAENOTSOCK);
    return;
  }
  if (!p.server) p.server = plat::DescriptorServer::Serve(SocketEndpointName());
  if (p.server) p.ticket = p.server.offer(p.socket.fd());
  if (p.ticket == 0) {
    plat::DWORD error = plat::GetLastError();
    // A last error of 0 is replaced, because dupError 0 would tell the scan helper that the record
    // is valid.
    b.dupError = static_cast<int32_t>(error ? error : plat::ERROR_INVALID_HANDLE);
    return;
  }
  // The record is filled before dupError turns 0, the value that lets the scan helper go on to the
  // ticket.
  WriteTransfer(b, {p.ticket, plat::GetCurrentProcessId()});
  b.dupError = 0;
}

uint32_t OpenHandedSocket(drv::SharedDriverBlock& b) {
  auto& p = Tcp();
  plat::SetProcessAffinityMask(plat::GetCurrentProcessId(), b.helperAffinityMask);
  const SocketTransfer t = ReadTransfer(b);
  const bool scanHelper = b.scanHelperProcessId == plat::GetCurrentProcessId();
  // During a restart the scan helper drops its old socket and gets 0, so here 0 does not mean that
  // a socket is open.
  if (scanHelper && b.dupError == -1) {
    p.socket.close();
    return 0;
  }
  if (scanHelper && b.dupError != 0) return static_cast<uint32_t>(b.dupError);
  if (t.ticket == 0) return plat::ERROR_INVALID_HANDLE;
  int fd = Fetch(t.ticket, t.openerPid);
  if (fd < 0) {
    plat::DWORD error = plat::GetLastError();
    if (scanHelper) b.dupError = static_cast<int32_t>(error);
    return error ? error : plat::ERROR_INVALID_HANDLE;
  }
  // The socket library is started for this process while it holds a handed-over socket (the
  // library's own count: a caller's start does not reach it).
  if (!p.handedOver && plat::WSAStartup(0x0202) == 0) p.handedOver = true;
  p.socket = plat::Socket::FromDescriptor(fd);
  return 0;
}

}  // namespace kx::tcp
