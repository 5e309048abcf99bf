// How the serial acquisition server ends: its exit codes and the one line that says why. Only a
// quit by the acquisition program is a success.
#pragma once

#include <string>

namespace kx::server {

inline constexpr int kExitQuit = 0;
inline constexpr int kExitUsage = 1;          // not exactly one argument
inline constexpr int kExitLibrary = 2;        // no loadable serial driver library
inline constexpr int kExitNoDiskBuffer = 3;   // no acquisition program: its disk buffer is missing
inline constexpr int kExitPortNotOpened = 4;  // the COM port cannot be opened
inline constexpr int kExitOpenerEnded = 5;    // the acquisition program that started it has ended

struct ServerEnd {
  int code = kExitQuit;
  std::string why;
};

}  // namespace kx::server
