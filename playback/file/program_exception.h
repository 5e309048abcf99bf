// The playback program's own structured exception: raised deep in the file layer for a condition
// the current operation cannot go on from (a lost data file, a missing string-table text: code 2;
// exhausted memory: code 8). The main window's frame catches it, closes the file and ends the
// program in order.
#pragma once

#include <cstdint>
#include <exception>

namespace kx::pb {

inline constexpr std::uint32_t kExceptionFileLost = 2;  // also a missing string-table text
inline constexpr std::uint32_t kExceptionOutOfMemory = 8;

class ProgramException : public std::exception {
 public:
  explicit ProgramException(std::uint32_t code) : code_(code) {}
  std::uint32_t code() const { return code_; }
  const char* what() const noexcept override { return "playback program exception"; }

 private:
  std::uint32_t code_;
};

[[noreturn]] inline void RaiseProgramException(std::uint32_t code) { throw ProgramException(code); }

}  // namespace kx::pb
