// The acquisition program's own structured exception (common/program_exception.h) and its codes:
// raised deep in the code for a condition the program cannot go on from, taken by the main
// window's frame, which shuts the program down in order.
#pragma once

#include <cstdint>

#include "common/program_exception.h"

namespace kx::acq {

inline constexpr std::uint32_t kExceptionTextMissing = 2;  // a string-table text cannot be loaded
inline constexpr std::uint32_t kExceptionFatal = 8;        // after a fatal box

using kx::ProgramException;
using kx::RaiseProgramException;

}  // namespace kx::acq
