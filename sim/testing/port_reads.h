// For tests: reading a simulated instrument's answer from a serial port, byte for byte as many
// as expected and no more, so that the bytes after the answer (a stream that starts with it, the
// next frame) stay in the port for the next read.
#pragma once

#include <algorithm>
#include <chrono>
#include <string>

#include "platform/serial_port.h"

namespace kx::sim {

// Up to `expect` bytes, read until they are there or five seconds have passed.
inline std::string ReadExpected(plat::SerialPort& port, size_t expect) {
  std::string got;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (got.size() < expect && std::chrono::steady_clock::now() < deadline) {
    char buffer[256];
    const auto missing = static_cast<plat::DWORD>(std::min(sizeof buffer, expect - got.size()));
    plat::DWORD n = 0;
    if (!port.Read(buffer, missing, &n)) break;
    got.append(buffer, n);
  }
  return got;
}

}  // namespace kx::sim
