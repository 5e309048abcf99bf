// The two text slots through which an add-on hands a short text (an event comment) to the
// acquisition program.
#include <cstring>

#include "driver/core/driver_exports.h"
#include "driver/core/driver_process.h"
#include "driver/core/text_fields.h"

namespace kx::drv {
namespace {

void kx_set_dlg_text(const char* text, uint32_t index) {
  if (index >= kDialogTextSlots) return;
  auto& slot = Block().dialogTexts[index];
  if (!text) {
    std::memset(slot, 0, sizeof slot);
    return;
  }
  CopyTextField(slot, std::string_view(text, strnlen(text, kDialogTextSize - 1)));
}

uint32_t kx_copy_dlg_text(char* destination, uint32_t index, uint32_t max) {
  if (index >= kDialogTextSlots || !destination || max == 0) return 0;
  const auto& slot = Block().dialogTexts[index];
  size_t length = TextFieldLength(slot);
  if (length == 0) return 0;
  if (length > max - 1) length = max - 1;
  std::memcpy(destination, slot, length);
  destination[length] = 0;
  return static_cast<uint32_t>(length + 1);
}

KX_DRIVER_EXPORT(kx_set_dlg_text, 8)
KX_DRIVER_EXPORT(kx_copy_dlg_text, 12)

}  // namespace
}  // namespace kx::drv
