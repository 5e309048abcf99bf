// Dialog entry fields (see entry_fields.h).
#include "playback/window/dialogs/entry_fields.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

#include "playback/file/message_boxes.h"
#include "playback/window/dialogs/calibration_strings.h"
#include "ui/window/controls.h"
#include "ui/window/dialog.h"
#include "ui/window/window.h"

namespace kx::pb {

// Writes, reads back and checks the text of a dialog's edit fields. show() sets the text and keeps
// what the control then returns, so edited() compares two texts read from the same control.
// number() passes the current text to ParseEntry and, on a refusal, shows the message before the
// field is selected and focused.
void EntryField::show(ui::HWND d, const std::string& text, int limit) {
  if (limit > 0) ui::SendDlgItemMessage(d, id, ui::EM_LIMITTEXT, static_cast<ui::WPARAM>(limit), 0);
  ui::SetDlgItemText(d, id, text);
  written = ui::GetDlgItemText(d, id);
}

std::string EntryField::text(ui::HWND d) const { return ui::GetDlgItemText(d, id); }

std::optional<double> EntryField::number(ui::HWND d) const {
  const std::optional<double> v = ParseEntry(text(d));
  if (!v) {
    MessageById(d, CalText::valueIllegal);
    SelectAndFocus(d, id);
  }
  return v;
}

std::optional<double> ParseEntry(const std::string& text) {
  const char* begin = text.c_str();
  char* end = nullptr;
  errno = 0;
  const double v = std::strtod(begin, &end);
  // No number at all leaves end at begin; 1e999 sets ERANGE, and "inf" or "nan" parse but are not
  // finite.
  if (end == begin || errno == ERANGE || !std::isfinite(v)) return std::nullopt;
  while (*end == ' ' || *end == '\t') ++end;
  // With trailing blanks skipped, "12 " gives 12, while "12x" and "1 2" give none.
  if (*end != '\0') return std::nullopt;
  return v;
}

void SelectAndFocus(ui::HWND d, int id) {
  ui::SendDlgItemMessage(d, id, ui::EM_SETSEL, 0, -1);
  ui::SetFocus(ui::GetDlgItem(d, id));
}

}  // namespace kx::pb
