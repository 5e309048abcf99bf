// A program's own structured exception: raised deep in the code for a condition the program
// cannot go on from, taken by the main window's frame, which ends the program in order with the
// code as its exit code. It is never continued. Each program names its codes.
#pragma once

#include <cstdint>
#include <exception>

namespace kx {

class ProgramException : public std::exception {
 public:
  explicit ProgramException(std::uint32_t code) : code_(code) {}
  std::uint32_t code() const { return code_; }
  const char* what() const noexcept override { return "program exception"; }

 private:
  std::uint32_t code_;
};

[[noreturn]] inline void RaiseProgramException(std::uint32_t code) { throw ProgramException(code); }

}  // namespace kx
