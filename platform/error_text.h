// The system's message text for an error code (FormatMessage with FORMAT_MESSAGE_FROM_SYSTEM):
// what a program shows after "cannot open ..." or in an operating-system error exception.
#pragma once

#include <string>

#include "platform/win_types.h"

namespace plat {

// Error codes the layer reports that have no name in win_types.h yet.
inline constexpr DWORD ERROR_BUFFER_OVERFLOW = 111;
inline constexpr DWORD ERROR_NO_DATA = 232;

// The text of a Windows error code, ending in a full stop; for a code without a known text
// "Unknown error " + the decimal code + ".". Winsock numbers (10004 ...) have their texts too.
std::string SystemErrorText(DWORD code);

}  // namespace plat
