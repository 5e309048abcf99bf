// Local datagram endpoints on POSIX: Unix datagram sockets in RuntimeFolder()/bus/ (0700).
// Every send is MSG_DONTWAIT: when the receiver's queue is full the datagram is dropped and the
// sender goes on. The receiver asks for the sender's credentials (SO_PASSCRED) and drops
// datagrams of other users.
//
// A name whose socket refuses a connection is taken for one left by a dead process and removed.
// A live socket refuses too for a moment while it is being bound (its file exists before the
// socket is attached to it), and a name found refusing may be taken again by a new endpoint
// before the one who found it removes it: either removal would leave a live endpoint without a
// name, deaf for good, and its name free for another process. So binding, and the removal of a
// name found refusing (looked at again first), hold the folder's lock file.
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/folder_lock.h"
#include "platform/folders.h"
#include "platform/interrupted.h"
#include "platform/last_error.h"
#include "platform/local_socket.h"
#include "platform/syscalls.h"

namespace plat {
namespace {

bool validName(const std::string& name) {
  if (name.empty() || name.size() > 64 || name[0] == '.') return false;
  return std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
           c == '.';
  });
}

bool addressOf(const std::string& name, sockaddr_un* sa) {
  *sa = sockaddr_un{};
  sa->sun_family = AF_UNIX;
  const std::string folder = EndpointFolder();
  const std::string path = folder + name;
  if (folder.empty() || !validName(name) || path.size() >= sizeof sa->sun_path) return false;
  std::memcpy(sa->sun_path, path.c_str(), path.size() + 1);
  return true;
}

int newDatagramSocket() { return sys().socket(AF_UNIX, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0); }

// True when a process has the endpoint bound (a datagram socket left by a dead one refuses).
bool endpointAlive(const sockaddr_un& sa) {
  const int probe = newDatagramSocket();
  if (probe < 0) return true;
  const bool alive = sys().connect(probe, reinterpret_cast<const sockaddr*>(&sa), sizeof sa) == 0;
  const bool refused = !alive && errno == ECONNREFUSED;
  sys().close(probe);
  return !refused;
}

}  // namespace

std::string EndpointFolder() {
  const std::string runtime = RuntimeFolder();
  if (runtime.empty()) return "";
  const std::string folder = runtime + "bus/";
  return CreateFolders(folder, 0700) ? folder : "";
}

LocalEndpoint::LocalEndpoint(LocalEndpoint&& o) noexcept
    : fd_(o.fd_), name_(std::move(o.name_)), path_(std::move(o.path_)) {
  o.fd_ = -1;
}

LocalEndpoint& LocalEndpoint::operator=(LocalEndpoint&& o) noexcept {
  if (this != &o) {
    close();
    fd_ = o.fd_;
    name_ = std::move(o.name_);
    path_ = std::move(o.path_);
    o.fd_ = -1;
  }
  return *this;
}

LocalEndpoint::~LocalEndpoint() { close(); }

void LocalEndpoint::close() {
  if (fd_ < 0) return;
  sys().unlink(path_.c_str());
  sys().close(fd_);
  fd_ = -1;
}

LocalEndpoint LocalEndpoint::bind(const std::string& name) {
  LocalEndpoint endpoint;
  sockaddr_un sa;
  if (!addressOf(name, &sa)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return endpoint;
  }
  const int fd = newDatagramSocket();
  const int on = 1;
  if (fd < 0 || sys().setsockopt(fd, SOL_SOCKET, SO_PASSCRED, &on, sizeof on) != 0) {
    SetLastErrorFromErrno();
    if (fd >= 0) sys().close(fd);
    return endpoint;
  }
  const FolderLock lock(EndpointFolder(), ".lock");
  int rc = sys().bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
  if (rc != 0 && errno == EADDRINUSE && !endpointAlive(sa)) {
    sys().unlink(sa.sun_path);
    rc = sys().bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
  }
  if (rc != 0) {
    SetLastError(errno == EADDRINUSE ? ERROR_ALREADY_EXISTS : errnoToWin(errno));
    sys().close(fd);
    return endpoint;
  }
  endpoint.fd_ = fd;
  endpoint.name_ = name;
  endpoint.path_ = sa.sun_path;
  return endpoint;
}

bool LocalEndpoint::sendTo(const std::string& name, const void* data, size_t size) {
  sockaddr_un sa;
  if (fd_ < 0 || !addressOf(name, &sa)) {
    SetLastError(fd_ < 0 ? ERROR_INVALID_HANDLE : ERROR_FILE_NOT_FOUND);
    return false;
  }
  long n;
  n = RetryOnInterrupt([&] { return sys().sendto(fd_, data, size, MSG_DONTWAIT | MSG_NOSIGNAL, reinterpret_cast<sockaddr*>(&sa), sizeof sa); });
  if (n >= 0) return true;
  static constexpr std::pair<int, DWORD> kErrors[] = {{ENOENT, ERROR_FILE_NOT_FOUND},
                                                      {ECONNREFUSED, ERROR_FILE_NOT_FOUND},
                                                      {EAGAIN, ERROR_DISK_FULL},
                                                      {ENOBUFS, ERROR_DISK_FULL},
                                                      {EMSGSIZE, ERROR_INVALID_PARAMETER}};
  DWORD code = errnoToWin(errno);
  for (const auto& [e, c] : kErrors)
    if (e == errno) code = c;
  SetLastError(code);
  return false;
}

std::optional<std::vector<uint8_t>> LocalEndpoint::receive(DWORD timeoutMs) {
  if (fd_ < 0) {
    SetLastError(ERROR_INVALID_HANDLE);
    return std::nullopt;
  }
  for (;;) {
    pollfd p{fd_, POLLIN, 0};
    const int rc = RetryOnInterrupt(
        [&] { return sys().poll(&p, 1, timeoutMs == INFINITE ? -1 : static_cast<int>(std::min<DWORD>(timeoutMs, 0x7FFFFFFF))); });
    if (rc <= 0) {
      SetLastError(rc == 0 ? ERROR_TIMEOUT : errnoToWin(errno));
      return std::nullopt;
    }
    // Learn the size first, then take the datagram with its sender's credentials.
    const long size = sys().recv(fd_, nullptr, 0, MSG_PEEK | MSG_TRUNC | MSG_DONTWAIT);
    if (size < 0) {
      if (errno == EAGAIN || errno == EINTR) continue;
      SetLastErrorFromErrno();
      return std::nullopt;
    }
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    iovec iov{bytes.data(), bytes.size()};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(ucred))] = {};
    msghdr msg{};
    msg.msg_iov = &iov;
    msg.msg_iovlen = 1;
    msg.msg_control = control;
    msg.msg_controllen = sizeof control;
    const long n = sys().recvmsg(fd_, &msg, MSG_DONTWAIT);
    if (n < 0) continue;
    bool sameUser = false;
    for (cmsghdr* c = CMSG_FIRSTHDR(&msg); c; c = CMSG_NXTHDR(&msg, c)) {
      if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_CREDENTIALS) {
        ucred cred;
        std::memcpy(&cred, CMSG_DATA(c), sizeof cred);
        sameUser = cred.uid == geteuid();
      }
    }
    if (!sameUser) continue;  // another user's datagram is not ours to read
    bytes.resize(static_cast<size_t>(n));
    return bytes;
  }
}

std::vector<std::string> listEndpoints(const std::string& prefix) {
  std::vector<std::string> names;
  const std::string folder = EndpointFolder();
  DIR* dir = folder.empty() ? nullptr : opendir(folder.c_str());
  if (!dir) return names;
  while (const dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (name.compare(0, prefix.size(), prefix) != 0 || !validName(name)) continue;
    sockaddr_un sa;
    struct stat st {};
    if (!addressOf(name, &sa) || sys().lstat(sa.sun_path, &st) != 0 || !S_ISSOCK(st.st_mode)) continue;
    if (!endpointAlive(sa)) {
      const FolderLock lock(folder, ".lock");
      if (!endpointAlive(sa)) {
        sys().unlink(sa.sun_path);
        continue;
      }
    }
    names.push_back(name);
  }
  closedir(dir);
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace plat
