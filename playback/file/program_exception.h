// The playback program's own structured exception (common/program_exception.h) and its codes:
// raised deep in the file layer for a condition the current operation cannot go on from (a lost
// data file, a missing string-table text: code 2; exhausted memory: code 8). The main window's
// frame catches it, closes the file and ends the program in order.
#pragma once

#include <cstdint>

#include "common/program_exception.h"

namespace kx::pb {

inline constexpr std::uint32_t kExceptionFileLost = 2;  // also a missing string-table text
inline constexpr std::uint32_t kExceptionOutOfMemory = 8;

using kx::ProgramException;
using kx::RaiseProgramException;

}  // namespace kx::pb
