// The edit fields of the calibration and display-setting dialogs: the text last written into a
// field (a field counts as edited only when its text differs from it), the typed number, and the
// field selected with the focus after a refusal.
#pragma once

#include <optional>
#include <string>

#include "ui/base/win_types.h"

namespace kx::pb {

struct EntryField {
  explicit EntryField(int control) : id(control) {}
  int id;
  std::string written;

  // Writes `text` into the field and remembers it; `limit` characters may be typed (0: any).
  void show(ui::HWND dialog, const std::string& text, int limit = 0);
  std::string text(ui::HWND dialog) const;
  bool edited(ui::HWND dialog) const { return text(dialog) != written; }
  // The number typed, or none after "Value is illegal." with the field selected.
  std::optional<double> number(ui::HWND dialog) const;
};

// A number typed: blanks around it allowed, nothing else; none for any other text.
std::optional<double> ParseEntry(const std::string& text);

// The field's whole text selected and the focus on it.
void SelectAndFocus(ui::HWND dialog, int id);

}  // namespace kx::pb
