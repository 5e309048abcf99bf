// The acquisition program's User Palette dialog (see palette_dialog.h).
#include "acquisition/display_dialogs/palette_dialog.h"

#include "acquisition/display_dialogs/dialog_messages.h"
#include "acquisition/messages/message_boxes.h"

namespace kx::acq {

// Runs the shared palette dialog after making sure the state has a callback for its messages. If
// none is set, it installs one that turns a PaletteMessage into a warning box, with the path in
// the file messages. The callback captures nothing, so it may stay in the caller's state after the
// dialog has closed.
ui::INT_PTR RunPaletteDialog(ui::HWND owner, PaletteDialogState& state) {
  if (!state.tell) {
    state.tell = [](ui::HWND dialog, PaletteMessage message, const std::string& path) {
      switch (message) {
        case PaletteMessage::paletteNumber: WarnBox(dialog, display_text::kPaletteNumber); return;
        case PaletteMessage::cannotOpen: WarnBoxS(dialog, StringId::cannotOpen, path); return;
        case PaletteMessage::cannotSeek: WarnBoxS(dialog, StringId::cannotSeek, path); return;
        case PaletteMessage::cannotClose: WarnBoxS(dialog, StringId::cannotClose, path); return;
        case PaletteMessage::cannotWrite: WarnBoxS(dialog, StringId::cannotWrite, path); return;
      }
    };
  }
  return RunUserPaletteDialog(owner, state);
}

}  // namespace kx::acq
