// Header announcements over the user-interface layer's message bus.
#include "driver/core/header_broadcast.h"

#include <string>

#include "platform/last_error.h"
#if __has_include("ui/message_bus.h")
#include "ui/message_bus.h"
#define KX_HAVE_MESSAGE_BUS 1
#endif

namespace kx::drv {

#if KX_HAVE_MESSAGE_BUS
uint32_t RegisterBroadcastMessage(std::string_view name) {
  return ui::RegisterWindowMessage(std::string(name));
}

bool BroadcastToTopLevelWindows(uint32_t message, uint32_t wParam, uint32_t lParam, plat::DWORD* error) {
  if (ui::PostMessageToAllTopLevel(message, wParam, static_cast<ui::LPARAM>(lParam))) return true;
  plat::DWORD code = plat::GetLastError();
  *error = code ? code : plat::ERROR_INVALID_HANDLE;
  return false;
}
#else
uint32_t RegisterBroadcastMessage(std::string_view) { return 0; }
bool BroadcastToTopLevelWindows(uint32_t, uint32_t, uint32_t, plat::DWORD* error) {
  *error = plat::ERROR_NOT_SUPPORTED;
  return false;
}
#endif

}  // namespace kx::drv
