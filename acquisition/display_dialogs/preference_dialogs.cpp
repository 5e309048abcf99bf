// Screen Format, Compression and the integer preference dialogs.
#include "acquisition/display_dialogs/preference_dialogs.h"

#include <string>

#include "acquisition/dialogs/template_style.h"
#include "acquisition/messages/message_boxes.h"

namespace kx::acq {
namespace {

using namespace ui;

// Runs the modal dialogs for the screen format, the compression and four integer preferences. A
// run function registers the templates and opens its box with a handler that fills the fields on
// WM_INITDIALOG and, on OK, passes the text to a check from format_rules.h. A refusal is shown and
// the dialog stays open; an accepted entry is written to the caller's variable and the result is
// 1. The integer preferences share one handler and differ in a table row of name, caption and
// limits.
struct IntegerDialog {
  const char* name;
  const char* caption;
  IntegerLimits limits;
};
// Indexed by the value of IntegerPreference, so the rows must keep the order of that enum.
constexpr IntegerDialog kIntegerDialogs[] = {
    {"SCRINTBOX", "Update Interval", kUpdateIntervalLimits},
    {"MXNSCRBOX", "Scroll Limit", kScrollLimitLimits},
    {"SKIPFACTBOX", "Skip Factor", kSkipFactorLimits},
    {"GRIDSPACINGBOX", "Grid Spacing", kGridSpacingLimits},
};

DialogItemTemplate Ok(RECT r) { return {IDOK, "Button", "OK", r, kTabStop | BS_DEFPUSHBUTTON, 0}; }
DialogItemTemplate Cancel(RECT r) { return {IDCANCEL, "Button", "Cancel", r, kTabStop, 0}; }

// Called at the start of each run function, so that the template exists before DialogBox asks for
// it by name.
void RegisterTemplates() {
  RegisterTemplateOnce(DialogTemplate{
      "FORMATBOX", "Screen Format", RECT{0, 0, 180, 70}, kDialogStyle,
      {{-1, "Static", "Number of &Channels:", RECT{8, 10, 90, 22}, WS_VISIBLE, 0},
       {kFormatCountEdit, "Edit", "", RECT{94, 8, 130, 22}, kEditStyle, 2},
       {kFormatOverlapped, "Button", "&Overlapped", RECT{8, 28, 100, 40}, kTabStop | BS_AUTOCHECKBOX, 0},
       Ok(RECT{30, 48, 80, 62}), Cancel(RECT{90, 48, 140, 62})}});
  RegisterTemplateOnce(DialogTemplate{
      "COMPRESSBOX", "Compression", RECT{0, 0, 240, 80}, kDialogStyle,
      {{-1, "Static", "&Desired Compression:", RECT{8, 10, 96, 22}, WS_VISIBLE, 0},
       {kCompressionEdit, "Edit", "", RECT{100, 8, 160, 22}, kEditStyle, 15},
       {kCompressionStepText, "Static", "", RECT{8, 28, 232, 48}, WS_VISIBLE, 0},
       Ok(RECT{60, 58, 110, 72}), Cancel(RECT{120, 58, 170, 72})}});
  // The four boxes have the same layout and the same edit id, which is what lets one handler serve
  // them.
  for (const IntegerDialog& i : kIntegerDialogs) {
    RegisterTemplateOnce(DialogTemplate{
        i.name, i.caption, RECT{0, 0, 150, 56}, kDialogStyle,
        {{kIntegerEdit, "Edit", "", RECT{8, 8, 60, 22}, kEditStyle, 5},
         Ok(RECT{8, 34, 58, 48}), Cancel(RECT{66, 34, 116, 48})}});
  }
}

}  // namespace

INT_PTR RunScreenFormatDialog(HWND owner, unsigned waveformsPerStrip, unsigned strips, FormatEntry& out) {
  RegisterTemplates();
  // The count is the total over the strips: 2 waveforms on each of 4 strips show as 8.
  const std::string shownCount = std::to_string(waveformsPerStrip * strips);
  const bool shownOverlapped = waveformsPerStrip > 1;
  return DialogBox("FORMATBOX", owner, [&](HWND d, UINT msg, WPARAM wParam, LPARAM) -> INT_PTR {
    if (msg == WM_INITDIALOG) {
      SetDlgItemText(d, kFormatCountEdit, shownCount);
      CheckDlgButton(d, kFormatOverlapped, shownOverlapped ? BST_CHECKED : BST_UNCHECKED);
      return TRUE;
    }
    if (msg != WM_COMMAND) return FALSE;
    if (LOWORD(wParam) == IDCANCEL) return EndDialog(d, 0), TRUE;
    if (LOWORD(wParam) != IDOK) return FALSE;
    const bool overlapped = IsDlgButtonChecked(d, kFormatOverlapped) == BST_CHECKED;
    const std::string text = GetDlgItemText(d, kFormatCountEdit);
    // Text and box exactly as first shown mean no change: the result is 0 and `out` is not
    // written. The test comes before the check, so a shown count can be left standing even if the
    // check would refuse it.
    if (text == shownCount && overlapped == shownOverlapped) return EndDialog(d, 0), TRUE;
    const FormatEntry e = CheckFormatEntry(text, overlapped);
    if (e.refusal) return ShowRefusal(d, e.refusal, kFormatCountEdit), TRUE;
    out = e;
    EndDialog(d, 1);
    return TRUE;
  });
}

INT_PTR RunCompressionDialog(HWND owner, std::uint32_t& compression, std::uint32_t step) {
  RegisterTemplates();
  return DialogBox("COMPRESSBOX", owner, [&](HWND d, UINT msg, WPARAM wParam, LPARAM) -> INT_PTR {
    if (msg == WM_INITDIALOG) {
      SetDlgItemText(d, kCompressionEdit, std::to_string(compression));
      // With a step of 0 or 1 there is no multiple to tell, and the text line stays empty.
      if (step > 1)
        SetDlgItemText(d, kCompressionStepText,
                       FormatMessageText(LoadProgramText(d, display_text::kCompressionStep), {std::to_string(step)}));
      return TRUE;
    }
    if (msg != WM_COMMAND) return FALSE;
    if (LOWORD(wParam) == IDCANCEL) return EndDialog(d, 0), TRUE;
    if (LOWORD(wParam) != IDOK) return FALSE;
    const CompressionEntry e = CheckCompressionEntry(GetDlgItemText(d, kCompressionEdit));
    if (e.refusal) return ShowRefusal(d, e.refusal, kCompressionEdit), TRUE;
    compression = e.compression;
    EndDialog(d, 1);
    return TRUE;
  });
}

INT_PTR RunIntegerDialog(HWND owner, IntegerPreference which, long& value) {
  RegisterTemplates();
  const IntegerDialog& dialog = kIntegerDialogs[static_cast<int>(which)];
  return DialogBox(dialog.name, owner, [&](HWND d, UINT msg, WPARAM wParam, LPARAM) -> INT_PTR {
    if (msg == WM_INITDIALOG) {
      if (value >= 0) SetDlgItemText(d, kIntegerEdit, std::to_string(value));
      return TRUE;
    }
    if (msg != WM_COMMAND) return FALSE;
    if (LOWORD(wParam) == IDCANCEL) return EndDialog(d, 0), TRUE;
    if (LOWORD(wParam) != IDOK) return FALSE;
    // The limits come from the chosen row: Skip Factor refuses 0 and names its minimum 1, while
    // Grid Spacing accepts 0.
    const IntegerEntry e = CheckIntegerEntry(GetDlgItemText(d, kIntegerEdit), dialog.limits.min, dialog.limits.max);
    if (e.refusal) return ShowRefusal(d, e.refusal, kIntegerEdit), TRUE;
    value = e.value;
    EndDialog(d, 1);
    return TRUE;
  });
}

}  // namespace kx::acq
