// The Display Limits and Units/Division dialogs.
#include "acquisition/display_dialogs/scale_dialogs.h"

#include <functional>
#include <optional>

#include "acquisition/control/rate_rules.h"
#include "acquisition/dialogs/dialog_helpers.h"
#include "acquisition/dialogs/template_style.h"
#include "acquisition/display_dialogs/entry_text.h"

namespace kx::acq {
namespace {

using namespace ui;

// Both dialogs run through RunScaleDialog: an entry point works out the two values to show and
// passes a check that turns two typed numbers into a scale and offset. Fields remember the text
// they showed, so an untouched field gives back its exact value and an untouched dialog closes
// without any check. OK, Next and Previous share one closing path. The new scale and offset reach
// the result only once the check has passed, and a refusal keeps the dialog open with the focus on
// the field to correct.
void RegisterTemplates() {
  const auto tmpl = [](const char* name, const char* first, int firstId, const char* second, int secondId) {
    RegisterTemplateOnce(DialogTemplate{
        name, "", RECT{0, 0, 230, 80}, kDialogStyle,
        {{-1, "Static", first, RECT{8, 10, 80, 22}, WS_VISIBLE, 0},
         {firstId, "Edit", "", RECT{84, 8, 160, 22}, kEditStyle, 15},
         {-1, "Static", second, RECT{8, 30, 80, 42}, WS_VISIBLE, 0},
         {secondId, "Edit", "", RECT{84, 28, 160, 42}, kEditStyle, 15},
         {IDOK, "Button", "OK", RECT{8, 56, 58, 70}, kTabStop | BS_DEFPUSHBUTTON, 0},
         {IDCANCEL, "Button", "Cancel", RECT{62, 56, 112, 70}, kTabStop, 0},
         {kNextButton, "Button", "&Next", RECT{116, 56, 166, 70}, kTabStop, 0},
         {kPreviousButton, "Button", "&Previous", RECT{170, 56, 222, 70}, kTabStop, 0}}});
  };
  tmpl("SCLLIMBOX", "&Top Limit:", kTopLimitEdit, "&Bottom Limit:", kBottomLimitEdit);
  tmpl("SCLDIVBOX", "&Units/Div:", kUnitsPerDivisionEdit, "&Baseline:", kBaselineEdit);
}

// A field shown with a value: an unedited text keeps the full-precision value.
struct Field {
  int id = 0;
  double value = 0;
  std::string shown;
  // Compares texts, not numbers: retyping exactly what was shown counts as unedited, while adding
  // a trailing zero counts as an edit.
  bool edited(HWND d) const { return GetDlgItemText(d, id) != shown; }
  // The typed value, or the shown one; nothing for a text that is no number.
  std::optional<double> read(HWND d) const {
    // A limit of 3.33333 that shows as 3.333 goes back into the check as 3.33333, so editing one
    // field does not round the other.
    if (!edited(d)) return value;
    double v = 0;
    if (!ReadNumberText(GetDlgItemText(d, id), v)) return std::nullopt;
    return v;
  }
};

// The text kept here must be the one put into the control at WM_INITDIALOG; any difference would
// make the field look edited from the start.
Field MakeField(int id, double value, int decimals) {
  Field f;
  f.id = id;
  f.value = value;
  f.shown = ChannelValueText(value, decimals);
  return f;
}

void FocusOn(HWND d, int id) {
  SetFocus(GetDlgItem(d, id));
  // The range 0 to -1 selects the whole text, so the next key typed replaces it.
  SendDlgItemMessage(d, id, EM_SETSEL, 0, -1);
}

using Check = std::function<ScaleResult(double first, double second, int& focus)>;

// The check receives both numbers and may change `focus`, which names the field to return to if it
// refuses. Its result is used only when it carries no refusal.
INT_PTR RunScaleDialog(HWND owner, const char* name, StringId title, const ScaleDialogInput& in,
                       Field first, Field second, const Check& check, ScaleDialogResult& out) {
  RegisterTemplates();
  const auto finish = [&](HWND d, int direction) {
    out.step = {};
    // With nothing edited the scale and offset in `out` are not written and the result is 0. Next
    // and Previous still fill in the step, so a caller has to look at the step even when the
    // result is 0.
    if (!first.edited(d) && !second.edited(d)) {
      if (direction) out.step = {StepChannel(in.enabled, in.channelIndex, direction), direction};
      EndDialog(d, 0);
      return;
    }
    const auto a = first.read(d), b = second.read(d);
    if (!a || !b) {
      // If both texts are unreadable the first field gets the focus; the second gets it only when
      // the first could be read.
      ShowRefusal(d, Refusal{static_cast<unsigned>(dialog_text::kValueIllegal), {}}, a ? second.id : first.id);
      return;
    }
    int focus = second.id;
    const ScaleResult r = check(*a, *b, focus);
    if (r.refusal) return ShowRefusal(d, r.refusal, focus);
    out.scale = r.scale;
    out.offset = r.offset;
    if (direction) out.step = {StepChannel(in.enabled, in.channelIndex, direction), direction};
    EndDialog(d, 1);
  };
  return DialogBox(name, owner, [&](HWND d, UINT msg, WPARAM wParam, LPARAM) -> INT_PTR {
    if (msg == WM_INITDIALOG) {
      SetWindowText(d, DialogTitle(d, title, in.channelName));
      SetDlgItemText(d, first.id, first.shown);
      SetDlgItemText(d, second.id, second.shown);
      SetUpStepButtons(d, in.enabled, in.channelIndex, in.lastDirection);
      FocusOn(d, first.id);
      // FALSE tells the dialog manager to leave the focus where FocusOn put it; TRUE would make it
      // choose the control itself.
      return FALSE;
    }
    if (msg != WM_COMMAND) return FALSE;
    switch (LOWORD(wParam)) {
      case IDOK: finish(d, 0); return TRUE;
      case kNextButton: finish(d, +1); return TRUE;
      case kPreviousButton: finish(d, -1); return TRUE;
      case IDCANCEL: EndDialog(d, 0); return TRUE;
      default: return FALSE;
    }
  });
}

}  // namespace

INT_PTR RunLimitsDialog(HWND owner, const ScaleDialogInput& in, ScaleDialogResult& out) {
  const ChannelScaleView& c = in.channel;
  const Field top = MakeField(kTopLimitEdit, StripTop(c), c.decimals);
  const Field bottom = MakeField(kBottomLimitEdit, StripBottom(c), c.decimals);
  return RunScaleDialog(owner, "SCLLIMBOX", display_text::kLimitsTitle, in, top, bottom,
                        [&](double t, double b, int& focus) {
                          // A refusal of limits concerns the pair, not one field, so the focus
                          // goes to the bottom limit in each case.
                          focus = kBottomLimitEdit;
                          return LimitsToScale(c, t, b, in.maxScale);
                        }, out);
}

INT_PTR RunDivisionDialog(HWND owner, const ScaleDialogInput& in, ScaleDialogResult& out) {
  const ChannelScaleView& c = in.channel;
  // A strip height of 0 gives no finite value and the field shows 0. If then only the baseline is
  // edited, that 0 goes into the check and is refused as too small.
  const Field units =
      MakeField(kUnitsPerDivisionEdit, UnitsPerDivision(c, in.gridSpacing, in.stripHeight).value_or(0), c.decimals);
  const Field baseline = MakeField(kBaselineEdit, StripBaseline(c), c.decimals);
  return RunScaleDialog(owner, "SCLDIVBOX", display_text::kDivisionTitle, in, units, baseline,
                        [&](double u, double b, int& focus) {
                          const ScaleResult r = DivisionToScale(c, in.gridSpacing, in.stripHeight, u, b, in.maxScale);
                          // Only the too-small refusal comes from the units per division; the
                          // others concern the baseline. On success the focus chosen here is not
                          // used.
                          focus = r.refusal.id == static_cast<unsigned>(display_text::kMagnitudeTooSmall)
                                      ? kUnitsPerDivisionEdit : kBaselineEdit;
                          return r;
                        }, out);
}

}  // namespace kx::acq
