// The display setting dialogs (see setting_dialogs.h).
#include "playback/window/scaling/setting_dialogs.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>

#include "playback/file/message_boxes.h"
#include "ui/window/controls.h"
#include "ui/window/dialog.h"
#include "ui/window/messages.h"
#include "ui/window/string_table.h"
#include "ui/window/window.h"

namespace kx::pb {

namespace {

// Shows the dialogs for compression, screen format, digital inversions and grid spacing, and holds
// the arithmetic and range checks behind them. The checks are separate functions that take plain
// values and return a message id or kAccepted, while the dialogs read the fields, show the message
// and keep the dialog open on a refusal. Results go back through reference parameters, and the
// return value says whether to use them: 0 means leave things as they are. Templates are
// registered on demand, but the message texts come only from RegisterSettingDialogs, which
// therefore has to run before a dialog can show them.
constexpr int kGridMaximum = 63;
constexpr ui::UINT kStrInversionTitle = 215;

// Limits what the user can type. Text set by the program is not cut by it.
void Limit(ui::HWND d, int id, int characters) {
  ui::SendDlgItemMessage(d, id, ui::EM_LIMITTEXT, static_cast<ui::WPARAM>(characters), 0);
}

// The field selected and focused after a refusal.
void FocusField(ui::HWND d, int id) {
  ui::SendDlgItemMessage(d, id, ui::EM_SETSEL, 0, -1);
  ui::SetFocus(ui::GetDlgItem(d, id));
}

// A dialog of one edit field with OK and Cancel: `start` fills it, `accept` answers OK with the
// dialog's result, or with -1 to keep it open (the field selected again). 0 on Cancel.
template <class Start, class Accept>
int RunFieldDialog(const char* name, ui::HWND owner, int field, Start start, Accept accept) {
  const ui::INT_PTR result = ui::DialogBox(name, owner, [&](ui::HWND d, ui::UINT msg, ui::WPARAM w, ui::LPARAM) -> ui::INT_PTR {
    if (msg == ui::WM_INITDIALOG) {
      start(d);
      FocusField(d, field);
      // Zero keeps the focus just set on the field. A nonzero answer would let the dialog manager
      // choose the control.
      return 0;
    }
    if (msg != ui::WM_COMMAND) return 0;
    const int id = ui::LOWORD(w);
    if (id == ui::IDCANCEL) ui::EndDialog(d, 0);
    // Cancel also leaves here, after its EndDialog, so accept runs for OK alone.
    if (id != ui::IDOK) return 1;
    const int answer = accept(d);
    if (answer < 0) FocusField(d, field);
    else ui::EndDialog(d, answer);
    return 1;
  });
  return static_cast<int>(result);
}

// Six significant digits: 0.0333333333 becomes 0.0333333. The result is display text, and the
// compression dialog compares it as text to notice typing.
std::string NumberText(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.6g", value);
  return text;
}

void RegisterTemplates() {
  // One name stands for the whole set, because the four templates are registered together.
  if (ui::FindDialogTemplate("COMPRESSBOX")) return;
  const ui::DWORD tab = ui::DWORD{ui::WS_VISIBLE | ui::WS_TABSTOP};
  const ui::DWORD edit = tab | ui::WS_BORDER | ui::ES_AUTOHSCROLL;
  const ui::DWORD radio = ui::DWORD{ui::WS_VISIBLE} | ui::BS_AUTORADIOBUTTON;
  const ui::DWORD box = tab | ui::BS_AUTOCHECKBOX;
  ui::RegisterDialogTemplate(ui::DialogTemplate{
      "COMPRESSBOX", "Compression", ui::RECT{0, 0, 220, 110}, ui::DialogTemplate{}.style,
      {{0, "Static", "Compression:", ui::RECT{6, 8, 70, 18}, ui::WS_VISIBLE},
       {kCompressionEdit, "Edit", "", ui::RECT{74, 6, 140, 18}, edit},
       {kCompressionTimeEdit, "Edit", "", ui::RECT{74, 24, 140, 36}, edit},
       {kCompressionTimeUnit, "Static", "", ui::RECT{144, 26, 214, 36}, ui::WS_VISIBLE},
       {kCompressionFirstMethod, "Button", "MI&D", ui::RECT{6, 44, 56, 54}, radio | ui::WS_GROUP | ui::WS_TABSTOP},
       {kCompressionFirstMethod + 1, "Button", "MI&N", ui::RECT{60, 44, 110, 54}, radio},
       {kCompressionFirstMethod + 2, "Button", "MA&X", ui::RECT{114, 44, 164, 54}, radio},
       {kCompressionLastMethod, "Button", "&MxMn", ui::RECT{168, 44, 214, 54}, radio},
       {kCompressionOne, "Button", "&1", ui::RECT{6, 66, 56, 80}, tab},
       {kCompressionMaximum, "Button", "M&aximum", ui::RECT{60, 66, 120, 80}, tab},
       {ui::IDOK, "Button", "OK", ui::RECT{100, 88, 150, 102}, tab | ui::BS_DEFPUSHBUTTON},
       {ui::IDCANCEL, "Button", "Cancel", ui::RECT{156, 88, 206, 102}, tab}}});
  ui::RegisterDialogTemplate(ui::DialogTemplate{
      "FORMATBOX", "User-specified format", ui::RECT{0, 0, 180, 60}, ui::DialogTemplate{}.style,
      {{0, "Static", "Waveforms:", ui::RECT{6, 8, 60, 18}, ui::WS_VISIBLE},
       {kFormatEdit, "Edit", "", ui::RECT{64, 6, 100, 18}, edit},
       {kFormatOverlapped, "Button", "Overlapped", ui::RECT{6, 24, 100, 34}, box},
       {ui::IDOK, "Button", "OK", ui::RECT{64, 40, 114, 54}, tab | ui::BS_DEFPUSHBUTTON},
       {ui::IDCANCEL, "Button", "Cancel", ui::RECT{120, 40, 170, 54}, tab}}});
  ui::DialogTemplate inversions{"DIGINVBOX", "", ui::RECT{0, 0, 200, 70}, ui::DialogTemplate{}.style, {}};
  // Box k stands for bit k, in two rows of four: k=5 is column 1 of row 1, with its corner at 54,
  // 20.
  for (int k = 0; k < 8; ++k)
    inversions.items.push_back({kFirstInversionBox + k, "Button", "DI" + std::to_string(k),
                                ui::RECT{6 + 48 * (k % 4), 6 + 14 * (k / 4), 50 + 48 * (k % 4), 16 + 14 * (k / 4)}, box});
  inversions.items.push_back({ui::IDOK, "Button", "OK", ui::RECT{84, 48, 134, 62}, tab | ui::BS_DEFPUSHBUTTON});
  inversions.items.push_back({ui::IDCANCEL, "Button", "Cancel", ui::RECT{140, 48, 190, 62}, tab});
  ui::RegisterDialogTemplate(inversions);
  ui::RegisterDialogTemplate(ui::DialogTemplate{
      "GRIDSPACINGBOX", "Grid Spacing", ui::RECT{0, 0, 180, 50}, ui::DialogTemplate{}.style,
      {{0, "Static", "Pixels:", ui::RECT{6, 8, 60, 18}, ui::WS_VISIBLE},
       {kGridSpacingEdit, "Edit", "", ui::RECT{64, 6, 110, 18}, edit},
       {ui::IDOK, "Button", "OK", ui::RECT{64, 30, 114, 44}, tab | ui::BS_DEFPUSHBUTTON},
       {ui::IDCANCEL, "Button", "Cancel", ui::RECT{120, 30, 170, 44}, tab}}});
}

}  // namespace

void RegisterSettingDialogs() {
  RegisterTemplates();
  static const std::map<ui::UINT, std::string> kTexts = {
      {35, "Compression exceeds limit of %s for file and screen size."},
      {38, "Too few channels."},
      {39, "Too many channels."},
      {145, "Options Select Live Display must be Time before selecting MxMn."},
      {215, "Channel %d Digital Input Inversions"},
      {348, "Compression is less than 1 but outside limits %s to -2."},
      {399, "Value must not be less than %s."},
      {400, "Value must not be greater than %s."},
      {401, "Value is illegal."},
  };
  ui::RegisterStrings(kTexts);
}

// Accepts one decimal number with leading white space and trailing blanks: "12 " is 12, while "",
// "12a" and "1.5" give nothing. A number too big for long comes back as the largest or smallest
// long, so callers still need their range checks.
std::optional<long> ParseWholeNumber(const std::string& text) {
  const char* begin = text.c_str();
  char* end = nullptr;
  const long value = std::strtol(begin, &end, 10);
  // No digits were consumed, which covers an empty field. Without this test it would read as 0.
  if (end == begin) return std::nullopt;
  while (*end == ' ') ++end;
  if (*end != '\0') return std::nullopt;
  return value;
}

CompressionLimits CompressionLimitsFor(std::int64_t scans, int columns, std::int64_t screens) {
  CompressionLimits limits;
  // At least 1 even for an empty file, so that compression 1 stays acceptable.
  limits.largest = std::max<std::int64_t>(1, screens);
  // How many columns a scan may be stretched to while the total, with three screen widths spare,
  // stays within a signed 32-bit number. With 1000 columns, 500,000,000 scans leave room for 4, so
  // the limit is -4, while 1,000,000 scans leave 2147 and the fixed floor of -10 applies.
  const std::int64_t room = (0x7FFFFFFDLL - 3LL * columns) / std::max<std::int64_t>(1, scans);
  limits.mostNegative = static_cast<int>(std::max<std::int64_t>(-10, -room));
  return limits;
}

PbString CheckCompression(long value, const CompressionLimits& limits) {
  if (value > limits.largest) return kStrCompressionTooLarge;
  // 0 has no meaning, and -1 would be a second way to write 1, so stretching starts at -2. If the
  // limit is itself -1 or 0, no negative value passes.
  if (value == 0 || value == -1 || value < limits.mostNegative) return kStrCompressionOutside;
  return kAccepted;
}

// Positive compressions multiply the time and negative ones divide it: with 0.02 per division, 5
// gives 0.1 and -4 gives 0.005. A compression of 0 would divide by zero, so typed values are
// checked before they get here.
double TimePerDivisionOf(long compression, double oneDivision) {
  return compression > 0 ? oneDivision * static_cast<double>(compression) : oneDivision / static_cast<double>(-compression);
}

// The reverse of TimePerDivisionOf, clamped to the limits. It works on the ratio r of the typed
// time to the time at compression 1, ignoring the sign of what was typed.
long CompressionForTime(double typed, double oneDivision, const CompressionLimits& limits) {
  const double r = oneDivision > 0 ? std::fabs(typed) / oneDivision : 0;
  // From two thirds up the ratio rounds to a whole number of at least 1, so 0 cannot result: 0.7
  // gives 1 and 2.6 gives 3.
  if (r >= 2.0 / 3.0) {
    return static_cast<long>(std::min<double>(std::llround(r), static_cast<double>(limits.largest)));
  }
  // A time of zero, which is also what text without a number reads as, gives the strongest stretch
  // allowed. Written as a negation so that NaN ends here too, before the division below.
  if (!(r > 0) || !std::isfinite(r)) return limits.mostNegative;
  double k = std::floor(1 / r);
  // The stretch is k or k + 1, whichever time lies closer. For r = 0.3, k starts at 3, and 1/3 is
  // nearer than 1/4, so the answer is -3. For r = 0.6, k starts at 1, but 1/2 is nearer than 1, so
  // it becomes -2.
  if (std::fabs(std::fabs(typed) - oneDivision / (k + 1)) < std::fabs(std::fabs(typed) - oneDivision / k)) k += 1;
  // The cap of 1e9 keeps the conversion within a 32-bit long when the typed time is tiny.
  return std::max<long>(static_cast<long>(-std::min(k, 1e9)), limits.mostNegative);
}

// The compression and time fields describe the same value, and leaving or entering the time field
// brings them back into step. Returns 1 for a value to use, -1 for the maximum button and 0 for
// Cancel. The method may already be written to choice when a bad compression keeps the dialog
// open, so after a Cancel the caller must ignore choice.
int CompressionDialog(ui::HWND owner, CompressionChoice& choice, const CompressionLimits& limits, double oneDivision,
                      const std::string& unit) {
  RegisterTemplates();
  std::string shownTime;  // the time field as last written here
  const auto showTime = [&](ui::HWND d, long compression) {
    shownTime = NumberText(TimePerDivisionOf(compression, oneDivision));
    ui::SetDlgItemText(d, kCompressionTimeEdit, shownTime);
  };
  // A time typed becomes the compression nearest to it.
  const auto takeTime = [&](ui::HWND d) {
    const double typed = std::strtod(ui::GetDlgItemText(d, kCompressionTimeEdit).c_str(), nullptr);
    const long value = CompressionForTime(typed, oneDivision, limits);
    ui::SetDlgItemText(d, kCompressionEdit, std::to_string(value));
    showTime(d, value);
  };
  // The compression typed, or nothing after its message (focus back on the field).
  const auto typedCompression = [&](ui::HWND d) -> std::optional<long> {
    const std::optional<long> value = ParseWholeNumber(ui::GetDlgItemText(d, kCompressionEdit));
    // Text that is not a whole number gets the same message as a value outside the limits.
    const PbString refusal = value ? CheckCompression(*value, limits) : kStrCompressionOutside;
    if (refusal == kStrCompressionTooLarge) MessageByIdWithText(d, refusal, std::to_string(limits.largest));
    if (refusal == kStrCompressionOutside) MessageByIdWithText(d, refusal, std::to_string(limits.mostNegative));
    if (refusal != kAccepted) {
      FocusField(d, kCompressionEdit);
      return std::nullopt;
    }
    return value;
  };
  // Moving the focus from inside the handler sends new focus notifications to it. Without this
  // flag, sending the user back to a refused compression would count as leaving the time field,
  // and takeTime would overwrite the text to be corrected.
  bool checking = false;  // a message box of the checks moves the focus too
  const ui::INT_PTR result = ui::DialogBox("COMPRESSBOX", owner, [&](ui::HWND d, ui::UINT msg, ui::WPARAM w, ui::LPARAM) -> ui::INT_PTR {
    if (msg == ui::WM_INITDIALOG) {
      ui::SetDlgItemText(d, kCompressionTimeUnit, unit);
      ui::SetDlgItemText(d, kCompressionEdit, std::to_string(choice.compression));
      Limit(d, kCompressionEdit, 15);
      showTime(d, choice.compression);
      ui::CheckRadioButton(d, kCompressionFirstMethod, kCompressionLastMethod,
                           kCompressionFirstMethod + static_cast<int>(std::min(choice.method, 3u)));
      FocusField(d, kCompressionEdit);
      return 0;
    }
    if (msg != ui::WM_COMMAND || checking) return 0;
    const int id = ui::LOWORD(w);
    const int code = ui::HIWORD(w);
    checking = true;
    if (id == kCompressionTimeEdit && code == ui::EN_SETFOCUS) {
      // Entering the time field reports a compression that cannot be used.
      if (const auto value = typedCompression(d)) showTime(d, *value);
    } else if (id == kCompressionTimeEdit && code == ui::EN_KILLFOCUS) {
      takeTime(d);
    } else if (id == ui::IDOK || id == kCompressionOne || id == kCompressionMaximum) {
      // Enter in the time field ends the dialog with the focus still there: the time typed is
      // taken as when the field is left.
      if (id == ui::IDOK && ui::GetDlgItemText(d, kCompressionTimeEdit) != shownTime) takeTime(d);
      for (int b = kCompressionFirstMethod; b <= kCompressionLastMethod; ++b)
        if (ui::IsDlgButtonChecked(d, b) == ui::BST_CHECKED)
          choice.method = static_cast<unsigned>(b - kCompressionFirstMethod);
      if (id == kCompressionOne) {
        choice.compression = 1;
        ui::EndDialog(d, 1);
      } else if (id == kCompressionMaximum) {
        choice.compression = static_cast<long>(limits.largest);
        // The separate answer lets the caller work out the maximum again if the file has changed
        // since the limits were computed.
        ui::EndDialog(d, -1);
      } else if (const auto value = typedCompression(d)) {
        choice.compression = *value;
        ui::EndDialog(d, 1);
      }
    } else if (id == ui::IDCANCEL) {
      ui::EndDialog(d, 0);
    }
    checking = false;
    return 1;
  });
  return static_cast<int>(result);
}

FormatAnswer ScreenFormatCode(const std::string& typed, bool overlapped) {
  const std::optional<long> n = ParseWholeNumber(typed);
  // A negative count is reported as too few, as is text that is no number. Zero passes.
  if (!n || *n < 0) return {kStrTooFewChannels, 0};
  if (*n > (overlapped ? 32 : 16)) return {kStrTooManyChannels, 0};
  // Overlapped waveforms come in pairs, so an odd count is rounded up: 5 overlapped becomes 6 and
  // code 12, while 5 separate ones give code 11. Bit 0 marks the separate form.
  const long waveforms = overlapped ? (*n + 1) & ~1L : *n;
  return {kAccepted, static_cast<int>((overlapped ? 0 : 1) + 2 * waveforms)};
}

int ScreenFormatDialog(ui::HWND owner, int waveforms, bool overlapped, int& code) {
  RegisterTemplates();
  const auto start = [&](ui::HWND d) {
    ui::SetDlgItemText(d, kFormatEdit, std::to_string(waveforms));
    Limit(d, kFormatEdit, 2);
    ui::CheckDlgButton(d, kFormatOverlapped, overlapped ? ui::BST_CHECKED : ui::BST_UNCHECKED);
  };
  const auto accept = [&](ui::HWND d) {
    const std::string typed = ui::GetDlgItemText(d, kFormatEdit);
    const bool nowOverlapped = ui::IsDlgButtonChecked(d, kFormatOverlapped) == ui::BST_CHECKED;
    // An unchanged entry closes the dialog with the same answer as Cancel. This comes before the
    // range check, so the current format can be confirmed even if it could not be typed as a new
    // one.
    if (ParseWholeNumber(typed) == std::optional<long>(waveforms) && nowOverlapped == overlapped) return 0;
    const FormatAnswer answer = ScreenFormatCode(typed, nowOverlapped);
    if (answer.message != kAccepted) {
      MessageById(d, answer.message);
      return -1;
    }
    code = answer.code;
    return 1;
  };
  return RunFieldDialog("FORMATBOX", owner, kFormatEdit, start, accept);
}

// Bit k of bits is the inversion of input k. The boxes are gathered into a fresh byte and bits is
// written only on OK, so Cancel leaves it untouched.
int DigitalInversionDialog(ui::HWND owner, int channel, std::uint8_t& bits) {
  RegisterTemplates();
  const ui::INT_PTR result = ui::DialogBox("DIGINVBOX", owner, [&](ui::HWND d, ui::UINT msg, ui::WPARAM w, ui::LPARAM) -> ui::INT_PTR {
    if (msg == ui::WM_INITDIALOG) {
      char title[96];
      // The built-in text covers a table without this entry. Either one is used as a printf format
      // and must hold exactly one %d for the channel.
      const std::string format = ui::LoadStringText(kStrInversionTitle).value_or("Channel %d Digital Input Inversions");
      std::snprintf(title, sizeof title, format.c_str(), channel);
      ui::SetWindowText(d, title);
      for (int k = 0; k < 8; ++k)
        ui::CheckDlgButton(d, kFirstInversionBox + k, (bits >> k) & 1 ? ui::BST_CHECKED : ui::BST_UNCHECKED);
      // Nothing here sets the focus, so 1 leaves the choice to the dialog manager.
      return 1;
    }
    if (msg != ui::WM_COMMAND) return 0;
    const int id = ui::LOWORD(w);
    if (id == ui::IDOK) {
      std::uint8_t typed = 0;
      for (int k = 0; k < 8; ++k)
        if (ui::IsDlgButtonChecked(d, kFirstInversionBox + k) == ui::BST_CHECKED)
          typed |= static_cast<std::uint8_t>(1 << k);
      bits = typed;
      ui::EndDialog(d, 1);
    } else if (id == ui::IDCANCEL) {
      ui::EndDialog(d, 0);
    }
    return 1;
  });
  return static_cast<int>(result);
}

// Accepts 0 to 63, the range that fits the six bits the spacing has in the header. On a refusal
// value is not written: "63" sets it, "64" and "-1" do not.
PbString CheckGridSpacing(const std::string& typed, int& value) {
  const std::optional<long> n = ParseWholeNumber(typed);
  if (!n) return kStrValueIllegal;
  if (*n < 0) return kStrValueBelow;
  if (*n > kGridMaximum) return kStrValueAbove;
  value = static_cast<int>(*n);
  return kAccepted;
}

int GridSpacingDialog(ui::HWND owner, int& value) {
  RegisterTemplates();
  const auto start = [&](ui::HWND d) {
    // A negative value opens the dialog with an empty field.
    if (value >= 0) ui::SetDlgItemText(d, kGridSpacingEdit, std::to_string(value));
    Limit(d, kGridSpacingEdit, 5);
  };
  const auto accept = [&](ui::HWND d) {
    int typed = 0;
    const PbString refusal = CheckGridSpacing(ui::GetDlgItemText(d, kGridSpacingEdit), typed);
    if (refusal == kStrValueIllegal) MessageById(d, refusal);
    if (refusal == kStrValueBelow) MessageByIdWithText(d, refusal, "0");
    if (refusal == kStrValueAbove) MessageByIdWithText(d, refusal, std::to_string(kGridMaximum));
    // Keeps the dialog open through RunFieldDialog, which selects the field again after the
    // message, and leaves the caller's value alone.
    if (refusal != kAccepted) return -1;
    value = typed;
    return 1;
  };
  return RunFieldDialog("GRIDSPACINGBOX", owner, kGridSpacingEdit, start, accept);
}

}  // namespace kx::pb
