// The Transform menu's dialogs (see spectrum_dialogs.h).
#include "playback/window/spectrum/spectrum_dialogs.h"

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "playback/file/message_boxes.h"
#include "playback/spectrum/frequency_file.h"
#include "playback/spectrum/spectrum_power.h"
#include "playback/spectrum/spectrum_readouts.h"
#include "playback/spectrum/transform_span.h"
#include "playback/window/spectrum/spectrum_pane.h"
#include "ui/window/controls.h"
#include "ui/window/dialog.h"
#include "ui/window/messages.h"
#include "ui/window/window.h"

namespace kx::pb {
namespace {

// Builds four modal dialogs in code and runs each through its own function: FFT size, frequency
// compression, power smoothing and frequency file type. Each function makes sure the templates are
// registered, seeds its controls from the playback state or the caller's value, and handles
// messages in a lambda that shares its locals. Pressing OK ends the dialog with 1 and Cancel with
// 0, and the functions turn that into true or false. The spectrum state itself is read but not
// changed here; accepted values go back through reference parameters for the caller to apply.
constexpr int kOk = 1, kCancel = 2;
constexpr int kShrinkButton = 2603, kExpandButton = 2604;
// The two captions have ids of their own, unlike other static texts, because the dialog blanks
// them when there is no figure to show.
constexpr int kMeanLabel = 2802, kMeanText = 2803, kDistortionLabel = 2804, kDistortionText = 2805;

constexpr ui::DWORD kVisibleTab = ui::WS_VISIBLE | ui::WS_TABSTOP;

ui::DialogItemTemplate Button(int id, const char* text, ui::RECT r, bool isDefault = false) {
  return {id, "Button", text, r, kVisibleTab | (isDefault ? ui::BS_DEFPUSHBUTTON : ui::BS_PUSHBUTTON)};
}
ui::DialogItemTemplate List(int id, ui::RECT r) {
  // LBS_NOTIFY makes the list report double-clicks, which ListChoiceCommand relies on. No sorting
  // style is set, so rows keep the order they were added in and a row number can be used directly
  // as an index.
  return {id, "ListBox", "", r, kVisibleTab | ui::WS_BORDER | ui::WS_VSCROLL | ui::LBS_NOTIFY};
}
ui::DialogItemTemplate Edit(int id, ui::RECT r) { return {id, "Edit", "", r, kVisibleTab | ui::WS_BORDER}; }
ui::DialogItemTemplate Text(int id, const char* text, ui::RECT r) { return {id, "Static", text, r, ui::WS_VISIBLE}; }

void RegisterTemplates() {
  // One name stands for all four templates, since they are registered together. A new dialog
  // belongs in the same batch below this check.
  if (ui::FindDialogTemplate("FFTSIZEBOX")) return;
  const ui::DWORD style = ui::DialogTemplate{}.style;
  ui::RegisterDialogTemplate({"FFTSIZEBOX", "FFT Window Type, Size, and Averaging", {0, 0, 200, 120}, style,
                              {Text(-1, "Window:", {6, 4, 90, 12}), List(kFftWindowList, {6, 14, 90, 70}),
                               Text(-1, "Points:", {104, 4, 194, 12}), List(kFftCountList, {104, 14, 194, 70}),
                               Text(-1, "Input Averaging =", {6, 80, 80, 90}),
                               Edit(kFftAveragingEdit, {84, 78, 150, 90}),
                               Button(kOk, "OK", {40, 100, 90, 114}, true), Button(kCancel, "Cancel", {110, 100, 160, 114})}});
  ui::RegisterDialogTemplate({"FRQCMPBOX", "Frequency Compression", {0, 0, 180, 80}, style,
                              {Text(-1, "Compression:", {6, 8, 70, 18}),
                               Edit(kSpectrumCompressionEdit, {74, 6, 120, 18}),
                               Text(-1, "Zoom:", {6, 26, 70, 36}), Edit(kSpectrumZoomEdit, {74, 24, 100, 36}),
                               Button(kShrinkButton, "&Shrink", {126, 6, 174, 20}),
                               Button(kExpandButton, "&Expand", {126, 24, 174, 38}),
                               Button(kOk, "OK", {30, 56, 80, 70}, true), Button(kCancel, "Cancel", {100, 56, 150, 70})}});
  ui::RegisterDialogTemplate({"AVGPWRBOX", "Power Spectrum Smoothing", {0, 0, 220, 130}, style,
                              {List(kPowerWidthList, {6, 6, 60, 100}),
                               Text(kMeanLabel, "Mean power frequency:", {68, 8, 214, 18}), Text(kMeanText, "", {68, 20, 214, 30}),
                               Text(kDistortionLabel, "Harmonic distortion:", {68, 40, 214, 50}),
                               Text(kDistortionText, "", {68, 52, 214, 62}),
                               Button(kOk, "OK", {50, 108, 100, 122}, true), Button(kCancel, "Cancel", {120, 108, 170, 122})}});
  ui::RegisterDialogTemplate({"FRQTYPBOX", "Frequency File Type", {0, 0, 160, 90}, style,
                              {List(kSpectrumTypeList, {6, 6, 154, 62}), Button(kOk, "OK", {20, 70, 70, 84}, true),
                               Button(kCancel, "Cancel", {90, 70, 140, 84})}});
}

void AddItem(ui::HWND d, int list, const std::string& text) {
  ui::SendDlgItemMessage(d, list, ui::LB_ADDSTRING, 0, reinterpret_cast<ui::LPARAM>(text.c_str()));
}
void Select(ui::HWND d, int list, int index) {
  ui::SendDlgItemMessage(d, list, ui::LB_SETCURSEL, static_cast<ui::WPARAM>(index), 0);
}
// Gives the zero-based row, or a negative value when no row is selected, so callers test the range
// before using it as an index.
int Selected(ui::HWND d, int list) { return static_cast<int>(ui::SendDlgItemMessage(d, list, ui::LB_GETCURSEL, 0, 0)); }

// A whole number typed in an edit field; none when the text is not one.
std::optional<long> NumberIn(ui::HWND d, int id) {
  // Leading blanks are skipped by strtol and trailing spaces are accepted: "12 " gives 12, while
  // "12a" and an empty field give none. A minus sign is accepted too, so range checks are left to
  // the callers.
  const std::string text = ui::GetDlgItemText(d, id);
  char* end = nullptr;
  const long v = std::strtol(text.c_str(), &end, 10);
  if (end == text.c_str()) return std::nullopt;
  while (*end == ' ') ++end;
  if (*end != '\0') return std::nullopt;
  return v;
}

// Shows the message with as many texts as were given, then puts the focus on the field to correct.
// It does not end the dialog; callers return TRUE afterwards so that it stays open for another
// try.
void Refuse(ui::HWND d, int field, int message, const std::string& text1 = {}, const std::string& text2 = {}) {
  const PbString id = static_cast<PbString>(message);
  if (!text2.empty())
    MessageByIdWithTwoTexts(d, id, text1, text2);
  else if (!text1.empty())
    MessageByIdWithText(d, id, text1);
  else
    MessageById(d, id);
  ui::SetFocus(ui::GetDlgItem(d, field));
}

// OK, or a double-click in `list`, takes its selection (none selected keeps `chosen`) and ends
// the dialog with 1; Cancel ends it with 0. False for the other commands.
bool ListChoiceCommand(ui::HWND d, ui::WPARAM w, int list, int count, int& chosen) {
  const int id = ui::LOWORD(w);
  // The low word holds the control id and the high word the notification code, so a mere change of
  // selection in the list falls through and returns false.
  if (id == kOk || (id == list && ui::HIWORD(w) == ui::LBN_DBLCLK)) {
    const int i = Selected(d, list);
    if (i >= 0 && i < count) chosen = i;
    ui::EndDialog(d, 1);
    return true;
  }
  if (id != kCancel) return false;
  ui::EndDialog(d, 0);
  return true;
}

}  // namespace

bool RunFftSizeDialog(PlaybackProgram& p, ui::HWND window, FftSizeAnswer& answer) {
  RegisterTemplates();
  const DisplayLayout& l = p.display.layout;
  // The screen count is 64-bit, so it is capped at 1073741824 before narrowing, which keeps it
  // within int.
  const int countScreens = static_cast<int>(std::min<std::int64_t>(CountScreens(l), 1 << 30));
  const FftSizeChoices choices = FftSizeDialogChoices(ScreenPoints(l.V), countScreens, l.K);
  // The answer is filled with the current settings before the dialog opens, so whatever is not
  // chosen keeps its value. This happens on Cancel as well, so the caller must go by the returned
  // bool.
  answer.windowType = p.spectrum.state.windowType;
  answer.compression = l.K;
  const ui::INT_PTR r = ui::DialogBox("FFTSIZEBOX", window, [&](ui::HWND d, ui::UINT msg, ui::WPARAM w, ui::LPARAM) -> ui::INT_PTR {
    if (msg == ui::WM_INITDIALOG) {
      // Window types run from 1 to 4 while rows start at 0: type 3 is shown as row 2 and is read
      // back on OK as 2 + 1.
      for (int t = 1; t <= 4; ++t) AddItem(d, kFftWindowList, std::string(kWindowNames[std::size_t(t)]));
      Select(d, kFftWindowList, answer.windowType - 1);
      for (int count : choices.counts) AddItem(d, kFftCountList, std::to_string(count));
      Select(d, kFftCountList, choices.selected);
      ui::SendDlgItemMessage(d, kFftAveragingEdit, ui::EM_LIMITTEXT, 10, 0);
      ui::SetDlgItemText(d, kFftAveragingEdit, std::to_string(choices.averaging));
      return ui::TRUE;
    }
    if (msg != ui::WM_COMMAND) return ui::FALSE;
    switch (ui::LOWORD(w)) {
      case kOk: {
        const int type = Selected(d, kFftWindowList);
        const int index = Selected(d, kFftCountList);
        // With no point count selected the averaging is not checked at all, and OK still succeeds
        // with the compression seeded above.
        if (index >= 0 && index < static_cast<int>(choices.counts.size())) {
          const std::optional<long> averaging = NumberIn(d, kFftAveragingEdit);
          const int count = choices.counts[std::size_t(index)];
          // Text that is not a whole number is passed on as 0, leaving CheckFftSize to judge it
          // like a typed 0.
          const FftSizeCheck check = CheckFftSize(averaging.value_or(0), index, count, countScreens);
          // Message 85 needs two texts, the limit and the chosen point count, so it is handled
          // apart from the others, which take one text or none.
          if (check.message == 85) {
            Refuse(d, kFftAveragingEdit, 85, std::to_string(check.limit), std::to_string(count));
            return ui::TRUE;
          }
          if (check.message != 0) {
            Refuse(d, kFftAveragingEdit, check.message, check.message == 84 ? std::to_string(kMaxTransformPoints) : "");
            return ui::TRUE;
          }
          // Reached only once the check has passed, so a refused entry leaves the compression as
          // it was.
          answer.compression = check.compression;
        }
        if (type >= 0 && type < 4) answer.windowType = type + 1;
        ui::EndDialog(d, 1);
        return ui::TRUE;
      }
      case kCancel:
        ui::EndDialog(d, 0);
        return ui::TRUE;
      default:
        return ui::FALSE;
    }
  });
  return r == 1;
}

bool RunFrequencyCompressDialog(PlaybackProgram& p, ui::HWND window, int& compression, int& zoom) {
  RegisterTemplates();
  const SpectrumView& v = p.spectrum.state.view;
  // The dialog edits copies, so the view keeps its values while the user steps with Shrink and
  // Expand, and they can be compared with the result at the end.
  int c = v.frequencyCompression, z = v.zoomFactor;
  const int maximum = v.maxFrequencyCompression;
  const auto show = [&](ui::HWND d) {
    ui::SetDlgItemText(d, kSpectrumCompressionEdit, std::to_string(c));
    ui::SetDlgItemText(d, kSpectrumZoomEdit, std::to_string(z));
  };
  // Unreadable text becomes 0. The buttons then raise it to 1, while OK hands it to the check
  // unchanged.
  const auto read = [&](ui::HWND d) {
    c = static_cast<int>(NumberIn(d, kSpectrumCompressionEdit).value_or(0));
    z = static_cast<int>(NumberIn(d, kSpectrumZoomEdit).value_or(0));
  };
  const ui::INT_PTR r = ui::DialogBox("FRQCMPBOX", window, [&](ui::HWND d, ui::UINT msg, ui::WPARAM w, ui::LPARAM) -> ui::INT_PTR {
    if (msg == ui::WM_INITDIALOG) {
      ui::SendDlgItemMessage(d, kSpectrumCompressionEdit, ui::EM_LIMITTEXT, 5, 0);
      ui::SendDlgItemMessage(d, kSpectrumZoomEdit, ui::EM_LIMITTEXT, 1, 0);
      show(d);
      // At compression 1 the focus starts in the zoom field, otherwise in the compression field.
      // Returning FALSE below tells the dialog manager that the focus is already set; TRUE would
      // move it to the first control.
      ui::SetFocus(ui::GetDlgItem(d, c < 2 ? kSpectrumZoomEdit : kSpectrumCompressionEdit));
      return ui::FALSE;
    }
    if (msg != ui::WM_COMMAND) return ui::FALSE;
    switch (ui::LOWORD(w)) {
      case kShrinkButton:
      case kExpandButton:
        read(d);
        // The buttons correct out-of-range entries silently before stepping: with a maximum of 8,
        // a typed 20 becomes 8 and an empty field 1. The inner max keeps the upper bound from
        // falling below 1, which std::clamp does not allow.
        c = std::clamp(c, 1, std::max(maximum, 1));
        z = std::clamp(z, 1, 4);
        if (ui::LOWORD(w) == kShrinkButton)
          ShrinkFrequencyView(c, z, maximum);
        else
          ExpandFrequencyView(c, z);
        show(d);
        return ui::TRUE;
      case kOk: {
        read(d);
        // OK refuses bad values instead of clamping them. Messages 81 and 82 return the focus to
        // the zoom field, the others to the compression field, and 80 also names the maximum.
        const int message = CheckFrequencyCompression(c, z, maximum);
        if (message != 0) {
          Refuse(d, message == 81 || message == 82 ? kSpectrumZoomEdit : kSpectrumCompressionEdit, message,
                 message == 80 ? std::to_string(maximum) : "");
          return ui::TRUE;
        }
        ui::EndDialog(d, 1);
        return ui::TRUE;
      }
      case kCancel:
        ui::EndDialog(d, 0);
        return ui::TRUE;
      default:
        return ui::FALSE;
    }
  });
  // Pressing OK without changing either value counts as no answer, so true means there is
  // something new to apply. The output parameters are left untouched on false.
  if (r != 1 || (c == v.frequencyCompression && z == v.zoomFactor)) return false;
  compression = c;
  zoom = z;
  return true;
}

bool RunAveragePowerDialog(PlaybackProgram& p, ui::HWND window, int& index) {
  RegisterTemplates();
  const SpectrumState& s = p.spectrum.state;
  const bool shown = SpectrumShown(p);
  // The smoothing index starts at 1 and the rows at 0: index 3 selects row 2, and adding 1 on the
  // way out restores 3.
  int chosen = s.view.smoothingIndex - 1;  // list index
  const ui::INT_PTR r = ui::DialogBox("AVGPWRBOX", window, [&](ui::HWND d, ui::UINT msg, ui::WPARAM w, ui::LPARAM) -> ui::INT_PTR {
    if (msg == ui::WM_INITDIALOG) {
      for (int i = 1; i <= 15; ++i) AddItem(d, kPowerWidthList, std::to_string(kSmoothingWidths[std::size_t(i)]));
      Select(d, kPowerWidthList, chosen);
      std::optional<double> mean, distortion;
      if (shown) {
        mean = MeanPowerFrequency(s.halfSpectrum, s.points, SpectrumScaleOf(p));
        // Distortion is worked out only with the data cursor on, smoothing index 1 and a spectrum
        // taken without a window; otherwise its caption and value are both blanked.
        if (p.dataCursor && s.view.smoothingIndex == 1 && !s.windowed)
          distortion = HarmonicDistortion(s.halfSpectrum, s.points, s.view, s.view.cursorX, s.view.dbReadout);
      }
      // Starts empty so that a missing mean clears the field instead of showing leftover text.
      char text[64] = "";
      if (mean) std::snprintf(text, sizeof text, "%g%s", *mean, LoadPlaybackText(d, static_cast<PbString>(368)).c_str());
      ui::SetDlgItemText(d, kMeanText, text);
      if (!shown) ui::SetDlgItemText(d, kMeanLabel, "");
      if (distortion) {
        const PbString unit = static_cast<PbString>(s.view.dbReadout ? 432 : 433);
        // In dB, or already as a percentage.
        std::snprintf(text, sizeof text, "%g%s", *distortion, LoadPlaybackText(d, unit).c_str());
        ui::SetDlgItemText(d, kDistortionText, text);
      } else {
        ui::SetDlgItemText(d, kDistortionLabel, "");
        ui::SetDlgItemText(d, kDistortionText, "");
      }
      return ui::TRUE;
    }
    // The count of 15 must match the rows added at initialization, as selections beyond it are
    // ignored.
    return msg == ui::WM_COMMAND && ListChoiceCommand(d, w, kPowerWidthList, 15, chosen) ? ui::TRUE : ui::FALSE;
  });
  if (r != 1) return false;
  index = chosen + 1;
  return true;
}

// The type is a zero-based row, used both as the initial selection and as the result. It is
// written back only on OK, even if the same row was kept.
bool RunFrequencyTypeDialog(ui::HWND window, int& type) {
  RegisterTemplates();
  int chosen = type;
  const ui::INT_PTR r = ui::DialogBox("FRQTYPBOX", window, [&](ui::HWND d, ui::UINT msg, ui::WPARAM w, ui::LPARAM) -> ui::INT_PTR {
    if (msg == ui::WM_INITDIALOG) {
      for (std::string_view text : kFrequencyTypeListTexts) AddItem(d, kSpectrumTypeList, std::string(text));
      Select(d, kSpectrumTypeList, chosen);
      return ui::TRUE;
    }
    // The 4 is the number of rows accepted, so it has to grow along with the list of type texts.
    return msg == ui::WM_COMMAND && ListChoiceCommand(d, w, kSpectrumTypeList, 4, chosen) ? ui::TRUE : ui::FALSE;
  });
  if (r != 1) return false;
  type = chosen;
  return true;
}

}  // namespace kx::pb
