// Handing an open port or socket to another process of the same user: the opener serves a named
// endpoint (a Unix socket in RuntimeFolder()) and gives a duplicate of an offered descriptor,
// with SCM_RIGHTS, to a peer that presents its ticket; the peer's credentials (SO_PEERCRED) must
// be the same user. The duplicate shares the open file description with the opener, so its
// users wait with poll and never change file flags.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/win_types.h"

namespace plat {

// A ticket names one offered descriptor: the descriptor number in the serving process in the
// high 16 bits and a nonzero sequence in the low 16 bits (so a ticket is never 0 modulo 65536).
using DescriptorTicket = uint32_t;

class DescriptorServer {
 public:
  DescriptorServer();
  DescriptorServer(DescriptorServer&&) noexcept;
  DescriptorServer& operator=(DescriptorServer&&) noexcept;
  ~DescriptorServer();

  // Serves RuntimeFolder() + "fd-" + endpointName on a thread of its own; replaces an endpoint
  // left by a dead process, fails (5) when a live one serves that name.
  static DescriptorServer Serve(const std::string& endpointName);
  bool valid() const { return impl_ != nullptr; }
  explicit operator bool() const { return valid(); }

  // Keeps a duplicate of fd on offer until withdrawn; 0 on failure.
  DescriptorTicket offer(int fd);
  void withdraw(DescriptorTicket ticket);
  void stop();

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

// Asks the endpoint for the ticket's descriptor; the new descriptor (close-on-exec), or -1 with
// GetLastError(): 2 no such endpoint, 6 unknown ticket, 5 refused, 1460 time-out.
int RequestDescriptor(const std::string& endpointName, DescriptorTicket ticket, DWORD timeoutMs);

// Fallback without a server: takes the ticket's descriptor straight from the process (pidfd_getfd;
// needs ptrace rights over it). -1 with GetLastError() on failure.
int TakeDescriptorFromProcess(int32_t pid, DescriptorTicket ticket);

}  // namespace plat
