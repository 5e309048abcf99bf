// The rate dialogs (see rate_dialogs.h).
#include "acquisition/display_dialogs/rate_dialogs.h"

#include <cmath>

#include "common/input_units.h"
#include "acquisition/dialogs/channel_properties_text.h"
#include "acquisition/dialogs/dialog_strings.h"
#include "acquisition/dialogs/template_style.h"
#include "acquisition/display_dialogs/trigger_dialog.h"
#include "acquisition/messages/message_boxes.h"

namespace kx::acq {
namespace {

using namespace ui;

// Runs the dialogs that set the sample rate, the maximum rate, the USB burst rate, the RMS window
// and the frequency settings. Each run function registers the templates, fills the fields on
// WM_INITDIALOG and checks the entries on OK; a refusal warns, puts the focus back on the field
// and leaves the dialog open. The three rate dialogs store divisors in the caller's RateContext
// and take text equal to what was first shown as no change, with result 0. The frequency dialog
// edits a copy of its settings and writes it back once all entries are accepted.
constexpr DialogItemTemplate Ok(int x, int y) {
  return {IDOK, "Button", "OK", RECT{x, y, x + 50, y + 14}, kTabStop | BS_DEFPUSHBUTTON, 0};
}
constexpr DialogItemTemplate Cancel(int x, int y) {
  return {IDCANCEL, "Button", "Cancel", RECT{x, y, x + 50, y + 14}, kTabStop, 0};
}
DialogItemTemplate Text(int id, const char* text, RECT r) { return {id, "Static", text, r, WS_VISIBLE, 0}; }
DialogItemTemplate Edit(int id, RECT r, int limit) { return {id, "Edit", "", r, kEditStyle, limit}; }

// Some ids serve several templates: kWindowEdit and kWindowTime are in both window dialogs, so
// ShowWindowTime works for either, and SAMPLERATEBOX uses kRateMinimum and kRateMaximum for its
// two buffer sizes.
void RegisterTemplates() {
  RegisterTemplateOnce({"SAMPLERATEBOX", "Sample Rate", RECT{0, 0, 200, 86}, kDialogStyle,
                        {Text(-1, "Input buffer (KB):", RECT{8, 8, 100, 18}), Text(kRateMinimum, "", RECT{104, 8, 192, 18}),
                         Text(-1, "Output buffer (KB):", RECT{8, 22, 100, 32}), Text(kRateMaximum, "", RECT{104, 22, 192, 32}),
                         Text(kRateLabel, "&Sample Rate =", RECT{8, 42, 100, 52}), Edit(kRateEdit, RECT{104, 40, 192, 52}, 15),
                         Ok(40, 64), Cancel(110, 64)}});
  RegisterTemplateOnce({"SAMPLERATEBOX2", "Sample Rate", RECT{0, 0, 230, 120}, kDialogStyle,
                        {Text(-1, "Channels enabled:", RECT{8, 8, 110, 18}), Text(kRateChannels, "", RECT{114, 8, 170, 18}),
                         Text(-1, "Total Sample Rate:", RECT{8, 22, 110, 32}), Text(kRateTotal, "", RECT{114, 22, 170, 32}),
                         Text(-1, "Maximum rate/channel:", RECT{8, 36, 110, 46}), Text(kRateMaximum, "", RECT{114, 36, 170, 46}),
                         {kRateSetMaximum, "Button", "Set", RECT{176, 34, 222, 46}, kTabStop, 0},
                         Text(-1, "Minimum rate/channel:", RECT{8, 52, 110, 62}), Text(kRateMinimum, "", RECT{114, 52, 170, 62}),
                         {kRateSetMinimum, "Button", "Set", RECT{176, 50, 222, 62}, kTabStop, 0},
                         Text(kRateLabel, "&Sample Rate =", RECT{8, 74, 110, 84}), Edit(kRateEdit, RECT{114, 72, 222, 84}, 15),
                         Ok(50, 98), Cancel(130, 98)}});
  RegisterTemplateOnce({"MAXRATEBOX", "Maximum Sample Rate", RECT{0, 0, 200, 60}, kDialogStyle,
                        {Text(kMaxRateLabel, "&Maximum Sample Rate =", RECT{8, 10, 110, 20}),
                         Edit(kMaxRateEdit, RECT{114, 8, 192, 20}, 15), Ok(40, 38), Cancel(110, 38)}});
  RegisterTemplateOnce({"MAXRATEBOX2", "Maximum Sample Rate", RECT{0, 0, 220, 74}, kDialogStyle,
                        {Text(kMaxRateLabel, "&Maximum Sample Rate =", RECT{8, 10, 132, 20}),
                         Edit(kMaxRateEdit, RECT{136, 8, 212, 20}, 15),
                         {kMaxRateAuto, "Button", "&Auto", RECT{8, 28, 120, 38}, kTabStop | BS_AUTOCHECKBOX, 0},
                         Ok(50, 52), Cancel(120, 52)}});
  RegisterTemplateOnce({"MAXUSBBURSTBOX", "Maximum USB Burst Rate", RECT{0, 0, 200, 60}, kDialogStyle,
                        {Text(-1, "Total &Maximum Burst Rate =", RECT{8, 10, 110, 20}),
                         Edit(kBurstEdit, RECT{114, 8, 192, 20}, 15), Ok(40, 38), Cancel(110, 38)}});
  RegisterTemplateOnce({"RMSWINDOWBOX", "RMS Window Size", RECT{0, 0, 200, 72}, kDialogStyle,
                        {Text(-1, "&Window (points) =", RECT{8, 10, 90, 20}), Edit(kWindowEdit, RECT{94, 8, 140, 20}, 5),
                         Text(kWindowTime, "", RECT{146, 10, 196, 20}), Ok(40, 50), Cancel(110, 50)}});
  RegisterTemplateOnce({"FREQBOX", "Frequency", RECT{0, 0, 230, 124}, kDialogStyle,
                        {Text(-1, "&Channel", RECT{8, 10, 70, 20}), Edit(kFreqChannel, RECT{74, 8, 110, 20}, 3),
                         Text(-1, "Trigger &Level", RECT{8, 26, 70, 36}), Text(kFreqLevel, "", RECT{74, 26, 150, 36}),
                         {kFreqSetLevel, "Button", "&Set Level", RECT{156, 24, 222, 36}, kTabStop, 0},
                         Text(-1, "&Hysteresis (%)", RECT{8, 44, 70, 54}), Edit(kFreqHysteresis, RECT{74, 42, 110, 54}, 5),
                         {kFreqRising, "Button", "Slope &+", RECT{120, 44, 170, 54}, kTabStop | WS_GROUP | BS_AUTORADIOBUTTON, 0},
                         {kFreqFalling, "Button", "Slope &-", RECT{172, 44, 222, 54}, DWORD{WS_VISIBLE} | BS_AUTORADIOBUTTON, 0},
                         Text(-1, "&Window (points)", RECT{8, 62, 70, 72}), Edit(kWindowEdit, RECT{74, 60, 120, 72}, 5),
                         Text(kWindowTime, "", RECT{126, 62, 222, 72}), Ok(50, 100), Cancel(130, 100)}});
}

bool ReadEntry(HWND d, int id, double& value) { return ReadNumberText(GetDlgItemText(d, id), value); }

// Both bounds count as inside. A NaN fails the comparisons and is therefore refused.
bool Within(double value, const RateBounds& b) { return value >= b.min && value <= b.max; }

// The message takes both bounds as text. The whole entry is selected afterwards, so that typing
// replaces it.
void Refuse(HWND d, const RateBounds& b, int focus) {
  WarnBoxSs(d, StringId{b.message}, RateText(b.min), RateText(b.max));
  SetFocus(GetDlgItem(d, focus));
  SendDlgItemMessage(d, focus, EM_SETSEL, 0, -1);
}

// Time is points x seconds per scan / divisor: 100 points at 0.001 s with divisor 4 give 0.025 s.
// A divisor of zero or less counts as 1, which avoids dividing by zero, and an edit without a
// valid number shows the time 0.
void ShowWindowTime(HWND d, double secondsPerScan, double rateDivisor) {
  BOOL ok = FALSE;
  const UINT points = GetDlgItemInt(d, kWindowEdit, &ok, FALSE);
  const double divisor = rateDivisor > 0 ? rateDivisor : 1;
  SetDlgItemText(d, kWindowTime, FormatWindowTime(ok ? points * secondsPerScan / divisor : 0));
}

// 0 and the value of an integer edit, or its refusal shown (focus back on the edit).
bool CheckInteger(HWND d, int id, long min, long max, long& value) {
  const IntegerField f = CheckIntegerField(GetDlgItemText(d, id), min, max);
  // `value` is written on success alone, so callers return at once on false.
  if (f.message == 0) {
    value = f.value;
    return true;
  }
  // 46 is the message for text that is no integer and is shown without a number; the range
  // messages take the limit that was missed.
  if (f.message == 46) {
    WarnBox(d, dialog_text::kValueIllegal);
  } else {
    WarnBoxS(d, StringId{f.message}, std::to_string(f.value));
  }
  SetFocus(GetDlgItem(d, id));
  return false;
}

}  // namespace

INT_PTR RunSampleRateDialog(HWND owner, RateContext& ctx, double& rate, unsigned ringKilobytes) {
  RegisterTemplates();
  const bool letter1 = ctx.letter1();
  // Filled on WM_INITDIALOG and compared on OK, so they live outside both lambdas; they outlast
  // the dialog because DialogBox returns only after it has ended.
  std::string shown, maxText, minText;
  auto ok = [&](HWND d) {
    const std::string text = GetDlgItemText(d, kRateEdit);
    // The comparison is by text, so an untouched field cannot alter the rate through the rounding
    // of its shown form.
    if (text == shown) return EndDialog(d, 0), void();
    const RateBounds b = SampleRateBounds(ctx);
    double r = 0;
    const bool number = ReadEntry(d, kRateEdit, r);
    // The text of a shown bound is accepted without the range test, since its rounded form could
    // read as slightly outside. The letter1 condition matters: in the other template both texts
    // stay empty, and an empty edit would match them.
    const bool atBound = letter1 && (text == maxText || text == minText);
    if (!atBound && (!number || !Within(r, b))) return Refuse(d, b, kRateEdit);
    // A match takes the bound itself and not the number parsed from its text.
    if (atBound) r = text == maxText ? b.max : b.min;
    // Done after the checks, so a refused or unchanged entry leaves the divisor as it was.
    if (letter1 && ctx.autoMaximumRate) ctx.sampleRateDivisor = static_cast<std::uint16_t>(AutomaticDivisor(ctx));
    rate = r;
    EndDialog(d, 1);
  };
  return DialogBox(letter1 ? "SAMPLERATEBOX2" : "SAMPLERATEBOX", owner,
                   [&](HWND d, UINT msg, WPARAM wParam, LPARAM) -> INT_PTR {
    if (msg == WM_INITDIALOG) {
      if (letter1) {
        const double maximum = ShownMaximumPerChannel(ctx);
        maxText = RateText(maximum);
        minText = RateText(maximum / 32767);
        SetDlgItemText(d, kRateChannels, std::to_string(ctx.channels));
        // Channels times the present rate: 4 channels at 250 show 1000. The total is set once here
        // and does not follow the typing.
        SetDlgItemText(d, kRateTotal, RateText(ctx.channels * rate));
        SetDlgItemText(d, kRateMaximum, maxText);
        SetDlgItemText(d, kRateMinimum, minText);
      } else {
        // In this template the two ids are the input and output buffer lines, both four times the
        // ring size: 64 shows 256 twice.
        SetDlgItemText(d, kRateMinimum, std::to_string(4 * ringKilobytes));
        SetDlgItemText(d, kRateMaximum, std::to_string(4 * ringKilobytes));
      }
      if (IsModuleChain(ctx.letter) || letter1) SetDlgItemText(d, kRateLabel, LoadProgramText(d, dialog_text::kRatePerChannelLabel));
      shown = RateText(rate);
      SetDlgItemText(d, kRateEdit, shown);
      SetFocus(GetDlgItem(d, kRateEdit));
      SendDlgItemMessage(d, kRateEdit, EM_SETSEL, 0, -1);
      // FALSE tells the dialog manager that the focus has been set here; with TRUE it would give
      // the focus to its own default control.
      return FALSE;
    }
    if (msg != WM_COMMAND) return FALSE;
    switch (LOWORD(wParam)) {
      case kRateSetMaximum:
      case kRateSetMinimum:
        // A Set button puts the bound's text in the edit and then takes the OK path, so it also
        // closes the dialog. If that text equals the rate first shown, the result is 0 as for any
        // unchanged entry.
        SetDlgItemText(d, kRateEdit, LOWORD(wParam) == kRateSetMaximum ? maxText : minText);
        ok(d);
        return TRUE;
      case IDOK: ok(d); return TRUE;
      case IDCANCEL: EndDialog(d, 0); return TRUE;
      default: return FALSE;
    }
  });
}

INT_PTR RunMaximumRateDialog(HWND owner, RateContext& ctx, double entry) {
  RegisterTemplates();
  const bool letter1 = ctx.letter1();
  // The automatic setting depends on slowRateAllowed. The flag is cleared before autoAtStart is
  // read, so that this does not look like a change made by the user.
  if (letter1 && !ctx.slowRateAllowed) ctx.autoMaximumRate = false;
  const std::string shown = RateText(entry);
  const bool autoAtStart = ctx.autoMaximumRate;
  // The rate is 750000 / divisor: a divisor of 10 shows 75000.
  const std::string autoText = RateText(750000.0 / AutomaticDivisor(ctx));
  // While automatic is on, the edit shows the automatic rate and is disabled. Switching it off
  // leaves that text in place as the start of a typed entry; the rate shown at opening is not
  // brought back.
  auto showAuto = [&](HWND d, bool on) {
    if (on) {
      SetDlgItemText(d, kMaxRateEdit, autoText);
      SendDlgItemMessage(d, kMaxRateEdit, EM_SETSEL, 0, -1);
    }
    EnableWindow(GetDlgItem(d, kMaxRateEdit), !on);
  };
  auto ok = [&](HWND d) {
    const std::string text = GetDlgItemText(d, kMaxRateEdit);
    const bool autoOn = letter1 && IsDlgButtonChecked(d, kMaxRateAuto) == BST_CHECKED;
    // Text and box must both be unchanged, since switching automatic on or off is a change even
    // when the text stays the same.
    if (text == shown && autoOn == autoAtStart) return EndDialog(d, 0), void();
    const RateBounds b = MaximumRateBounds(ctx);
    double m = 0;
    const bool number = ReadEntry(d, kMaxRateEdit, m);
    // Covers the box being switched off with the text still as first shown. The factor lies about
    // 4e-16 below 1, so an entry that exceeds the maximum by a mere floating-point rounding error
    // still passes.
    const bool unchangedAccepted = letter1 && text == shown && entry * 0.9999999999999996 <= b.max;
    // With automatic on, the range test is skipped because the divisor then comes from the context
    // and `m` goes unused.
    if (!unchangedAccepted && !autoOn && (!number || !Within(m, b))) return Refuse(d, b, kMaxRateEdit);
    if (letter1) {
      ctx.autoMaximumRate = autoOn;
      if (autoOn) {
        ctx.sampleRateDivisor = static_cast<std::uint16_t>(AutomaticDivisor(ctx));
        return EndDialog(d, 1), void();
      }
    }
    if (ctx.t0OrSeries()) {
      ctx.sampleRateDivisor = MaximumRateDivisor(ctx, m);
    } else {
      ctx.sampleRateDivisor = OtherLettersDivisor(ctx.baudRate, m);
      // The aggregate rate is worked out from the divisor just stored and not from the entry, so
      // the two agree. Swapping these lines would use the old divisor.
      ctx.maxAggregateRate = OtherLettersMaximumRate(ctx.baudRate, ctx.sampleRateDivisor);
    }
    EndDialog(d, 1);
  };
  return DialogBox(letter1 ? "MAXRATEBOX2" : "MAXRATEBOX", owner, [&](HWND d, UINT msg, WPARAM wParam, LPARAM) -> INT_PTR {
    if (msg == WM_INITDIALOG) {
      SetDlgItemText(d, kMaxRateEdit, shown);
      if (letter1) {
        SetDlgItemText(d, kMaxRateLabel, LoadProgramText(d, dialog_text::kMaximumRateLabel));
        CheckDlgButton(d, kMaxRateAuto, ctx.autoMaximumRate ? BST_CHECKED : BST_UNCHECKED);
        EnableWindow(GetDlgItem(d, kMaxRateAuto), ctx.slowRateAllowed);
        showAuto(d, ctx.autoMaximumRate);
        // With automatic on the edit is disabled and takes no keyboard input, so the check box
        // gets the focus instead.
        SetFocus(GetDlgItem(d, ctx.autoMaximumRate ? kMaxRateAuto : kMaxRateEdit));
      } else {
        SetFocus(GetDlgItem(d, kMaxRateEdit));
      }
      SendDlgItemMessage(d, kMaxRateEdit, EM_SETSEL, 0, -1);
      return FALSE;
    }
    if (msg != WM_COMMAND) return FALSE;
    switch (LOWORD(wParam)) {
      case kMaxRateAuto: {
        // An automatic check box has already toggled when its click arrives, so this reads the new
        // state.
        const bool on = IsDlgButtonChecked(d, kMaxRateAuto) == BST_CHECKED;
        showAuto(d, on);
        // The focus moves after showAuto has enabled the edit.
        if (!on) SetFocus(GetDlgItem(d, kMaxRateEdit));
        return TRUE;
      }
      case IDOK: ok(d); return TRUE;
      case IDCANCEL: EndDialog(d, 0); return TRUE;
      default: return FALSE;
    }
  });
}

INT_PTR RunBurstRateDialog(HWND owner, RateContext& ctx) {
  RegisterTemplates();
  // A stored divisor of 0 would divide by zero; 150 is used in its place and shows 5000.
  const std::string shown = RateText(750000.0 / (ctx.maxUsbBurstDivisor ? ctx.maxUsbBurstDivisor : 150));
  return DialogBox("MAXUSBBURSTBOX", owner, [&](HWND d, UINT msg, WPARAM wParam, LPARAM) -> INT_PTR {
    if (msg == WM_INITDIALOG) {
      SetDlgItemText(d, kBurstEdit, shown);
      SetFocus(GetDlgItem(d, kBurstEdit));
      SendDlgItemMessage(d, kBurstEdit, EM_SETSEL, 0, -1);
      return FALSE;
    }
    if (msg != WM_COMMAND) return FALSE;
    if (LOWORD(wParam) == IDOK) {
      if (GetDlgItemText(d, kBurstEdit) == shown) return EndDialog(d, 0), TRUE;
      double entry = 0;
      // The order matters: BurstRateAccepted is asked only about text that was read as a number.
      if (!ReadEntry(d, kBurstEdit, entry) || !BurstRateAccepted(entry)) {
        Refuse(d, RateBounds{kMinBurstRate, kMaxBurstRate, static_cast<unsigned>(dialog_text::kBurstRateRange)}, kBurstEdit);
        return TRUE;
      }
      // What is kept is the divisor, from which the next opening works out the rate it shows.
      ctx.maxUsbBurstDivisor = BurstDivisor(entry);
      EndDialog(d, 1);
      return TRUE;
    }
    if (LOWORD(wParam) == IDCANCEL) return EndDialog(d, 0), TRUE;
    return FALSE;
  });
}

INT_PTR RunRmsWindowDialog(HWND owner, std::uint16_t& window, double secondsPerScan, double rateDivisor) {
  RegisterTemplates();
  return DialogBox("RMSWINDOWBOX", owner, [&](HWND d, UINT msg, WPARAM wParam, LPARAM) -> INT_PTR {
    if (msg == WM_INITDIALOG) {
      SetDlgItemInt(d, kWindowEdit, window, FALSE);
      ShowWindowTime(d, secondsPerScan, rateDivisor);
      return TRUE;
    }
    if (msg != WM_COMMAND) return FALSE;
    switch (LOWORD(wParam)) {
      case kWindowEdit:
        // The time is refreshed when the edit loses the focus, not at each key. FALSE leaves the
        // notification to default handling.
        if (HIWORD(wParam) == EN_KILLFOCUS) ShowWindowTime(d, secondsPerScan, rateDivisor);
        return FALSE;
      case IDOK: {
        long value = 0;
        // The upper limit keeps the value within 16 bits, so the cast below loses nothing; the
        // lower one refuses an empty window.
        if (!CheckInteger(d, kWindowEdit, 1, 32767, value)) return TRUE;
        window = static_cast<std::uint16_t>(value);
        EndDialog(d, 1);
        return TRUE;
      }
      case IDCANCEL: EndDialog(d, 0); return TRUE;
      default: return FALSE;
    }
  });
}

INT_PTR RunFrequencyDialog(HWND owner, const ProgramState& s, const ChannelFieldRules& rules, FrequencySettings& f,
                           double secondsPerScan, double rateDivisor) {
  RegisterTemplates();
  // Edits go to this copy, so Cancel also drops the channel that channelField stores while the
  // user is typing.
  FrequencySettings work = f;
  // `filling` and `warning` silence the channel field's handler while the program itself causes
  // its notifications: setting the text sends EN_CHANGE, and a warning box takes the focus away,
  // which sends EN_KILLFOCUS. The two other flags record which warning has been shown.
  bool filling = false, warnedInvalid = false, warnedDisabled = false, warning = false;
  // The level text and the Set Level button go together. `on` may be true only with a valid
  // work.channel, because the channel then indexes s.channels.
  auto showLevel = [&](HWND d, bool on) {
    // The low word is a level word as the trigger dialogs show it (count x 4).
    const auto level = static_cast<std::uint16_t>(work.trigger & 0xFFFF);
    SetDlgItemText(d, kFreqLevel, on ? TriggerLevelText(s.channels[static_cast<unsigned>(work.channel)], level) : "");
    EnableWindow(GetDlgItem(d, kFreqSetLevel), on);
  };
  auto warn = [&](HWND d, StringId id, bool& shownOnce, bool onChange) {
    // During typing the warning appears each time; on leaving the field it appears only if it has
    // not been shown before, so the user is not told the same thing twice.
    if (!onChange && shownOnce) return;
    shownOnce = true;
    warning = true;
    WarnBox(d, id);
    warning = false;
  };
  auto channelField = [&](HWND d, bool onChange) {
    const std::string text = GetDlgItemText(d, kFreqChannel);
    const int c = ParseChannelText(text, rules);
    // An unfinished entry passes without a warning and leaves the level and work.channel as they
    // were.
    if (c == kChannelIncomplete) return;
    // An index equal to analogCount is refused like a negative result, while higher ones go on.
    if (c < 0 || c == static_cast<int>(rules.analogCount)) {
      showLevel(d, false);
      return warn(d, dialog_text::kChannelInvalid, warnedInvalid, onChange);
    }
    work.channel = c;
    // A number is complete when one more digit would take it past the highest channel. With base 0
    // the limit is 255 / 10 = 25: 25 can still grow to 250, but 26 cannot grow.
    const bool complete = TypedChannelNumber(text) > (rules.base + 255) / 10;
    if (s.enabled[static_cast<unsigned>(c)]) {
      showLevel(d, true);
      // The focus jumps ahead during typing alone; on leaving the field it would pull the user
      // back from the control just chosen.
      if (complete && onChange) SetFocus(GetDlgItem(d, kFreqSetLevel));
      return;
    }
    showLevel(d, false);
    // A channel that is not enabled goes unreported while further digits may turn it into another:
    // 1 may be on its way to 12.
    if (onChange && !complete) return;
    warn(d, dialog_text::kChannelNotEnabled, warnedDisabled, onChange);
  };
  // OK and Set Level share this path and differ only in the setLevel flag that goes out with the
  // settings.
  auto accept = [&](HWND d, bool setLevel) {
    double h = 0;
    // Text that is no number is passed on as -1, so SetHysteresis judges it like a typed -1.
    if (!ReadEntry(d, kFreqHysteresis, h)) h = -1;
    const HysteresisResult hr = SetHysteresis(work.trigger, h);
    if (hr.message != 0) {
      // Message 44 is the one for a value below the range and takes the lower limit; otherwise the
      // upper limit is named.
      WarnBoxS(d, StringId{hr.message}, hr.message == 44 ? "0.0" : "99.99");
      SetFocus(GetDlgItem(d, kFreqHysteresis));
      return;
    }
    long window = 0;
    if (!CheckInteger(d, kWindowEdit, 1, 32767, window)) return;
    // The slope bit is cleared first and then set from the radio button, so the former slope does
    // not survive a change to rising.
    work.trigger = hr.trigger & ~kFallingSlopeBit;
    if (IsDlgButtonChecked(d, kFreqFalling) == BST_CHECKED) work.trigger |= kFallingSlopeBit;
    work.windowSamples = static_cast<std::uint16_t>(window);
    work.setLevel = setLevel;
    // Reached after both the hysteresis and the window have passed, so the caller's settings
    // change as a whole or not at all.
    f = work;
    EndDialog(d, 1);
  };
  return DialogBox("FREQBOX", owner, [&](HWND d, UINT msg, WPARAM wParam, LPARAM) -> INT_PTR {
    if (msg == WM_INITDIALOG) {
      filling = true;
      SetDlgItemText(d, kFreqChannel, ChannelFieldText(work.channel, rules));
      SetDlgItemText(d, kFreqHysteresis, HysteresisText(work.trigger));
      SetDlgItemInt(d, kWindowEdit, work.windowSamples, FALSE);
      filling = false;
      ShowWindowTime(d, secondsPerScan, rateDivisor);
      CheckRadioButton(d, kFreqRising, kFreqFalling, (work.trigger & kFallingSlopeBit) ? kFreqFalling : kFreqRising);
      // The test for a negative channel must come first, since the channel indexes s.enabled.
      showLevel(d, work.channel >= 0 && s.enabled[static_cast<unsigned>(work.channel)]);
      return TRUE;
    }
    if (msg != WM_COMMAND) return FALSE;
    switch (LOWORD(wParam)) {
      case kFreqChannel:
        if (filling || warning) return FALSE;
        if (HIWORD(wParam) == EN_CHANGE) channelField(d, true);
        if (HIWORD(wParam) == EN_KILLFOCUS) channelField(d, false);
        return TRUE;
      case kWindowEdit:
        if (HIWORD(wParam) == EN_KILLFOCUS) ShowWindowTime(d, secondsPerScan, rateDivisor);
        return FALSE;
      case IDOK: accept(d, false); return TRUE;
      case kFreqSetLevel: accept(d, true); return TRUE;
      case IDCANCEL: EndDialog(d, 0); return TRUE;
      default: return FALSE;
    }
  });
}

}  // namespace kx::acq
