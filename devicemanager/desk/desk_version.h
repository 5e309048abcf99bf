// The device manager's version (major, minor, release, build), stated once: the program's
// version record carries it, and the tests that show the program's windows in their own process
// give themselves the same record.
#pragma once

namespace kx::dm {

inline constexpr unsigned short kDeskVersion[4] = {1, 54, 0, 0};

}  // namespace kx::dm
