// Test support: becoming another user and sending a raw datagram (see other_user.h).
#include "platform/tests/support/other_user.h"

#include <grp.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace kxtest {

namespace {
// Switches a root process to id 65534, used for both user and group, and sends single datagrams
// with plain socket calls.
constexpr uid_t kNobody = 65534;
}

bool canBecomeAnotherUser() { return ::geteuid() == 0; }

bool becomeAnotherUser(const std::string& runtimeFolder) {
  if (!runtimeFolder.empty() && ::setenv("KX_RUNTIME_DIR", runtimeFolder.c_str(), 1) != 0) return false;
  gid_t group = kNobody;
  // The user id goes last, because without root the group calls would be refused.
  return ::setgroups(1, &group) == 0 && ::setgid(kNobody) == 0 && ::setuid(kNobody) == 0 &&
         ::geteuid() == kNobody;
}

bool sendRawDatagram(const std::string& socketPath, const void* data, size_t size) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The terminating NUL must fit too: a 108-byte sun_path takes at most 107 characters.
  if (socketPath.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, socketPath.c_str(), socketPath.size() + 1);
  int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  // With MSG_DONTWAIT a full receiver queue gives false instead of blocking.
  ssize_t sent = ::sendto(fd, data, size, MSG_DONTWAIT | MSG_NOSIGNAL,
                          reinterpret_cast<const sockaddr*>(&address), sizeof address);
  ::close(fd);
  return sent == static_cast<ssize_t>(size);
}

}  // namespace kxtest
