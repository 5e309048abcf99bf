// Registered messages that announce the published header to every top-level window of the user's
// programs, through the user-interface layer's message bus (its sending side needs no window).
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/win_types.h"

namespace kx::drv {

// The id of a registered message name (0xC000 and above), the same in every process; 0 when it
// could not be registered.
uint32_t RegisterBroadcastMessage(std::string_view name);

// Posts message to every top-level window. False, with the system error code in *error, when no
// window could be reached.
bool BroadcastToTopLevelWindows(uint32_t message, uint32_t wParam, uint32_t lParam, plat::DWORD* error);

}  // namespace kx::drv
