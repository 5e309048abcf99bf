// The oscilloscope and triggered-storage trigger dialogs.
#include "acquisition/display_dialogs/trigger_dialog.h"

#include <cstring>

#include "common/input_units.h"
#include "acquisition/control/rate_rules.h"
#include "acquisition/dialogs/template_style.h"
#include "acquisition/display_dialogs/entry_text.h"
#include "acquisition/messages/message_boxes.h"
#include "acquisition/display/number_formats.h"
#include "ui/base/codepage.h"

namespace kx::acq {
namespace {

using namespace ui;

// One routine runs both trigger dialogs on a working copy of the settings read from the header
// image. Typing a channel updates that copy, the level text and the Set Level button at once,
// while slope, Free Run, Erase Bar and the points are collected on acceptance. The header is
// written only after the points have passed their check, so cancelling or a refusal leaves it as
// it was. Two flags keep the channel field from reacting to notifications that the dialog causes
// itself.
void RegisterTemplates() {
  const auto tmpl = [](const char* name, const char* caption, bool storage) {
    DialogTemplate t{name, caption, RECT{0, 0, 220, storage ? 130 : 100}, kDialogStyle, {}};
    t.items = {{-1, "Static", "&Channel:", RECT{8, 10, 50, 22}, WS_VISIBLE, 0},
               {kTriggerChannelEdit, "Edit", "", RECT{54, 8, 84, 22}, kEditStyle, 3},
               {-1, "Static", "Level:", RECT{92, 10, 120, 22}, WS_VISIBLE, 0},
               {kTriggerLevelText, "Static", "", RECT{122, 10, 212, 22}, WS_VISIBLE, 0},
               {kTriggerRising, "Button", "Slope &+", RECT{8, 28, 60, 40}, kTabStop | BS_AUTORADIOBUTTON, 0},
               {kTriggerFalling, "Button", "Slope &-", RECT{64, 28, 116, 40}, kTabStop | BS_AUTORADIOBUTTON, 0},
               {kTriggerFreeRun, "Button", "&Free Run", RECT{8, 44, 80, 56}, kTabStop | BS_AUTOCHECKBOX, 0},
               {kTriggerEraseBar, "Button", "&Erase Bar", RECT{90, 44, 170, 56}, kTabStop | BS_AUTOCHECKBOX, 0}};
    const int y = storage ? 110 : 80;
    if (storage) {
      // The label has to come directly before its edit field: the access key of a static control
      // moves the focus to the next control in the template.
      t.items.push_back({-1, "Static", "&Points After Trigger:", RECT{8, 64, 90, 76}, WS_VISIBLE, 0});
      t.items.push_back({kTriggerPointsEdit, "Edit", "", RECT{94, 62, 150, 76}, kEditStyle, 10});
      t.items.push_back({kTriggerPointsTime, "Static", "", RECT{94, 82, 212, 94}, WS_VISIBLE, 0});
    }
    t.items.push_back({IDOK, "Button", "OK", RECT{8, y, 58, y + 14}, kTabStop | BS_DEFPUSHBUTTON, 0});
    t.items.push_back({kTriggerSetLevel, "Button", "Set &Level", RECT{62, y, 112, y + 14}, kTabStop, 0});
    t.items.push_back({IDCANCEL, "Button", "Cancel", RECT{116, y, 166, y + 14}, kTabStop, 0});
    RegisterTemplateOnce(std::move(t));
  };
  tmpl("OSCILLTRIGBOX", "Oscilloscope Mode", false);
  tmpl("TRIGSTORAGEBOX", "Triggered Storage", true);
}

}  // namespace

std::string TriggerLevelText(const ChannelRecord& r, std::uint16_t levelWord) {
  const int count = LevelCount(levelWord);
  if (IsFrequencyChannel(r)) {
    const InputUnits volts = VoltUnits(r);
    // A frequency channel's level is a threshold on the input signal, so the count is converted to
    // volts instead of the channel's calibrated unit.
    return ChannelValueText(CountToInputLevel(count, volts), DecimalPlacesFor(volts.slope)) + " Volt";
  }
  // The seventh byte stays zero, which ends the string even when the tag fills all six characters.
  char tag[7] = {};
  std::memcpy(tag, r.unitTag, 6);
  // The tag is stored in the OEM character set; the dialog shows ANSI text.
  return ChannelValueText(CountToEU(count, r), DecimalPlacesFor(r.calSlope)) + " " + ui::oemToAnsi(tag);
}

INT_PTR RunTriggerDialog(HWND owner, const TriggerDialogInput& in, DataFileHeader& header, bool& setLevel) {
  RegisterTemplates();
  const bool storage = in.mode == kTriggeredStorageMode;
  const ChannelTable& s = *in.state;
  const bool otherLetters = !in.rules.groups.t0Protocol && !in.rules.groups.series91x;
  TriggerSettings work = ReadTriggerSettings(header);
  bool filling = false, warning = false, warnedInvalid = false, warnedDisabled = false;

  // The range test must come first: a channel read from the header can be as high as 255, and
  // `enabled` is indexed directly.
  const auto enabled = [&](unsigned c) { return c < kChannelTableSize && s.enabled[c]; };
  // The callback may be empty; then no channel counts as having a waveform and Set Level stays
  // off.
  const auto hasWaveform = [&](unsigned c) { return in.waveformOf && in.waveformOf(c) >= 0; };
  const auto freeRun = [&](HWND d) { return IsDlgButtonChecked(d, kTriggerFreeRun) == BST_CHECKED; };
  // Indexes the channel table without a range test, so it may be called with `on` true only after
  // enabled() has accepted work.channel.
  const auto showLevel = [&](HWND d, bool on) {
    SetDlgItemText(d, kTriggerLevelText, on ? TriggerLevelText(s.channels[work.channel], header.triggerLevelWord) : "");
  };
  const auto enableSetLevel = [&](HWND d, bool on) { EnableWindow(GetDlgItem(d, kTriggerSetLevel), on); };
  const auto warn = [&](HWND d, StringId id, bool& shownOnce, bool onChange) {
    // An edit that needs a warning gets one each time. Leaving the field warns only if this kind
    // of warning has not appeared since the dialog opened, so the user is not told twice about the
    // same text.
    if (!onChange && shownOnce) return;
    shownOnce = true;
    // The message box takes the focus from the edit field, which sends EN_KILLFOCUS while the box
    // is open. The flag makes the handler ignore it; otherwise a second warning could follow from
    // within the first.
    warning = true;
    WarnBox(d, id);
    warning = false;
  };
  const auto channelField = [&](HWND d, bool onChange) {
    const std::string text = GetDlgItemText(d, kTriggerChannelEdit);
    const int c = ParseChannelText(text, in.rules);
    // An incomplete entry changes nothing: the last channel, its level text and the button state
    // stay until more is typed.
    if (c == kChannelIncomplete) return;
    if (c < 0) {
      showLevel(d, false);
      enableSetLevel(d, false);
      return warn(d, dialog_text::kChannelInvalid, warnedInvalid, onChange);
    }
    // Stored before the enabled test, so a disabled channel also becomes the working one; the
    // warning further down does not undo this.
    work.channel = static_cast<unsigned>(c);
    // The highest number the field can take. With base 1, no group additions and 16 analog
    // channels it is 1 + 0 + 0 - 1 + 16 = 16.
    const unsigned limit = in.rules.base + (in.rules.groups.usbTextList ? 2 : 0) +
                           ((in.rules.groups.t0Protocol || in.rules.groups.series91x) ? 1 : 0) - 1 + in.rules.analogCount;
    // Above a tenth of the limit no further digit can fit. For a limit of 16 a 2 is complete,
    // while a 1 may still become 10 to 16.
    const bool complete = TypedChannelNumber(text) > limit / 10;
    if (enabled(work.channel)) {
      showLevel(d, true);
      enableSetLevel(d, !freeRun(d) && hasWaveform(work.channel));
      // Triggered Storage of these devices also takes channel 15 (number 16 with base 1, no
      // level): after a "1" the next digit may still come, so the field keeps the focus.
      const bool moreToCome = storage && otherLetters && TypedChannelNumber(text) == 1;
      // The focus moves on only while the user types. Doing so on EN_KILLFOCUS would pull it away
      // from the control the user has just chosen.
      if (onChange && complete && hasWaveform(work.channel) && !freeRun(d) && !moreToCome)
        SetFocus(GetDlgItem(d, kTriggerSetLevel));
      return;
    }
    showLevel(d, false);
    // A disabled channel 1 may be the start of 12, so the warning waits for the next digit or for
    // the field to be left.
    if (onChange && !complete) return;
    enableSetLevel(d, false);
    // These channels trigger without a level, so they need not be enabled and get no warning; Set
    // Level stays off for them.
    if (IsNoLevelChannel(work.channel, in.mode, otherLetters)) return;
    warn(d, dialog_text::kChannelNotEnabled, warnedDisabled, onChange);
  };
  const auto showPointsTime = [&](HWND d) {
    const IntegerField n = CheckIntegerField(GetDlgItemText(d, kTriggerPointsEdit), 0, 0xFFFFFFFFl);
    // A text that fails the check leaves the previous time standing. At 0.0005 s per scan, 2000
    // points cover 1 s.
    if (n.message == 0) SetDlgItemText(d, kTriggerPointsTime, FormatWindowTime(n.value * in.secondsPerScan));
  };
  const auto accept = [&](HWND d, bool level) {
    work.fallingSlope = IsDlgButtonChecked(d, kTriggerFalling) == BST_CHECKED;
    work.freeRun = freeRun(d);
    work.eraseBar = IsDlgButtonChecked(d, kTriggerEraseBar) == BST_CHECKED;
    if (storage) {
      // The check depends on the channel as well as the text, since 0 points are refused for a
      // channel without a level. It runs before the header is written, so the dialog can stay open
      // with nothing stored.
      const PointsEntry p = CheckPointsAfterTrigger(GetDlgItemText(d, kTriggerPointsEdit), work.channel, in.mode, otherLetters);
      if (p.refusal) {
        WarnBox(d, StringId{p.refusal.id});
        SetFocus(GetDlgItem(d, kTriggerPointsEdit));
        return;
      }
      work.pointsAfterTrigger = p.points;
    }
    WriteTriggerSettings(header, work);
    setLevel = level;
    EndDialog(d, 1);
  };

  return DialogBox(storage ? "TRIGSTORAGEBOX" : "OSCILLTRIGBOX", owner,
                   [&](HWND d, UINT msg, WPARAM wParam, LPARAM) -> INT_PTR {
    if (msg == WM_INITDIALOG) {
      CheckDlgButton(d, kTriggerFreeRun, work.freeRun ? BST_CHECKED : BST_UNCHECKED);
      CheckDlgButton(d, kTriggerEraseBar, work.eraseBar ? BST_CHECKED : BST_UNCHECKED);
      // Setting the text of an edit control sends EN_CHANGE. Without the flag, filling in the
      // channel would run the typing logic and could warn or move the focus before the dialog is
      // shown.
      filling = true;
      SetDlgItemText(d, kTriggerChannelEdit, ChannelFieldText(static_cast<int>(work.channel), in.rules));
      if (storage) SetDlgItemText(d, kTriggerPointsEdit, std::to_string(work.pointsAfterTrigger));
      filling = false;
      CheckRadioButton(d, kTriggerRising, kTriggerFalling, work.fallingSlope ? kTriggerFalling : kTriggerRising);
      if (enabled(work.channel)) {
        showLevel(d, true);
        const bool on = hasWaveform(work.channel) && !work.freeRun;
        enableSetLevel(d, on);
        // A disabled button cannot take keyboard input, so OK gets the focus when Set Level is
        // off.
        SetFocus(GetDlgItem(d, on ? kTriggerSetLevel : IDOK));
      } else {
        showLevel(d, false);
        enableSetLevel(d, false);
        // The channel is selected for retyping because it is not enabled; with Free Run on, the
        // focus goes to OK instead.
        SetFocus(GetDlgItem(d, work.freeRun ? IDOK : kTriggerChannelEdit));
        if (!work.freeRun) SendDlgItemMessage(d, kTriggerChannelEdit, EM_SETSEL, 0, -1);
      }
      return FALSE;
    }
    if (msg != WM_COMMAND) return FALSE;
    switch (LOWORD(wParam)) {
      case kTriggerChannelEdit:
        if (filling || warning) return FALSE;
        if (HIWORD(wParam) == EN_CHANGE) channelField(d, true);
        if (HIWORD(wParam) == EN_KILLFOCUS) channelField(d, false);
        return TRUE;
      case kTriggerFreeRun:
        // The button has already toggled itself, so this reads the new state. Clearing Free Run
        // for an enabled channel that no waveform shows changes neither the button nor the focus.
        if (freeRun(d)) {
          enableSetLevel(d, false);
          SetFocus(GetDlgItem(d, IDOK));
        } else if (enabled(work.channel) && hasWaveform(work.channel)) {
          enableSetLevel(d, true);
          SetFocus(GetDlgItem(d, kTriggerSetLevel));
        } else if (!enabled(work.channel)) {
          SetFocus(GetDlgItem(d, kTriggerChannelEdit));
          SendDlgItemMessage(d, kTriggerChannelEdit, EM_SETSEL, 0, -1);
        }
        return TRUE;
      case kTriggerPointsEdit:
        // The time is worked out when the field is left, not at each key.
        if (HIWORD(wParam) == EN_KILLFOCUS) showPointsTime(d);
        return FALSE;
      case IDOK: accept(d, false); return TRUE;
      // Set Level goes through the same checks and writes the same settings as OK; only the
      // `setLevel` flag differs.
      case kTriggerSetLevel: accept(d, true); return TRUE;
      case IDCANCEL: EndDialog(d, 0); return TRUE;
      default: return FALSE;
    }
  });
}

}  // namespace kx::acq
