// The User Palette dialog.
#include "common/palette_dialog/palette_dialog.h"

#include <array>
#include <optional>

#include "common/palette_dialog/palette_buttons.h"
#include "common/parameter_file/parameter_patch.h"
#include "ui/window/controls.h"
#include "ui/window/dialog.h"
#include "ui/window/messages.h"
#include "ui/window/window.h"

namespace kx {
namespace {

using namespace ui;

constexpr DWORD kTabStop = DWORD{WS_VISIBLE} | WS_TABSTOP;
constexpr DWORD kEditStyle = kTabStop | WS_BORDER | ES_AUTOHSCROLL;

constexpr const char* kRowNames[4] = {"Background", "Grid Lines and User Annotation", "2nd Waveform", "1st Waveform"};

// The template is registered on the first opening only; later openings find it by name and return
// at once.
void RegisterTemplate() {
  if (FindDialogTemplate("PALETTEBOX")) return;
  DialogTemplate t{"PALETTEBOX", "User Palette", RECT{0, 0, 300, 150}, DialogTemplate{}.style, {}};
  t.items.push_back({-1, "Static", "Palette #:", RECT{8, 10, 50, 22}, WS_VISIBLE, 0});
  t.items.push_back({kPaletteNumberEdit, "Edit", "", RECT{54, 8, 74, 22}, kEditStyle, 2});
  t.items.push_back({kPaletteIncrement, "Button", "+", RECT{78, 8, 92, 22}, kTabStop, 0});
  t.items.push_back({kPaletteDecrement, "Button", "-", RECT{94, 8, 108, 22}, kTabStop, 0});
  // Rows lie 24 units apart, label above buttons 12 wide at a pitch of 14: row 1, colour 2 gets
  // left 36 and top 64.
  for (int r = 0; r < 4; ++r) {
    const int y = 30 + 24 * r;
    t.items.push_back({-1, "Static", kRowNames[r], RECT{8, y, 160, y + 10}, WS_VISIBLE, 0});
    for (int c = 0; c < 16; ++c)
      t.items.push_back({PaletteColourButton(r, c), "Button", "", RECT{8 + 14 * c, y + 10, 20 + 14 * c, y + 22},
                         kTabStop | BS_OWNERDRAW, 0});
  }
  t.items.push_back({IDOK, "Button", "OK", RECT{60, 128, 110, 142}, kTabStop | BS_DEFPUSHBUTTON, 0});
  t.items.push_back({kPaletteApply, "Button", "&Apply", RECT{120, 128, 170, 142}, kTabStop, 0});
  t.items.push_back({IDCANCEL, "Button", "Cancel", RECT{180, 128, 230, 142}, kTabStop, 0});
  RegisterDialogTemplate(std::move(t));
}

// Shows the rows' choices again (after a choice or another palette number).
void RedrawColourButtons(HWND d) {
  // A row spans 17 ids but uses 16, so 2017, 2034 and 2051 have no button and the null test skips
  // them. No erase is asked for because each button repaints its whole area.
  for (int id = PaletteColourButton(0, 0); id <= PaletteColourButton(3, 15); ++id)
    if (HWND b = GetDlgItem(d, id)) InvalidateRect(b, nullptr, FALSE);
}

// The reference points into `c`, so assigning through it changes the choice. `row` must be 0 to 3;
// it is not checked.
std::uint8_t& Row(PaletteChoice& c, int row) {
  std::array<std::uint8_t*, 4> rows{&c.background, &c.grid, &c.second, &c.first};
  return *rows[static_cast<std::size_t>(row)];
}

// Callers must rule out `none` first, since the default would report it as a write fault.
PaletteMessage FileMessage(ParameterFileError e) {
  switch (e) {
    case ParameterFileError::cannotOpen: return PaletteMessage::cannotOpen;
    case ParameterFileError::cannotSeek: return PaletteMessage::cannotSeek;
    case ParameterFileError::cannotClose: return PaletteMessage::cannotClose;
    default: return PaletteMessage::cannotWrite;
  }
}

}  // namespace

// Edits gather in the locals `shown`, `typed` and `chosen`; `s.number` and `s.chosen` change only
// when Apply or OK passes through makeCurrent, or when Cancel puts the starting values back. The
// handlers capture these locals by reference, which holds because the dialog is modal and ends
// before this function returns.
INT_PTR RunUserPaletteDialog(HWND owner, PaletteDialogState& s) {
  RegisterTemplate();
  const unsigned startNumber = s.number;
  const PaletteChoice startChoice = s.chosen;
  // The palettes as the parameter file has them: Apply makes colours current (and the caller may
  // keep them in the table), so OK compares with these.
  const PaletteTable startTable = *s.table;
  // `shown` is the last valid number, whose colours are on screen; `typed` is empty while the edit
  // text is no valid number.
  unsigned shown = s.number;
  std::optional<unsigned> typed = s.number;
  PaletteChoice chosen = s.chosen;
  bool applied = false;

  // Needs `typed` to hold a number, which accept checks before calling.
  const auto makeCurrent = [&] {
    s.number = *typed;
    s.chosen = chosen;
    if (s.apply) s.apply(s.number, s.chosen);
  };
  const auto readNumber = [&](HWND d) {
    typed = ReadPaletteNumber(GetDlgItemText(d, kPaletteNumberEdit));
    // Only a different number reloads the colours from the table, dropping choices not yet stored;
    // reading the same number again keeps them.
    if (typed && *typed != shown) {
      shown = *typed;
      chosen = ChoiceOf((*s.table)[shown]);
      RedrawColourButtons(d);
    }
  };
  const auto accept = [&](HWND d, bool ok) {
    // With a bad number nothing becomes current and the dialog stays open, for Apply as for OK.
    if (!typed) {
      if (s.tell) s.tell(d, PaletteMessage::paletteNumber, {});
      SetFocus(GetDlgItem(d, kPaletteNumberEdit));
      return;
    }
    makeCurrent();
    if (!ok) {
      applied = true;
      return;
    }
    const bool changed = !(ChoiceOf(startTable[s.number]) == chosen);
    StoreChoice((*s.table)[s.number], chosen);
    if (changed) {
      const std::uint16_t word = PaletteWord(chosen);
      // The word goes out low byte first. A failed write is only reported: the table keeps the new
      // colours and the dialog still ends with 1.
      const ParameterFileError e = writeParameterPatches(
          s.parameterFilePath, {FilePatch{PaletteWordOffset(s.number),
                                          {static_cast<std::uint8_t>(word & 0xFF), static_cast<std::uint8_t>(word >> 8)}}});
      if (e != ParameterFileError::none && s.tell) s.tell(d, FileMessage(e), s.parameterFilePath);
    }
    EndDialog(d, 1);
  };

  return DialogBox("PALETTEBOX", owner, [&](HWND d, UINT msg, WPARAM wParam, LPARAM lParam) -> INT_PTR {
    if (msg == WM_DRAWITEM) {
      const auto& item = *reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
      // Inverse of PaletteColourButton: id 2018 gives 17 / 17 = row 1, colour 0, while the unused
      // id 2017 gives colour 16 and is refused.
      const int row = (static_cast<int>(item.CtlID) - 2001) / 17, colour = (static_cast<int>(item.CtlID) - 2001) % 17;
      if (row < 0 || row > 3 || colour > 15) return FALSE;
      DrawPaletteButton(item, colour, Row(chosen, row) == colour);
      return TRUE;
    }
    if (msg == WM_INITDIALOG) {
      SetDlgItemText(d, kPaletteNumberEdit, std::to_string(s.number));
      SetFocus(GetDlgItem(d, kPaletteNumberEdit));
      // FALSE keeps the focus just set; TRUE would let the dialog manager choose the control.
      return FALSE;
    }
    if (msg != WM_COMMAND) return FALSE;
    const int id = LOWORD(wParam);
    if (id >= PaletteColourButton(0, 0) && id <= PaletteColourButton(3, 15)) {
      // A click, or the focus reaching the button, makes its colour the row's choice.
      const int row = (id - 2001) / 17, colour = (id - 2001) % 17;
      const int code = HIWORD(wParam);
      // When focus and click both arrive for one press, the second finds the colour already chosen
      // and skips the redraw.
      if (colour < 16 && (code == BN_CLICKED || code == BN_SETFOCUS) && Row(chosen, row) != colour) {
        Row(chosen, row) = static_cast<std::uint8_t>(colour);
        RedrawColourButtons(d);
      }
      return TRUE;
    }
    switch (id) {
      case kPaletteNumberEdit:
        if (HIWORD(wParam) == EN_CHANGE) readNumber(d);
        return TRUE;
      case kPaletteIncrement:
      case kPaletteDecrement:
        // Reading first takes up text just typed; if it is invalid, the step starts from `shown`.
        // The second read loads the new number's colours.
        readNumber(d);
        SetDlgItemText(d, kPaletteNumberEdit,
                       std::to_string(SteppedPaletteNumber(typed.value_or(shown), id == kPaletteIncrement ? 1 : -1)));
        readNumber(d);
        return TRUE;
      case IDOK: accept(d, true); return TRUE;
      case kPaletteApply: accept(d, false); return TRUE;
      case IDCANCEL:
        // Nothing was made current, so the result is 1 and the caller has nothing to restore.
        if (s.number == startNumber && !applied) return EndDialog(d, 1), TRUE;
        s.number = startNumber;
        s.chosen = startChoice;
        EndDialog(d, 0);
        return TRUE;
      default: return FALSE;
    }
  });
}

}  // namespace kx
