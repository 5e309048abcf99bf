// Engineering Unit Settings and Set Offset (see eu_dialog.h).
#include "acquisition/dialogs/eu_dialog.h"

#include <cmath>

#include "acquisition/control/rate_rules.h"
#include "acquisition/dialogs/channel_properties_text.h"
#include "acquisition/dialogs/dialog_helpers.h"
#include "acquisition/dialogs/dialog_strings.h"
#include "acquisition/dialogs/template_style.h"
#include "acquisition/messages/help.h"
#include "acquisition/display/number_formats.h"
#include "ui/window/message_box.h"

namespace kx::acq {
namespace {

using namespace ui;

// Runs the two-point calibration dialog of one channel and the small offset box opened from it.
// fill computes the input units and both rows, show remembers the exact values with the texts
// displayed, and finish compares the edits with those texts to find what the user changed. A shift
// from setOffset waits in pendingOffset_ until finish writes the line to the channel record and
// lets the display scale follow. The unit tag and the previous slope are the exceptions: they
// reach the program's data before the line is accepted.
constexpr unsigned kEuHelpContext = 249;

DialogItemTemplate Edit(int id, RECT r, int limit) { return {id, "Edit", "", r, kEditStyle, limit}; }
DialogItemTemplate Button(int id, const char* text, RECT r) { return {id, "Button", text, r, kTabStop, 0}; }

// Both EU boxes are built from one item list; the checkbox is appended after EUCALBOX is
// registered, so it belongs to EURELCALBOX alone and the shared ids stay the same in both.
void RegisterTemplates() {
  std::vector<DialogItemTemplate> items = {
      {kEuUnitHeader, "Static", "Volts", RECT{8, 8, 70, 18}, WS_VISIBLE, 0},
      {-1, "Static", "Engr. Value", RECT{104, 8, 166, 18}, WS_VISIBLE, 0},
      Edit(kHighLevel, RECT{8, 22, 70, 34}, 15), Button(kEuUpperDropper, "<", RECT{74, 22, 96, 34}),
      Edit(kHighValue, RECT{104, 22, 166, 34}, 15), Edit(kHighTag, RECT{170, 22, 206, 34}, 6),
      Edit(kLowLevel, RECT{8, 40, 70, 52}, 15), Button(kEuLowerDropper, "<", RECT{74, 40, 96, 52}),
      Edit(kLowValue, RECT{104, 40, 166, 52}, 15),
      Button(kEuSetOffset, "Set &Offset", RECT{104, 58, 166, 70}), Button(kEuHelp, "?", RECT{170, 58, 206, 70}),
      {IDOK, "Button", "OK", RECT{8, 78, 52, 92}, kTabStop | BS_DEFPUSHBUTTON, 0},
      Button(IDCANCEL, "Cancel", RECT{58, 78, 102, 92}), Button(kNextButton, "&Next", RECT{108, 78, 152, 92}),
      Button(kPreviousButton, "&Previous", RECT{158, 78, 206, 92})};
  RegisterTemplateOnce({"EUCALBOX", "Engineering Unit Settings", RECT{0, 0, 214, 100}, kDialogStyle, items});
  items.push_back({kUsePrevious, "Button", "Use &Previous Cal.", RECT{8, 58, 100, 68}, kTabStop | BS_AUTOCHECKBOX, 0});
  RegisterTemplateOnce({"EURELCALBOX", "Engineering Unit Settings", RECT{0, 0, 214, 100}, kDialogStyle, items});
  // This box reuses kLowValue for the desired reading and kHighTag for a plain label. Ids are
  // looked up per window, so the handler in setOffset must address its own window o and not the
  // parent d.
  RegisterTemplateOnce({"OFFSETBOX", "Set Offset", RECT{0, 0, 200, 64}, kDialogStyle,
                        {{-1, "Static", "Current sampled value", RECT{8, 10, 90, 20}, WS_VISIBLE, 0},
                         {kOffsetCurrent, "Static", "", RECT{94, 10, 150, 20}, WS_VISIBLE, 0},
                         {kOffsetCurrentUnit, "Static", "", RECT{154, 10, 192, 20}, WS_VISIBLE, 0},
                         {-1, "Static", "&Desired reading", RECT{8, 26, 90, 36}, WS_VISIBLE, 0},
                         Edit(kLowValue, RECT{94, 24, 150, 36}, 15),
                         {kHighTag, "Static", "", RECT{154, 26, 192, 36}, WS_VISIBLE, 0},
                         {IDOK, "Button", "OK", RECT{40, 44, 90, 58}, kTabStop | BS_DEFPUSHBUTTON, 0},
                         Button(IDCANCEL, "Cancel", RECT{110, 44, 160, 58})}});
}

// The limits are not symmetric: -8191 and 8175 still pass, while -8192 and 8176 count as
// saturated. Callers warn but go on with the sample.
bool Saturated(double count) { return count < -8191 || count >= 8176; }

// One row of the dialog: its count and EU value at full precision, and the texts shown.
struct Row {
  // Keeping the numbers beside the texts means that a field left alone keeps its full precision:
  // 1.23456 shown as 1.23 is not rounded to 1.23 by pressing OK.
  double count = 0;
  double eu = 0;
  std::string levelText, euText;
};

class EuDialog {
 public:
  EuDialog(ProgramState& s, CalibrationState& cal, const CalibrationEnvironment& env, ChannelStep& step)
      : s_(s), cal_(cal), env_(env), step_(step), channel_(cal.currentChannel),
        r_(s.channels[static_cast<unsigned>(channel_)]), p_(cal.current()) {
    // The direction has to be read before step is cleared on the next line. Clearing it at the
    // start means that OK and Cancel report no channel to reopen.
    lastDirection_ = step.direction;
    step = ChannelStep{};
    startPrevious_ = p_.previousSlope;
    usePrevious_ = UsePreviousAtStart(r_, p_, env.context);
  }
  const char* templateName() const { return env_.context.relativeAllowed ? "EURELCALBOX" : "EUCALBOX"; }

  INT_PTR proc(HWND d, UINT msg, WPARAM wParam) {
    if (msg == WM_INITDIALOG) {
      SetWindowText(d, title_ = DialogTitle(d, dialog_text::kEuTitle, env_.channelName));
      tagText_ = ShownUnitTag(r_);
      SetDlgItemText(d, kHighTag, tagText_);
      fill(d);
      CheckDlgButton(d, kUsePrevious, usePrevious_ ? BST_CHECKED : BST_UNCHECKED);
      EnableWindow(GetDlgItem(d, kUsePrevious), UsePreviousEnabled(r_, p_, env_.context, usePrevious_, p_.highSet()));
      SetUpStepButtons(d, s_.enabled, channel_, lastDirection_);
      return TRUE;
    }
    if (msg != WM_COMMAND) return FALSE;
    switch (LOWORD(wParam)) {
      case kEuUpperDropper: dropper(d, upper_, kHighLevel, kHighValue); return TRUE;
      case kEuLowerDropper: dropper(d, lower_, kLowLevel, kLowValue); return TRUE;
      case kEuHelp: ShowContextHelp(Help(), d, kEuHelpContext); return TRUE;
      case kEuSetOffset: setOffset(d); return TRUE;
      case kUsePrevious:
        usePrevious_ = IsDlgButtonChecked(d, kUsePrevious) == BST_CHECKED;
        // A nonzero previousSlope marks the option as on, so ticking the box with none stored
        // takes over the channel's present line, and unticking sets the slope to 0. fill must
        // follow, because the input units depend on this choice.
        if (usePrevious_ && p_.previousSlope == 0) {
          p_.previousSlope = r_.calSlope;
          p_.previousIntercept = r_.calIntercept;
        }
        if (!usePrevious_) p_.previousSlope = 0;
        fill(d);
        return TRUE;
      case IDOK: finish(d, 0); return TRUE;
      case kNextButton: finish(d, +1); return TRUE;
      case kPreviousButton: finish(d, -1); return TRUE;
      case IDCANCEL:
        // A tag an earlier OK kept stays in the record: the labels must show it.
        p_.previousSlope = startPrevious_;
        EndDialog(d, tagChanged_ ? 1 : 0);
        return TRUE;
      default: return FALSE;
    }
  }

 private:
  unsigned levelDecimals() const { return DecimalPlacesFor(units_.slope); }
  unsigned euDecimals() const { return DecimalPlacesFor(r_.calSlope); }

  // Both rows pass through here whenever the program sets them. The texts kept in the row are what
  // readLevel and readEu compare with later, so setting a field without updating its row would
  // look like an edit by the user.
  void show(HWND d, Row& row, int levelId, int euId, double count, double eu) {
    row.count = count;
    row.eu = eu;
    row.levelText = FormatNumberTrimmed(CountToInputLevel(count, units_), levelDecimals());
    row.euText = FormatNumberTrimmed(eu, euDecimals());
    SetDlgItemText(d, levelId, row.levelText);
    SetDlgItemText(d, euId, row.euText);
  }

  // FillEuFields: the stored points, or the top and the zero input, with the pending offset.
  void fill(HWND d) {
    // units_ must be set first: the default counts below, the number of decimals and the range
    // check in readLevel all use it.
    units_ = DefaultInputUnits(r_, static_cast<unsigned>(channel_), env_.context.units, usePrevious_ ? &p_ : nullptr);
    if (units_.unitText != "Volt") SetDlgItemText(d, kEuUnitHeader, units_.unitText);
    const double upperCount = p_.highSet() ? p_.highCount : InputLevelToCount(units_.top, units_);
    const double upperEu = p_.highSet() ? p_.highValue : CountToEU(8192, r_);
    // Without a stored lower point a bipolar input starts at count 0, but a unipolar one starts at
    // the bottom of its range.
    const double lowerCount = p_.lowSet() ? p_.lowCount : units_.unipolar ? InputLevelToCount(units_.bottom, units_) : 0;
    const double lowerEu = p_.lowSet() ? p_.lowValue : CountToEU(lowerCount, r_);
    // The same shift is added to both EU values, so the line moves without changing its slope.
    show(d, upper_, kHighLevel, kHighValue, upperCount, upperEu + pendingOffset_);
    show(d, lower_, kLowLevel, kLowValue, lowerCount, lowerEu + pendingOffset_);
  }

  // Takes the newest sample (0 without a sample source) as the row's level and proposes the EU
  // value of the stored line, selected so that typing replaces it. That value leaves out a pending
  // offset, which is dropped here.
  void dropper(HWND d, Row& row, int levelId, int euId) {
    const double count = env_.newestSample ? env_.newestSample() : 0;
    if (Saturated(count)) WarnBox(d, dialog_text::kSaturated);
    show(d, row, levelId, euId, count, CountToEU(count, r_));
    dropperUsed_ = true;
    pendingOffset_ = 0;
    SetFocus(GetDlgItem(d, euId));
    SendDlgItemMessage(d, euId, EM_SETSEL, 0, -1);
  }

  void setOffset(HWND d) {
    const double count = env_.newestSample ? env_.newestSample() : 0;
    const double current = CountToEU(count, r_);
    const double s = r_.calSlope >= 0 ? 1 : -1;
    // s swaps the two ends for a falling line, so that a is the smaller reading. With slope -0.5
    // and intercept 0, a is taken at count +8192 and is -4096, and b is +4096.
    const double a = CountToEU(-8192 * s, r_), b = CountToEU(8192 * s, r_);
    const std::string currentText = FormatNumberTrimmed(current, euDecimals());
    const int shownChannel = static_cast<unsigned>(channel_) == s_.enabledCount() ? 0 : channel_ + 1;
    double desired = current;
    const INT_PTR r = DialogBox("OFFSETBOX", d, [&](HWND o, UINT msg, WPARAM wParam, LPARAM) -> INT_PTR {
      if (msg == WM_INITDIALOG) {
        SetWindowText(o, FormatMessageText(LoadProgramText(o, dialog_text::kOffsetTitle), {std::to_string(shownChannel)}));
        if (Saturated(count)) WarnBox(o, dialog_text::kSaturated);
        SetDlgItemText(o, kOffsetCurrent, currentText);
        SetDlgItemText(o, kOffsetCurrentUnit, tagText_);
        SetDlgItemText(o, kLowValue, currentText);
        SetDlgItemText(o, kHighTag, tagText_);
        return TRUE;
      }
      if (msg != WM_COMMAND) return FALSE;
      if (LOWORD(wParam) == IDCANCEL) return EndDialog(o, 0), TRUE;
      if (LOWORD(wParam) != IDOK) return FALSE;
      const std::string text = GetDlgItemText(o, kLowValue);
      // Text left as shown counts as no offset. Reading it back would turn the rounding of the
      // display into a small shift.
      if (text == currentText) return EndDialog(o, 0), TRUE;
      if (!ReadNumberText(text, desired) || desired < a || desired > b) {
        WarnBox(o, dialog_text::kOutsideDynamicRange);
        return TRUE;
      }
      EndDialog(o, 1);
      return TRUE;
    });
    if (r != 1) return;
    // current comes from the stored line, which a pending offset has not touched, so a second Set
    // Offset replaces the first instead of adding to it. A reading of 2.004 shown as 2.00 and
    // changed to 2.5 gives 0.496.
    pendingOffset_ = desired - current;
    fill(d);
    SetFocus(GetDlgItem(d, IDOK));
  }

  // Reads an edited level into the row; false when the user declined a level out of range.
  bool readLevel(HWND d, Row& row, int id, bool& edited) {
    const std::string text = GetDlgItemText(d, id);
    edited = text != row.levelText;
    if (!edited) return true;
    double level = 0;
    const bool number = ReadNumberText(text, level);
    if (!number || level < units_.bottom || level > units_.top) {
      const std::string question = LoadProgramText(d, dialog_text::kOutsideRangeContinue);
      // A number outside the range may be kept after a Yes, with No as the default button. Text
      // that is no number gets no such choice and goes back to the field.
      if (!number || MessageBox(d, question, title_, MB_YESNO | MB_DEFBUTTON2 | MB_ICONQUESTION) != IDYES) {
        SetFocus(GetDlgItem(d, id));
        return false;
      }
    }
    row.count = InputLevelToCount(level, units_);
    return true;
  }

  bool readEu(HWND d, Row& row, int id, bool& edited) {
    const std::string text = GetDlgItemText(d, id);
    edited = text != row.euText;
    if (!edited) return true;
    if (ReadNumberText(text, row.eu)) return true;
    WarnBox(d, dialog_text::kValueIllegal);
    SetFocus(GetDlgItem(d, id));
    return false;
  }

  void finish(HWND d, int direction) {
    // The tag is stored before the other fields are checked and stays stored if one of them is
    // refused. tagChanged_ remembers this across attempts, so that a later Cancel still returns 1.
    const bool tagEdited = ReadEditedTag(d, kHighTag, r_, tagText_);
    tagChanged_ = tagEdited || tagChanged_;
    tagText_ = ShownUnitTag(r_);
    // The edits are read into copies. If a later check keeps the dialog open, upper_ and lower_
    // still match the texts the program displayed, and the next attempt finds the same edits
    // again.
    Row upper = upper_, lower = lower_;
    bool upperLevel = false, lowerLevel = false, upperEu = false, lowerEu = false;
    if (!readLevel(d, upper, kHighLevel, upperLevel) || !readLevel(d, lower, kLowLevel, lowerLevel)) return;
    if (!readEu(d, upper, kHighValue, upperEu) || !readEu(d, lower, kLowValue, lowerEu)) return;
    // The eyedropper refreshes the remembered texts, so its use cannot be seen by comparing them
    // and needs its own flag.
    const bool levelChanged = upperLevel || lowerLevel || dropperUsed_;
    const bool changed = levelChanged || upperEu || lowerEu;
    // Changing the lower EU value alone tilts the line about the upper point, where a shift may be
    // what is wanted. OK goes on with the new slope; any other answer leads to the Set Offset
    // button.
    if (lowerEu && !upperEu && !upperLevel && !lowerLevel && !dropperUsed_ && !tagEdited && pendingOffset_ == 0) {
      EnableWindow(d, FALSE);
      const int answer = MessageBox(d, LoadProgramText(d, dialog_text::kOffsetOrSlope), title_,
                                    MB_OKCANCEL | MB_DEFBUTTON2 | MB_ICONQUESTION);
      EnableWindow(d, TRUE);
      if (answer != IDOK) {
        SetFocus(GetDlgItem(d, kEuSetOffset));
        return;
      }
    }
    // Levels less than half a count apart, such as 100 and 100.4, cannot define a line. Levels
    // that were not touched skip the test.
    if (levelChanged && std::fabs(upper.count - lower.count) < 0.5) {
      WarnBox(d, dialog_text::kLowerSameAsUpper);
      SetFocus(GetDlgItem(d, kLowLevel));
      return;
    }
    // Set only after the checks that keep the dialog open, so a refused Next leaves no channel
    // behind for the caller.
    if (direction != 0) step_ = {StepChannel(s_.enabled, channel_, direction), direction};
    if (!changed && pendingOffset_ == 0) return EndDialog(d, tagChanged_ ? 1 : 0), void();
    const auto line = TwoPointLine(upper.count, upper.eu, lower.count, lower.eu);
    // Two equal EU values give a flat line, which is not stored. followDisplay relies on this,
    // because it divides by the slope.
    if (!line || line->slope == 0) return EndDialog(d, tagChanged_ ? 1 : 0), void();
    // Saved because pendingOffset_ is cleared below before followDisplay needs the value.
    const double desiredMinusCurrent = pendingOffset_;
    // The rows already contain a pending offset, so the line needs no separate step for it. It
    // must be written before followDisplay, which works from the new slope and intercept.
    WriteLine(r_, p_, *line, env_.context);
    if (changed) {
      p_.highCount = upper.count;
      p_.highValue = upper.eu;
      p_.lowCount = lower.count;
      p_.lowValue = lower.eu;
      pendingOffset_ = 0;
      AfterTwoPointOk(r_, p_, env_.context);
    }
    followDisplay(upper, lower, upperEu && lowerEu, desiredMinusCurrent, changed);
    EndDialog(d, 1);
  }

  void applyScale(float scale, float offset) { ApplyChannelScale(s_, env_, channel_, scale, offset); }

  // The two branches exclude each other: two edited EU values imply changed, and the first branch
  // needs a pure offset.
  void followDisplay(const Row& upper, const Row& lower, bool bothEuEdited, double offset, bool changed) {
    if (offset != 0 && !changed) {
      if (p_.highSet() && p_.lowSet()) {
        p_.highValue = upper.eu;
        p_.lowValue = lower.eu;
      }
      // The display offset is a fraction of the full span of 16384 counts. With slope 0.001 the
      // span is 16.384, so a shift of 1.6384 adds 0.1; a result beyond half a span leaves the
      // display as it is.
      const double moved = offset / (r_.calSlope * 16384) + r_.displayOffset;
      if (moved >= -0.5 && moved <= 0.5) applyScale(r_.displayScale, static_cast<float>(moved));
    }
    if (bothEuEdited && upper.eu != lower.eu) {
      // Fits the display to the two typed values. With slope 0.001, intercept 0 and values 8.192
      // and 0, the scale is 16.384 / 8.192 = 2 and the offset is -8.192 / 32.768 = -0.25, which
      // centres their midpoint.
      const double scale = r_.calSlope * 16384 / (upper.eu - lower.eu);
      const double off = ((r_.calIntercept - lower.eu) + (r_.calIntercept - upper.eu)) / (r_.calSlope * 32768);
      if (std::fabs(scale) <= env_.maxScale && off >= -0.5 && off <= 0.5) {
        applyScale(static_cast<float>(scale), static_cast<float>(off));
      }
    }
  }

  ProgramState& s_;
  CalibrationState& cal_;
  const CalibrationEnvironment& env_;
  ChannelStep& step_;
  // Must stay declared before r_, whose initializer uses it as an index.
  int channel_;
  ChannelRecord& r_;
  CalibrationPoints& p_;
  InputUnits units_;
  Row upper_, lower_;
  std::string tagText_, title_;
  double pendingOffset_ = 0, startPrevious_ = 0;
  bool usePrevious_ = false, dropperUsed_ = false, tagChanged_ = false;
  int lastDirection_ = 0;
};

}  // namespace

// The dialog object lives on this stack frame and holds references to the arguments, which works
// because DialogBox returns only after the box has closed.
INT_PTR RunEuDialog(ProgramState& s, CalibrationState& cal, HWND owner, const CalibrationEnvironment& env,
                    ChannelStep& step) {
  RegisterTemplates();
  EuDialog dialog(s, cal, env, step);
  return DialogBox(dialog.templateName(), owner,
                   [&](HWND d, UINT msg, WPARAM wParam, LPARAM) { return dialog.proc(d, msg, wParam); });
}

}  // namespace kx::acq
