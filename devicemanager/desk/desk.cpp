// The shared context of the main form's operations.
#include "devicemanager/desk/desk.h"

#include <cctype>

#include "ui/window/message_box.h"

namespace kx::dm {

void Desk::message(const std::string& text) { ui::MessageBox(state.mainWindow, text, "", ui::MB_OK); }

bool IsPlainName(const std::string& name) {
  if (name.empty()) return false;
  for (unsigned char c : name)
    if (!std::isalnum(c)) return false;
  return true;
}

}  // namespace kx::dm
