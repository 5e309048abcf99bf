// Small helpers the calibration dialogs share: a title from a numbered format, and the unit-tag
// edit read back into the record.
#pragma once

#include <string>

#include "acquisition/calibration/calibration_rules.h"
#include "acquisition/messages/message_boxes.h"
#include "ui/window/dialog.h"

namespace kx::acq {

inline std::string DialogTitle(ui::HWND d, StringId id, const std::string& arg) {
  return FormatMessageText(LoadProgramText(d, id), {arg});
}

// Stores an edited tag (the edit's text differs from the one shown); true when the record's
// bytes changed.
inline bool ReadEditedTag(ui::HWND d, int id, ChannelRecord& r, const std::string& shown) {
  const std::string typed = ui::GetDlgItemText(d, id);
  return typed != shown && StoreUnitTag(r, typed);
}

}  // namespace kx::acq
