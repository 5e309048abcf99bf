// The shared context of the main form's operations.
#include "devicemanager/desk/desk.h"

#include "ui/window/message_box.h"

namespace kx::dm {

void Desk::message(const std::string& text) { ui::MessageBox(state.mainWindow, text, "", ui::MB_OK); }

}  // namespace kx::dm
