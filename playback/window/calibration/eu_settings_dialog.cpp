// Engineering Unit Settings and Set Offset (see eu_settings_dialog.h).
#include "playback/window/calibration/eu_settings_dialog.h"

#include <memory>

#include "playback/calibration/channel_units.h"
#include "playback/calibration/eu_settings.h"
#include "playback/calibration/two_point_calibration.h"
#include "playback/display/screen_formats.h"
#include "playback/file/message_boxes.h"
#include "playback/marks/readout_text.h"
#include "playback/text/number_text.h"
#include "playback/window/calibration/calibration_commands.h"
#include "playback/window/dialogs/calibration_strings.h"
#include "playback/window/program/command_ids.h"
#include "playback/window/scaling/display_setting_dialogs.h"
#include "playback/window/dialogs/entry_fields.h"
#include "playback/window/help/help_binding.h"
#include "playback/window/program/menu_state.h"
#include "playback/window/dialogs/nav_buttons.h"
#include "playback/window/program/view_calls.h"
#include "ui/window/controls.h"
#include "ui/window/dialog.h"
#include "ui/window/menu.h"
#include "ui/window/message_box.h"
#include "ui/window/message_queue.h"
#include "ui/window/messages.h"
#include "ui/window/window.h"

namespace kx::pb {
namespace {

// Runs the modeless dialog that edits a channel's upper and lower calibration rows, and the small
// modal box that asks for an offset. Opening it grays the calibration menus; closing it releases
// them and clears the program's dialog state. Rows are loaded from the record and the remembered
// points, then changed by typing, by the cursor buttons or by a pending offset. OK, Next and
// Previous gather these changes into one entry and store the record if it is accepted. Next and
// Previous then load another channel into the same window.
constexpr int kValueChars = 15, kTagChars = 6;
constexpr ui::DWORD kTab = ui::DWORD{ui::WS_VISIBLE} | ui::WS_TABSTOP;
constexpr ui::DWORD kEdit = kTab | ui::WS_BORDER | ui::ES_AUTOHSCROLL;
constexpr ui::DWORD kText = ui::WS_VISIBLE;

void RegisterTemplates() {
  // Both templates are registered together, so finding the first one answers for the second.
  if (ui::FindDialogTemplate("EUCALBOX")) return;
  ui::RegisterDialogTemplate(ui::DialogTemplate{
      "EUCALBOX", "", ui::RECT{0, 0, 300, 96}, ui::DialogTemplate{}.style,
      {{-1, "Static", "Input Level", ui::RECT{50, 4, 100, 12}, kText},
       {kEuUnitLabel, "Static", "Volt", ui::RECT{102, 4, 130, 12}, kText},
       {-1, "Static", "EU Value", ui::RECT{140, 4, 200, 12}, kText},
       {-1, "Static", "Upper", ui::RECT{6, 18, 46, 28}, kText},
       {kEuUpperInput, "Edit", "", ui::RECT{50, 16, 130, 28}, kEdit},
       {kEuUpperValue, "Edit", "", ui::RECT{140, 16, 220, 28}, kEdit},
       {kEuUpperDropper, "Button", "Cursor", ui::RECT{226, 16, 266, 28}, kTab},
       {-1, "Static", "Lower", ui::RECT{6, 36, 46, 46}, kText},
       {kEuLowerInput, "Edit", "", ui::RECT{50, 34, 130, 46}, kEdit},
       {kEuLowerValue, "Edit", "", ui::RECT{140, 34, 220, 46}, kEdit},
       {kEuLowerDropper, "Button", "Cursor", ui::RECT{226, 34, 266, 46}, kTab},
       {-1, "Static", "Units", ui::RECT{6, 56, 46, 66}, kText},
       {kEuTag, "Edit", "", ui::RECT{50, 54, 90, 66}, kEdit},
       {kEuHelp, "Button", "?", ui::RECT{272, 16, 292, 28}, kTab},
       {ui::IDOK, "Button", "OK", ui::RECT{6, 76, 50, 90}, kTab | ui::BS_DEFPUSHBUTTON},
       {kNextButtonId, "Button", "&Next", ui::RECT{54, 76, 98, 90}, kTab},
       {kPreviousButtonId, "Button", "&Previous", ui::RECT{102, 76, 146, 90}, kTab},
       {kEuSetOffset, "Button", "&Set Offset", ui::RECT{150, 76, 200, 90}, kTab},
       {ui::IDCANCEL, "Button", "Cancel", ui::RECT{204, 76, 248, 90}, kTab}}});
  // The offset box reuses the ids kEuLowerValue and kEuTag. They belong to a separate window, so a
  // field must be read with the handle of the box it stands in.
  ui::RegisterDialogTemplate(ui::DialogTemplate{
      "OFFSETBOX", "", ui::RECT{0, 0, 230, 64}, ui::DialogTemplate{}.style,
      {{-1, "Static", "Current Sampled Value =", ui::RECT{6, 8, 100, 18}, kText},
       {kOffsetCurrent, "Static", "", ui::RECT{104, 8, 170, 18}, kText},
       {kOffsetTag, "Static", "", ui::RECT{174, 8, 210, 18}, kText},
       {-1, "Static", "Desired Reading =", ui::RECT{6, 26, 100, 36}, kText},
       {kEuLowerValue, "Edit", "", ui::RECT{104, 24, 170, 36}, kEdit},
       {kEuTag, "Static", "", ui::RECT{174, 26, 210, 36}, kText},
       {ui::IDOK, "Button", "OK", ui::RECT{60, 44, 110, 58}, kTab | ui::BS_DEFPUSHBUTTON},
       {ui::IDCANCEL, "Button", "Cancel", ui::RECT{120, 44, 170, 58}, kTab}}});
}

// The controls a channel of bit 3 in its input-type word cannot use (it only takes an offset).
constexpr int kValueControls[] = {kEuUpperDropper, kEuLowerDropper, kEuUpperInput, kEuLowerInput,
                                  kEuUpperValue,   kEuLowerValue,   kEuTag};

// One object serves the window for its whole life, across channel changes. The dialog procedure
// shares its ownership, because OpenEuSettingsDialog returns while the dialog is still up; the
// program it refers to must outlive the window.
class EuDialog {
 public:
  // The channel count and the presence of the pseudo channel are taken once, at opening, and later
  // steps rely on them.
  EuDialog(PlaybackProgram& p, ui::HWND window, int channel)
      : p_(p), window_(window), ch_(channel), n_(static_cast<int>(p.file.N)), pseudo_(PseudoChannelShown(p)) {}

  ui::INT_PTR proc(ui::HWND d, ui::UINT msg, ui::WPARAM w) {
    if (msg == ui::WM_INITDIALOG) {
      start(d, 0);
      // The menus are grayed from inside window creation, which is why a failed creation enables
      // them again.
      EnableCalibrationMenus(p_, false);
      return ui::FALSE;
    }
    if (msg != ui::WM_COMMAND) return ui::FALSE;
    const int id = ui::LOWORD(w);
    switch (id) {
      case kEuUpperDropper:
      case kEuLowerDropper: dropper(d, id == kEuUpperDropper); return ui::TRUE;
      case kEuSetOffset: setOffset(d); return ui::TRUE;
      case kEuHelp: ShowContextHelp(Help(), d, kCmdEuSettings); return ui::TRUE;
      case ui::IDOK:
        // A refused entry keeps the window open with the user's text in place.
        if (apply(d)) close(d, true);
        return ui::TRUE;
      case kNextButtonId:
      case kPreviousButtonId: {
        // The fields belong to the channel still shown, so they are applied before ch_ moves; a
        // refusal stays on this channel.
        if (!apply(d)) return ui::TRUE;
        // start may have disabled these for a channel that takes just an offset, and it does not
        // enable them itself.
        for (int c : kValueControls) ui::EnableWindow(ui::GetDlgItem(d, c), true);
        const int step = id == kNextButtonId ? 1 : -1;
        ch_ = StepChannelIndex(ch_, step, n_, pseudo_);
        start(d, step);
        return ui::TRUE;
      }
      // Cancel drops the fields as they stand, but changes already stored by Next or Previous, or
      // a tag kept after a refusal, remain.
      case ui::IDCANCEL: close(d, false); return ui::TRUE;
      default: return ui::FALSE;
    }
  }

 private:
  CalibrationPoints& memory() {
    std::vector<CalibrationPoints>& points = p_.calibration.points;
    // The list may be shorter than the channel number; growing it here gives the channel an entry
    // of its own.
    if (points.size() <= static_cast<std::size_t>(ch_)) points.resize(static_cast<std::size_t>(ch_) + 1);
    return points[static_cast<std::size_t>(ch_)];
  }
  int decimals() const { return ChannelDecimals(ChannelRecordAt(p_, ch_)); }

  void start(ui::HWND d, int step) {
    caption_ = ChannelTitle(d, CalText::euTitle, ChannelTitleNumber(p_, ch_));
    ui::SetWindowText(d, caption_);
    // The offset must be zero before fill, which shifts the rows by desired_ - current_; otherwise
    // the previous channel's offset would carry over.
    current_ = desired_ = 0;
    fill(d);
    offsetPending_ = false;
    const NavButtons was = buttons_;
    UpdateNextPrevButtons(buttons_, ch_, step, !pseudo_, n_);
    ApplyNavButtons(d, was, buttons_);
    // With this bit set the levels, values and tag are closed and the focus goes to Set Offset,
    // the way left to change such a channel.
    if (ChannelRecordAt(p_, ch_).channelMode & 0x0008) {
      for (int c : kValueControls) ui::EnableWindow(ui::GetDlgItem(d, c), false);
      ui::SetFocus(ui::GetDlgItem(d, kEuSetOffset));
    } else {
      SelectAndFocus(d, kEuUpperValue);
    }
  }

  // The rows from the calibrator memory or the converter's limits, shifted by a pending offset.
  void fill(ui::HWND d) {
    const ChannelRecord r = ChannelRecordAt(p_, ch_);
    units_ = ComputeChannelUnits(p_.file, static_cast<unsigned>(ch_));
    ui::SetDlgItemText(d, kEuUnitLabel, units_.units.unitText);
    // The rows keep full precision while the fields show rounded text, so apply starts from the
    // rows and reads back just the fields that were edited.
    rows_ = EuStartRows(r, memory(), units_, desired_ - current_);
    upperInput_.show(d, rows_.upperInput, kValueChars);
    lowerInput_.show(d, rows_.lowerInput, kValueChars);
    upperValue_.show(d, FormatTrimmedNumber(decimals(), rows_.upperValue), kValueChars);
    lowerValue_.show(d, FormatTrimmedNumber(decimals(), rows_.lowerValue), kValueChars);
    tag_.show(d, ShownUnitTag(r), kTagChars);
    // Start 0 with end -1 selects the whole text, so typing replaces it.
    ui::SendDlgItemMessage(d, kEuUpperValue, ui::EM_SETSEL, 0, -1);
    ui::SendDlgItemMessage(d, kEuLowerValue, ui::EM_SETSEL, 0, -1);
    // The rows have been reloaded, so an earlier pick from the cursor no longer counts.
    upperDropper_ = false;
  }

  void dropper(ui::HWND d, bool upper) {
    // The raw count goes into the row beside the value it has under the stored calibration. The
    // user then types the value this level ought to have.
    const double count = GetValueAtCursor(p_, ch_);
    (upper ? rows_.upperLevel : rows_.lowerLevel) = count;
    const double value = RawToEngineeringUnits(count, ChannelRecordAt(p_, ch_));
    (upper ? rows_.upperValue : rows_.lowerValue) = value;
    (upper ? upperInput_ : lowerInput_).show(d, InputLevelText(count, units_));
    EntryField& field = upper ? upperValue_ : lowerValue_;
    field.show(d, FormatTrimmedNumber(decimals(), value));
    // A saturated level is reported but still taken over.
    if (IsSaturatedCount(count)) MessageById(d, CalText::saturated);
    SelectAndFocus(d, field.id);
    // Taking the upper level from the cursor shows that two points are meant, so apply will not
    // ask whether a lone lower value was intended as an offset.
    if (upper) upperDropper_ = true;
    // The row now holds a new reading, so the entry is no longer treated as a plain shift.
    offsetPending_ = false;
  }

  // OFFSETBOX: 1 with a desired reading inside the channel's dynamic range.
  int runOffsetBox(ui::HWND d, const std::string& tag) {
    return static_cast<int>(ui::DialogBox("OFFSETBOX", d, [&](ui::HWND o, ui::UINT msg, ui::WPARAM w, ui::LPARAM) -> ui::INT_PTR {
      const ChannelRecord r = ChannelRecordAt(p_, ch_);
      if (msg == ui::WM_INITDIALOG) {
        ui::SetWindowText(o, ChannelTitle(o, CalText::offsetTitle, ChannelTitleNumber(p_, ch_)));
        ui::SetDlgItemText(o, kOffsetTag, tag);
        ui::SetDlgItemText(o, kEuTag, tag);
        const double count = GetValueAtCursor(p_, ch_);
        // The current reading is kept in full precision, because the shift is later taken as
        // desired_ - current_. A reading of 2.0 with 2.5 desired shifts by 0.5.
        current_ = RawToEngineeringUnits(count, r);
        const std::string text = FormatTrimmedNumber(decimals(), current_);
        ui::SetDlgItemText(o, kOffsetCurrent, text);
        desiredField_.show(o, text, kValueChars);
        if (IsSaturatedCount(count)) MessageById(o, CalText::saturated);
        SelectAndFocus(o, kEuLowerValue);
        return ui::FALSE;
      }
      if (msg != ui::WM_COMMAND) return ui::FALSE;
      if (ui::LOWORD(w) == ui::IDCANCEL) {
        ui::EndDialog(o, 0);
        return ui::TRUE;
      }
      if (ui::LOWORD(w) != ui::IDOK) return ui::FALSE;
      // OK on untouched text counts as Cancel, so the rounded reading cannot create a small offset
      // by itself.
      if (!desiredField_.edited(o)) {
        ui::EndDialog(o, 0);
        return ui::TRUE;
      }
      const std::optional<double> typed = desiredField_.number(o);
      if (!typed) return ui::TRUE;
      // With a negative slope, count -8192 has the larger reading. The sign swaps the two ends, so
      // the first comparison is still against the smaller one; both ends themselves are accepted.
      const double s = r.calSlope >= 0 ? 1 : -1;
      if (*typed < RawToEngineeringUnits(-8192 * s, r) || *typed > RawToEngineeringUnits(8192 * s, r)) {
        MessageById(o, CalText::outsideDynamicRange);
        SelectAndFocus(o, kEuLowerValue);
        return ui::TRUE;
      }
      // desired_ is set after the checks, so a refused number does not alter the shift.
      desired_ = *typed;
      ui::EndDialog(o, 1);
      return ui::TRUE;
    }));
  }

  void setOffset(ui::HWND d) {
    // The box is given the tag as it reads in the field now, which may not be stored yet.
    if (runOffsetBox(d, tag_.text(d)) == 1) {
      // The rows are loaded again with the new shift. The record itself does not change until OK,
      // Next or Previous applies the entry.
      fill(d);
      ui::SetFocus(ui::GetDlgItem(d, ui::IDOK));
      offsetPending_ = true;
    } else {
      ui::SetFocus(ui::GetDlgItem(d, ui::IDCANCEL));
      offsetPending_ = false;
    }
  }

  // A typed input level as a count: false after a refusal (the field selected).
  bool takeLevel(ui::HWND d, EntryField& field, double& level, bool& edited) {
    // An untouched field leaves the level that came with the rows and counts as success.
    if (!field.edited(d)) return true;
    const std::optional<double> v = field.number(d);
    if (!v) return false;
    // A level outside the input range is a question and not a refusal: Yes goes on to convert it.
    // No, the default, returns to the field.
    if (*v < units_.units.bottom || *v > units_.units.top) {
      const std::string question = LoadPlaybackText(d, CalText::outsideRangeContinue);
      if (ui::MessageBox(d, question, caption_, ui::MB_YESNO | ui::MB_ICONQUESTION | ui::MB_DEFBUTTON2) != ui::IDYES) {
        SelectAndFocus(d, field.id);
        return false;
      }
    }
    level = InputToCounts(*v, units_.units);
    // The flag is set after the level is accepted, so it tells that the count really came from
    // typing.
    edited = true;
    return true;
  }

  bool takeValue(ui::HWND d, EntryField& field, double& value, bool& edited) {
    if (!field.edited(d)) return true;
    const std::optional<double> v = field.number(d);
    // Unlike the levels, EU values have no range to check here; a readable number is enough.
    if (!v) return false;
    value = *v;
    edited = true;
    return true;
  }

  // OK, Next and Previous: false when a refusal keeps the dialog as it is.
  bool apply(ui::HWND d) {
    bool tagChanged = false;
    if (tag_.edited(d)) {
      ChannelRecord r = ChannelRecordAt(p_, ch_);
      StoreUnitTag(r, tag_.text(d));
      StoreChannelRecord(p_, ch_, r);
      // The tag is stored ahead of the checks below, and noting it as written stops a repeated OK
      // from storing it again.
      tag_.written = tag_.text(d);
      p_.calibration.calibrationChanged = true;
      tagChanged = true;
    }
    EuEntry entry;
    // The entry is a copy of the rows, and typed numbers replace parts of the copy. After a
    // refusal rows_ is unchanged and the next attempt starts from the same values.
    entry.rows = rows_;
    entry.offsetPending = offsetPending_;
    entry.shift = desired_ - current_;
    bool upperLevel = false, lowerLevel = false;
    // The chain stops at the first field refused, so later fields raise no further questions.
    const bool taken = takeLevel(d, upperInput_, entry.rows.upperLevel, upperLevel) &&
                       takeLevel(d, lowerInput_, entry.rows.lowerLevel, lowerLevel) &&
                       takeValue(d, upperValue_, entry.rows.upperValue, entry.upperValueEdited) &&
                       takeValue(d, lowerValue_, entry.rows.lowerValue, entry.lowerValueEdited);
    if (!taken) return finish(false, tagChanged);
    entry.levelEdited = upperLevel || lowerLevel;
    // Typing only the lower value moves the slope too; the user may have meant an offset.
    if (!entry.levelEdited && entry.lowerValueEdited && !entry.upperValueEdited && !upperDropper_ && !offsetPending_) {
      ui::EnableWindow(d, false);
      const int answer = ui::MessageBox(d, LoadPlaybackText(d, CalText::confirmSlope), caption_,
                                        ui::MB_OKCANCEL | ui::MB_ICONQUESTION | ui::MB_DEFBUTTON2);
      // The dialog must be enabled again before the focus moves, since a control in a disabled
      // window cannot take it.
      ui::EnableWindow(d, true);
      // Cancel is the default here and leads to Set Offset, the step for a user who wanted to
      // shift the readings without touching the slope.
      if (answer != ui::IDOK) {
        ui::SetFocus(ui::GetDlgItem(d, kEuSetOffset));
        return finish(false, tagChanged);
      }
    }
    // Read again after the tag was stored, so that writing this copy back does not restore the old
    // tag.
    ChannelRecord r = ChannelRecordAt(p_, ch_);
    const EuOutcome out = ApplyEuEntry(r, memory(), entry, GetMaxScale(p_.display.layout.H));
    if (out.message != 0) {
      MessageById(d, static_cast<PbString>(out.message));
      SelectAndFocus(d, kEuLowerInput);
      // The record copy is dropped on refusal; the readouts are redrawn if the tag had changed.
      return finish(false, tagChanged);
    }
    if (out.updated) {
      StoreChannelRecord(p_, ch_, r);
      p_.calibration.calibrationChanged = true;
    }
    // An applied offset is no longer pending, so a later entry on this channel is not treated as
    // the same shift again.
    if (out.offsetApplied) offsetPending_ = false;
    if (out.scale || out.offset) {
      // Either limit may be missing from the outcome; the missing one is taken from the record, so
      // a new offset alone leaves the display scale as it is.
      SetChannelDisplay(p_, window_, ch_, out.scale.value_or(double{r.displayScale}), out.offset.value_or(double{r.displayOffset}));
    }
    return finish(true, tagChanged || out.updated);
  }

  // The returns of apply that come after the tag step pass through here, so a stored tag shows in
  // the readouts even when the entry was refused.
  bool finish(bool result, bool redraw) {
    if (redraw) RefreshReadouts(p_, window_);
    return result;
  }

  void close(ui::HWND d, bool ok) {
    ui::DestroyWindow(d);
    p_.engineeringDialog = 0;
    // Until this flag is cleared, CalibrationCommand refuses its commands, even when they are
    // reached by key.
    p_.engineeringDialogOpen = false;
    EnableCalibrationMenus(p_, true);
    if (ok) ui::SetFocus(window_);
  }

  PlaybackProgram& p_;
  ui::HWND window_;
  int ch_;
  const int n_;
  const bool pseudo_;
  NavButtons buttons_;
  std::string caption_;
  ChannelUnits units_;
  EuRows rows_;
  EntryField upperInput_{kEuUpperInput}, upperValue_{kEuUpperValue}, lowerInput_{kEuLowerInput},
      lowerValue_{kEuLowerValue}, tag_{kEuTag}, desiredField_{kEuLowerValue};
  // Readings in engineering units from the offset box; their difference is the shift that fill and
  // apply use.
  double current_ = 0, desired_ = 0;
  // offsetPending_ marks a shift accepted in the box but not yet applied, and upperDropper_ an
  // upper level taken from the cursor since the rows were last loaded. Both suppress the slope
  // question.
  bool offsetPending_ = false, upperDropper_ = false;
};

}  // namespace

void EnableCalibrationMenus(PlaybackProgram& p, bool enable) {
  const ui::HMENU menu = p.mainWindow ? ui::GetMenu(p.mainWindow) : 0;
  if (!menu) return;
  const ui::UINT flag = enable ? ui::MF_ENABLED : ui::MF_GRAYED;
  // By position, 0 is the first entry of the menu bar, so that whole menu is closed along with the
  // single commands below.
  ui::EnableMenuItem(menu, 0, ui::MF_BYPOSITION | flag);
  for (ui::UINT id : {kCmdLowCalibration, kCmdHighCalibration, kCmdFixedCalibration, kCmdEuSettings, kCmdResetEu, kCmdRestoreAllEu, kCmdTransferCalibration, kCmdChannelSettings, kCmdDeleteMark, kCmdInsertMark}) {
    ui::EnableMenuItem(menu, id, ui::MF_BYCOMMAND | flag);
  }
  if (enable) {
    p.menu = MenuStates{};  // every rule applied again, not only those whose state changed
    // The loop above enabled the commands regardless of the file's state, so the menu rules must
    // run after it to gray those that do not apply.
    UpdateMenuState(p);
  }
  // A change to an entry of the menu bar does not show until the bar is redrawn.
  ui::DrawMenuBar(p.mainWindow);
}

void CloseEuSettingsDialog(PlaybackProgram& p) {
  // Sent as if Cancel had been pressed, so the closing takes the usual path. SendMessage returns
  // after it is handled; with no dialog open nothing happens.
  if (p.engineeringDialog) ui::SendMessage(p.engineeringDialog, ui::WM_COMMAND, ui::IDCANCEL, 0);
}

void OpenEuSettingsDialog(PlaybackProgram& p, ui::HWND window, int channel) {
  if (p.engineeringDialog) return;
  RegisterTemplates();
  auto dialog = std::make_shared<EuDialog>(p, window, channel);
  // Set before creation because WM_INITDIALOG runs inside the call below, when the window handle
  // is not yet known to the program.
  p.engineeringDialogOpen = true;
  const ui::HWND d = ui::CreateDialogParam(
      "EUCALBOX", window,
      [dialog](ui::HWND h, ui::UINT msg, ui::WPARAM w, ui::LPARAM) { return dialog->proc(h, msg, w); }, 0);
  // Undoes both the flag and the graying that initialization may already have done, or the
  // calibration commands would stay closed.
  if (!d) {
    p.engineeringDialogOpen = false;
    EnableCalibrationMenus(p, true);
    return;
  }
  // From here on a second opening is ignored and CloseEuSettingsDialog can reach the window.
  p.engineeringDialog = d;
  ui::ShowWindow(d, ui::SW_SHOW);
}

}  // namespace kx::pb
