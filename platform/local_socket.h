// Local datagram endpoints for the cross-process message bus: each endpoint is a named Unix
// datagram socket in RuntimeFolder() + "bus/" (0700). Sends never block: a receiver whose queue
// is full loses the datagram. Only datagrams from the same user are delivered.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/win_types.h"

namespace plat {

class LocalEndpoint {
 public:
  LocalEndpoint() = default;
  LocalEndpoint(LocalEndpoint&& other) noexcept;
  LocalEndpoint& operator=(LocalEndpoint&& other) noexcept;
  LocalEndpoint(const LocalEndpoint&) = delete;
  LocalEndpoint& operator=(const LocalEndpoint&) = delete;
  ~LocalEndpoint();

  // Binds the named endpoint (a name of letters, digits, '-', '_', '.'); an endpoint left by a
  // dead process is replaced; a live one gives an invalid object with GetLastError() 183.
  static LocalEndpoint bind(const std::string& name);
  bool valid() const { return fd_ >= 0; }
  explicit operator bool() const { return valid(); }
  const std::string& name() const { return name_; }
  // Readable when a datagram waits: for poll.
  int fd() const { return fd_; }

  // Sends one datagram; false when the endpoint is missing or gone (2), its queue is full (the
  // datagram is dropped: 112) or the datagram is too large (87).
  bool sendTo(const std::string& name, const void* data, size_t size);
  bool sendTo(const std::string& name, const std::vector<uint8_t>& bytes) {
    return sendTo(name, bytes.data(), bytes.size());
  }
  // Waits up to timeoutMs (0: only what is there) for a datagram from the same user; datagrams
  // of other users are discarded.
  std::optional<std::vector<uint8_t>> receive(DWORD timeoutMs = 0);
  void close();

 private:
  int fd_ = -1;
  std::string name_;
  std::string path_;
};

// Names of the bound endpoints whose names start with prefix (case-sensitive), sorted; endpoints
// left by dead processes are removed and not listed.
std::vector<std::string> listEndpoints(const std::string& prefix);

// The folder of the endpoints (ends in "/").
std::string EndpointFolder();

}  // namespace plat
