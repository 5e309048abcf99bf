// Test support: a child process that runs as another user, to check what such a process can
// reach of ours. Only a process started as root can become another user.
#pragma once

#include <cstddef>
#include <string>

namespace kxtest {

// Whether this process could drop to another user (it runs as root).
bool canBecomeAnotherUser();

// Drops this process to the user "nobody" (uid and gid 65534) for good; false when that fails.
// With `runtimeFolder` given, the layer of the process keeps looking there (as a process of
// another user aiming at ours would) instead of at the folder of its new user.
bool becomeAnotherUser(const std::string& runtimeFolder = "");

// Sends one datagram straight to the Unix socket at `socketPath`, as any process of any user
// could, with no layer of ours in between; true when the system accepted it.
bool sendRawDatagram(const std::string& socketPath, const void* data, size_t size);

}  // namespace kxtest
