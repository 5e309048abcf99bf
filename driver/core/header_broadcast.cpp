// Header announcements over the user-interface layer's message bus.
#include "driver/core/header_broadcast.h"

#include <string>

#include "platform/last_error.h"
#include "ui/bus/message_bus.h"

namespace kx::drv {

uint32_t RegisterBroadcastMessage(std::string_view name) {
  return ui::RegisterWindowMessage(std::string(name));
}

bool BroadcastToTopLevelWindows(uint32_t message, uint32_t wParam, uint32_t lParam, plat::DWORD* error) {
  // A code left over from earlier work must not pass for the bus's own reason.
  plat::SetLastError(plat::ERROR_SUCCESS);
  if (ui::PostMessageToAllTopLevel(message, wParam, static_cast<ui::LPARAM>(lParam))) return true;
  plat::DWORD code = plat::GetLastError();
  *error = code ? code : plat::ERROR_INVALID_HANDLE;
  return false;
}

}  // namespace kx::drv
