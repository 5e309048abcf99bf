// The Low, High and Fixed calibration dialogs and Reset EU (see calibration_dialogs.h).
#include "acquisition/dialogs/calibration_dialogs.h"

#include <cmath>

#include "acquisition/control/rate_rules.h"
#include "acquisition/dialogs/channel_properties_text.h"
#include "acquisition/dialogs/dialog_helpers.h"
#include "acquisition/dialogs/dialog_strings.h"
#include "acquisition/dialogs/template_style.h"
#include "acquisition/messages/message_boxes.h"
#include "acquisition/display/number_formats.h"
#include "ui/window/message_box.h"

namespace kx::acq {
namespace {

using namespace ui;

// Runs the calibration dialogs of the current channel and the reset of its engineering units. Low
// and High Calibration share PointDialog, which shows the sampled count as an input level and an
// engineering value; Fixed Calibration works from two chosen counts instead. Each dialog remembers
// the texts it last displayed, and OK compares the fields with them to decide what was edited.
// Edited values then go to the calibration rules, which work on the channel's record and its
// calibration points. The unit tag takes a separate path and can change even when the calibration
// is refused or cancelled.
constexpr DWORD kReadOnly = kEditStyle | ES_READONLY;

// The four ids follow from the base in the order level, unit, value, tag: base 4000 gives 4000 to
// 4003, matching kLowLevel to kLowTag. PointDialog relies on these offsets to address either row.
// An inactive row has the same layout, but its edit fields are read-only.
std::vector<DialogItemTemplate> Row(int base, int y, bool active) {
  const DWORD style = active ? kEditStyle : kReadOnly;
  return {{base, "Edit", "", RECT{8, y, 70, y + 12}, style, 15},
          {base + 1, "Static", "", RECT{74, y + 2, 100, y + 12}, WS_VISIBLE, 0},
          {base + 2, "Edit", "", RECT{104, y, 166, y + 12}, style, 15},
          {base + 3, "Edit", "", RECT{170, y, 206, y + 12}, style, 6}};
}

// The active row is always the upper one; a stored row goes below it unless storedBase is 0. The
// ids stay with the kind of point, not the position, so the high row is 4100 to 4103 in both the
// Low and the High dialog.
void RegisterCalibrationTemplate(const char* name, const char* caption, int activeBase, int storedBase) {
  std::vector<DialogItemTemplate> items = {
      {-1, "Static", "Input Level", RECT{8, 8, 100, 18}, WS_VISIBLE, 0},
      {-1, "Static", "Engr. Value / Units", RECT{104, 8, 206, 18}, WS_VISIBLE, 0}};
  for (auto& i : Row(activeBase, 22, true)) items.push_back(i);
  if (storedBase) {
    for (auto& i : Row(storedBase, 40, false)) items.push_back(i);
  }
  items.push_back({kUsePrevious, "Button", "Use &Previous Cal.", RECT{8, 58, 100, 68}, kTabStop | BS_AUTOCHECKBOX, 0});
  items.push_back({IDOK, "Button", "OK", RECT{60, 76, 110, 90}, kTabStop | BS_DEFPUSHBUTTON, 0});
  items.push_back({IDCANCEL, "Button", "Cancel", RECT{120, 76, 170, 90}, kTabStop, 0});
  RegisterTemplateOnce({name, caption, RECT{0, 0, 214, 98}, kDialogStyle, items});
}

// Runs before each dialog is opened, so registering the same templates repeatedly has to be
// harmless.
void RegisterTemplates() {
  RegisterCalibrationTemplate("LOWCALBOX", "Low Calibration", kLowLevel, 0);
  RegisterCalibrationTemplate("LOWCAL2BOX", "Low Calibration", kLowLevel, kHighLevel);
  RegisterCalibrationTemplate("HIGHCALBOX", "High Calibration", kHighLevel, 0);
  RegisterCalibrationTemplate("HIGHCAL2BOX", "High Calibration", kHighLevel, kLowLevel);
  // WS_GROUP on the first radio button of each pair, and on the edit field after it, bounds the
  // group. Without these bounds, choosing a low calibrator would clear the choice of the high one.
  RegisterTemplateOnce(
      {"FIXEDCALBOX", "Fixed Calibration", RECT{0, 0, 230, 112}, kDialogStyle,
       {{-1, "Static", "High calibrator", RECT{8, 8, 100, 18}, WS_VISIBLE, 0},
        {kFixedHighBaseline, "Button", "&Baseline", RECT{8, 20, 60, 30}, kTabStop | WS_GROUP | BS_AUTORADIOBUTTON, 0},
        {kFixedHighFull, "Button", "&+ Full Scale", RECT{64, 20, 130, 30}, DWORD{WS_VISIBLE} | BS_AUTORADIOBUTTON, 0},
        {kFixedHighValue, "Edit", "", RECT{140, 18, 222, 30}, kEditStyle | WS_GROUP, 15},
        {-1, "Static", "Low calibrator", RECT{8, 38, 100, 48}, WS_VISIBLE, 0},
        {kFixedLowBaseline, "Button", "B&aseline", RECT{8, 50, 60, 60}, kTabStop | WS_GROUP | BS_AUTORADIOBUTTON, 0},
        {kFixedLowFull, "Button", "&- Full Scale", RECT{64, 50, 130, 60}, DWORD{WS_VISIBLE} | BS_AUTORADIOBUTTON, 0},
        {kFixedLowValue, "Edit", "", RECT{140, 48, 222, 60}, kEditStyle | WS_GROUP, 15},
        {-1, "Static", "Engr. &Units", RECT{8, 70, 60, 80}, WS_VISIBLE, 0},
        {kFixedTag, "Edit", "", RECT{64, 68, 110, 80}, kEditStyle, 6},
        {IDOK, "Button", "OK", RECT{8, 90, 58, 104}, kTabStop | BS_DEFPUSHBUTTON, 0},
        {IDCANCEL, "Button", "Cancel", RECT{62, 90, 112, 104}, kTabStop, 0},
        {kNextButton, "Button", "&Next", RECT{116, 90, 166, 104}, kTabStop, 0},
        {kPreviousButton, "Button", "&Previous", RECT{170, 90, 222, 104}, kTabStop, 0}}});
}

// Low and High Calibration share one procedure; `high` mirrors the rows, ids and messages.
class PointDialog {
 public:
  // The record and the points are held by reference, so they must stay in place while the dialog
  // is open, and cal.currentChannel must be a valid index. The previous slope is saved here
  // because the check box writes to the points at once, before OK.
  PointDialog(ProgramState& s, CalibrationState& cal, const CalibrationEnvironment& env, bool high)
      : s_(s), cal_(cal), env_(env), high_(high), r_(s.channels[static_cast<unsigned>(cal.currentChannel)]),
        p_(cal.current()) {
    startPrevious_ = p_.previousSlope;
  }

  // The two-row template is used when the opposite point is already set. The choice is made once,
  // before the dialog opens.
  const char* templateName() const {
    if (high_) return p_.lowSet() ? "HIGHCAL2BOX" : "HIGHCALBOX";
    return p_.highSet() ? "LOWCAL2BOX" : "LOWCALBOX";
  }

  INT_PTR proc(HWND d, UINT msg, WPARAM wParam) {
    if (msg == WM_INITDIALOG) {
      init(d);
      // FALSE tells the dialog manager that init has already set the focus; TRUE would let it move
      // the focus to its own default control.
      return FALSE;
    }
    if (msg != WM_COMMAND) return FALSE;
    switch (LOWORD(wParam)) {
      case IDOK: ok(d); return TRUE;
      case IDCANCEL:
        // A tag an earlier OK kept stays in the record: the labels must show it.
        p_.previousSlope = startPrevious_;
        EndDialog(d, tagChanged_ ? 1 : 0);
        return TRUE;
      case kUsePrevious: togglePrevious(d); return TRUE;
      default: return FALSE;
    }
  }

 private:
  // Maps an offset to the row being calibrated, while stored maps it to the opposite row. In the
  // High dialog active(2) is 4102 and stored(2) is 4002; in the Low dialog they are swapped.
  int active(int offset) const { return (high_ ? kHighLevel : kLowLevel) + offset; }
  int stored(int offset) const { return (high_ ? kLowLevel : kHighLevel) + offset; }
  double otherCount() const { return high_ ? p_.lowCount : p_.highCount; }
  double otherValue() const { return high_ ? p_.lowValue : p_.highValue; }
  unsigned eu() const { return DecimalPlacesFor(r_.calSlope); }

  // The calibration points are passed only while the previous calibration is in use. It has to run
  // again whenever usePrevious_ changes, and before level or showLevel, which both read units_.
  void computeUnits() {
    units_ = DefaultInputUnits(r_, static_cast<unsigned>(cal_.currentChannel), env_.context.units,
                               usePrevious_ ? &p_ : nullptr);
  }
  std::string level(double count) const {
    return FormatNumberTrimmed(CountToInputLevel(count, units_), DecimalPlacesFor(units_.slope));
  }
  // Keeps the displayed text as the reference for edit detection in ok. Calling it again replaces
  // whatever was typed in the level field.
  void showLevel(HWND d) {
    levelText_ = level(cal_.calibrationSampleCount);
    SetDlgItemText(d, active(0), levelText_);
    SetDlgItemText(d, active(1), units_.unitText);
  }

  void init(HWND d) {
    SetWindowText(d, DialogTitle(d, high_ ? dialog_text::kHighCalTitle : dialog_text::kLowCalTitle, env_.channelName));
    // The order matters: the check box state decides the units, and the units decide how the level
    // is shown.
    usePrevious_ = UsePreviousAtStart(r_, p_, env_.context);
    computeUnits();
    showLevel(d);
    valueText_ = FormatNumberTrimmed(CountToEU(cal_.calibrationSampleCount, r_), eu());
    SetDlgItemText(d, active(2), valueText_);
    tagText_ = ShownUnitTag(r_);
    SetDlgItemText(d, active(3), tagText_);
    // The opposite point is filled in only when it exists; an unset count must not be converted
    // and displayed as if it were a measurement.
    if (otherCount() != UNSET_POINT) {
      SetDlgItemText(d, stored(0), level(otherCount()));
      SetDlgItemText(d, stored(1), units_.unitText);
      SetDlgItemText(d, stored(2), FormatNumberTrimmed(otherValue(), eu()));
      SetDlgItemText(d, stored(3), tagText_);
    }
    CheckDlgButton(d, kUsePrevious, usePrevious_ ? BST_CHECKED : BST_UNCHECKED);
    EnableWindow(GetDlgItem(d, kUsePrevious),
                 UsePreviousEnabled(r_, p_, env_.context, usePrevious_, otherCount() != UNSET_POINT));
    SetFocus(GetDlgItem(d, active(2)));
    SendDlgItemMessage(d, active(2), EM_SETSEL, 0, -1);
  }

  // A previous slope of 0 stands for none. Checking the box then takes over the record's current
  // slope and intercept, whereas a slope already there is kept. Clearing the box sets the slope to
  // 0, so checking it again takes the record's values afresh. The level is then shown in the new
  // units.
  void togglePrevious(HWND d) {
    usePrevious_ = IsDlgButtonChecked(d, kUsePrevious) == BST_CHECKED;
    if (usePrevious_ && p_.previousSlope == 0) {
      p_.previousSlope = r_.calSlope;
      p_.previousIntercept = r_.calIntercept;
    }
    if (!usePrevious_) p_.previousSlope = 0;
    computeUnits();
    showLevel(d);
  }

  // Leaves the dialog open, with the offending field focused and its text selected so that typing
  // replaces it.
  void refuse(HWND d, unsigned message, int focus) {
    WarnBox(d, StringId{message});
    SetFocus(GetDlgItem(d, focus));
    SendDlgItemMessage(d, focus, EM_SETSEL, 0, -1);
  }

  // Checks the level, stores the tag, then reads the value and calibrates. Because the tag comes
  // in the middle, a refused level leaves it untouched, while a refused value or calibration does
  // not undo it.
  void ok(HWND d) {
    // Comparing texts rather than numbers lets an untouched level keep the exact sample count
    // instead of one converted back from the rounded display.
    const bool levelEdited = GetDlgItemText(d, active(0)) != levelText_;
    const bool valueEdited = GetDlgItemText(d, active(2)) != valueText_;
    double count = cal_.calibrationSampleCount;
    if (levelEdited) {
      double level = 0;
      if (!ReadNumberText(GetDlgItemText(d, active(0)), level)) return refuse(d, kLevelOutsideRange, active(0));
      // High Calibration without a stored low point uses an assumed low count: -8192 * 1 = -8192
      // for unipolar units, -8192 * 0 = 0 otherwise. The message handed over for a clash changes
      // with it, because there is no stored low point to name.
      const bool zeroRule = high_ && !p_.lowSet();
      const double other = zeroRule ? -8192 * (units_.unipolar ? 1 : 0) : otherCount();
      const unsigned same = zeroRule ? kLowFirstOnZero : high_ ? kSameDataAsLow : kSameDataAsHigh;
      const LevelResult lr = LevelToWorkingCount(level, units_, other, same);
      if (lr.message) return refuse(d, lr.message, active(0));
      count = lr.count;
    }
    // The read stands to the left of || so that it runs on every OK; the other way round, a tag
    // changed once would keep later edits from being read. The flag adds up over repeated
    // attempts, and the new text becomes the reference for the next one.
    tagChanged_ = ReadEditedTag(d, active(3), r_, tagText_) || tagChanged_;
    tagText_ = ShownUnitTag(r_);
    // With level and value both untouched no calibration is done, and the result reports only
    // whether the tag changed.
    if (!levelEdited && !valueEdited) return EndDialog(d, tagChanged_ ? 1 : 0), void();
    double value = 0;
    if (valueEdited) {
      if (!ReadNumberText(GetDlgItemText(d, active(2)), value)) {
        WarnBox(d, dialog_text::kValueIllegal);
        SetFocus(GetDlgItem(d, active(2)));
        return;
      }
    } else {
      // Only the level was edited, so the value is the unrounded one of the original sample count
      // under the present calibration. The new count is thereby assigned the value shown for the
      // old one.
      value = CountToEU(cal_.calibrationSampleCount, r_);
    }
    const unsigned message = high_ ? HighCalibrate(r_, p_, count, value, units_.unipolar, usePrevious_, env_.context)
                                   : LowCalibrate(r_, p_, count, value, env_.context);
    if (message) {
      // Same-data messages send the user back to the level (offset 0) and other messages to the
      // value (offset 2). For kLowFirstIfHighZero the focus goes to Cancel instead of a field.
      return refuse(d, message, message == kLowFirstIfHighZero ? IDCANCEL : active(message == kSameDataAsHigh || message == kSameDataAsLow ? 0 : 2));
    }
    EndDialog(d, 1);
  }

  ProgramState& s_;
  CalibrationState& cal_;
  const CalibrationEnvironment& env_;
  bool high_;
  ChannelRecord& r_;
  CalibrationPoints& p_;
  InputUnits units_;
  bool usePrevious_ = false, tagChanged_ = false;
  double startPrevious_ = 0;
  // The texts as last displayed, against which ok detects edits; they must be updated whenever the
  // dialog itself rewrites a field.
  std::string levelText_, valueText_, tagText_;
};

// The dialog object lives on this stack frame, which is enough because DialogBox returns only
// after the dialog has ended.
INT_PTR RunPointDialog(ProgramState& s, CalibrationState& cal, HWND owner, const CalibrationEnvironment& env, bool high) {
  RegisterTemplates();
  PointDialog dialog(s, cal, env, high);
  return DialogBox(dialog.templateName(), owner,
                   [&](HWND d, UINT msg, WPARAM wParam, LPARAM) { return dialog.proc(d, msg, wParam); });
}

}  // namespace

INT_PTR RunLowCalibrationDialog(ProgramState& s, CalibrationState& cal, HWND owner, const CalibrationEnvironment& env) {
  return RunPointDialog(s, cal, owner, env, false);
}

INT_PTR RunHighCalibrationDialog(ProgramState& s, CalibrationState& cal, HWND owner, const CalibrationEnvironment& env) {
  return RunPointDialog(s, cal, owner, env, true);
}

INT_PTR RunFixedCalibrationDialog(ChannelTable& s, CalibrationState& cal, HWND owner, const CalibrationEnvironment& env,
                                  ChannelStep& step) {
  RegisterTemplates();
  // The incoming direction is needed for setting up the step buttons, so it is saved before step
  // is cleared. Clearing it first means that Cancel or a plain OK leaves no channel to step to.
  const int lastDirection = step.direction;
  step = ChannelStep{};
  const int channel = cal.currentChannel;
  ChannelRecord& r = s.channels[static_cast<unsigned>(channel)];
  CalibrationPoints& p = cal.current();
  const unsigned decimals = DecimalPlacesFor(r.calSlope);
  // These counts must agree with the radio buttons checked at initialisation, both on full scale.
  // Choosing baseline sets the count to 0.
  double highCount = 8192, lowCount = -8192;
  std::string highText, lowText, tagText;
  bool tagChanged = false;
  // Displays the value the present calibration gives for a count and records it as unedited.
  // Choosing another radio button therefore discards a typed value and does not by itself count as
  // an edit.
  auto showValue = [&](HWND d, int id, double count, std::string& text) {
    text = FormatNumberTrimmed(CountToEU(count, r), decimals);
    SetDlgItemText(d, id, text);
  };
  // Keeps both calibrators from being on the baseline: with highCount at 0 the low baseline button
  // is disabled, and the reverse. Two points at count 0 could not determine a slope. Both buttons
  // may start enabled because both counts start at full scale.
  auto radios = [&](HWND d) {
    EnableWindow(GetDlgItem(d, kFixedLowBaseline), highCount != 0);
    EnableWindow(GetDlgItem(d, kFixedHighBaseline), lowCount != 0);
  };
  // Serves OK (0), Next (+1) and Previous (-1). The tag is stored first, as in the other dialogs,
  // and remains stored if a value is then refused.
  auto finish = [&](HWND d, int direction) {
    tagChanged = ReadEditedTag(d, kFixedTag, r, tagText) || tagChanged;
    tagText = ShownUnitTag(r);
    const std::string high = GetDlgItemText(d, kFixedHighValue), low = GetDlgItemText(d, kFixedLowValue);
    const bool highEdited = high != highText, lowEdited = low != lowText;
    // The step is set before the check for edits, so Next and Previous also move on when nothing
    // was typed.
    if (direction != 0) step = {StepChannel(s.enabled, channel, direction), direction};
    if (!highEdited && !lowEdited) return EndDialog(d, tagChanged ? 1 : 0), void();
    // Both values start from the unrounded present calibration, and only an edited field
    // overwrites its own. Editing one end thus leaves the other where it was.
    double highValue = CountToEU(highCount, r), lowValue = CountToEU(lowCount, r);
    if ((highEdited && !ReadNumberText(high, highValue)) || (lowEdited && !ReadNumberText(low, lowValue))) {
      // The dialog stays open after a refusal, so the step is withdrawn; otherwise a later Cancel
      // would still move to another channel.
      step = ChannelStep{};
      WarnBox(d, dialog_text::kValueIllegal);
      return;
    }
    if (FixedCalibrate(r, p, highCount, highValue, lowCount, lowValue, env.context) != 0) {
      step = ChannelStep{};
      WarnBox(d, StringId{kSameValueBoth});
      SetFocus(GetDlgItem(d, kFixedHighValue));
      return;
    }
    EndDialog(d, 1);
  };
  return DialogBox("FIXEDCALBOX", owner, [&](HWND d, UINT msg, WPARAM wParam, LPARAM) -> INT_PTR {
    if (msg == WM_INITDIALOG) {
      SetWindowText(d, DialogTitle(d, dialog_text::kFixedCalTitle, env.channelName));
      CheckRadioButton(d, kFixedHighBaseline, kFixedHighFull, kFixedHighFull);
      CheckRadioButton(d, kFixedLowBaseline, kFixedLowFull, kFixedLowFull);
      showValue(d, kFixedHighValue, highCount, highText);
      showValue(d, kFixedLowValue, lowCount, lowText);
      tagText = ShownUnitTag(r);
      SetDlgItemText(d, kFixedTag, tagText);
      SetUpStepButtons(d, s.enabled, channel, lastDirection);
      // Unlike PointDialog, no focus was set here, so TRUE lets the dialog manager choose the
      // first control.
      return TRUE;
    }
    if (msg != WM_COMMAND) return FALSE;
    switch (LOWORD(wParam)) {
      case kFixedHighBaseline:
      case kFixedHighFull:
        highCount = LOWORD(wParam) == kFixedHighBaseline ? 0 : 8192;
        showValue(d, kFixedHighValue, highCount, highText);
        radios(d);
        return TRUE;
      case kFixedLowBaseline:
      case kFixedLowFull:
        lowCount = LOWORD(wParam) == kFixedLowBaseline ? 0 : -8192;
        showValue(d, kFixedLowValue, lowCount, lowText);
        radios(d);
        return TRUE;
      case IDOK: finish(d, 0); return TRUE;
      case kNextButton: finish(d, +1); return TRUE;
      case kPreviousButton: finish(d, -1); return TRUE;
      // The result is 1 when an earlier refused attempt had already stored a new tag, so that the
      // caller learns of the change.
      case IDCANCEL: EndDialog(d, tagChanged ? 1 : 0); return TRUE;
      default: return FALSE;
    }
  });
}

bool ResetChannelEngineeringUnits(ProgramState& s, CalibrationState& cal, HWND owner, const CalibrationEnvironment& env) {
  // Channels count from 0 internally but from 1 in the question, so currentChannel 0 is shown as
  // 1.
  const std::string text = FormatMessageText(LoadProgramText(owner, dialog_text::kResetEuQuestion),
                                             {std::to_string(cal.currentChannel + 1)});
  // No is the default button, so pressing Enter at once leaves the calibration alone.
  if (MessageBox(owner, text, kBoxCaption, MB_YESNO | MB_DEFBUTTON2 | MB_ICONQUESTION) == IDNO) return false;
  ResetEngineeringUnits(s.channels[static_cast<unsigned>(cal.currentChannel)], cal.current(),
                        static_cast<unsigned>(cal.currentChannel), env.context.units);
  // A scale and offset chosen for the old units would not suit the new ones, so the display
  // returns to scale 1 and offset 0 as well.
  ApplyChannelScale(s, env, cal.currentChannel, 1.0f, 0.0f);
  return true;
}

// When the environment supplies setChannelScale, that function takes over entirely and the record
// is not written here. Otherwise channel must be a valid index into the table.
void ApplyChannelScale(ChannelTable& s, const CalibrationEnvironment& env, int channel, float scale, float offset) {
  if (env.setChannelScale) return env.setChannelScale(channel, scale, offset);
  ChannelRecord& r = s.channels[static_cast<unsigned>(channel)];
  r.displayScale = scale;
  r.displayOffset = offset;
}

}  // namespace kx::acq
