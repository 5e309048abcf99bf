// Qt key codes and mouse buttons to the layer's virtual keys and mouse-key flags.
#pragma once

#include <Qt>

#include "ui/base/win_types.h"

namespace ui {

UINT VirtualKeyOf(int qtKey);
WPARAM MouseKeysOf(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers);

}  // namespace ui
