// The Low, High and Fixed Calibration dialogs (see calibration_dialogs.h).
#include "playback/window/calibration/calibration_dialogs.h"

#include "playback/calibration/channel_units.h"
#include "playback/calibration/two_point_calibration.h"
#include "playback/file/message_boxes.h"
#include "playback/marks/readout_text.h"
#include "playback/text/number_text.h"
#include "playback/window/calibration/calibration_commands.h"
#include "playback/window/dialogs/calibration_strings.h"
#include "playback/window/dialogs/entry_fields.h"
#include "playback/window/dialogs/nav_buttons.h"
#include "ui/window/controls.h"
#include "ui/window/dialog.h"
#include "ui/window/messages.h"
#include "ui/window/window.h"

namespace kx::pb {
namespace {

// Builds and runs the modal dialogs that calibrate a channel from one typed calibrator, or from a
// high and a low one at fixed counts. Templates are registered on first use, and the fields are
// filled from the channel's record in the header image. On OK the typed entries go through the
// calibration steps on a copy of the record, which is stored back after they accept it. A changed
// unit tag is stored earlier and survives a refusal. The remembered calibrator points are shared
// with the Engineering Unit Settings dialog through the program state.
constexpr int kValueChars = 15, kTagChars = 6;
constexpr ui::DWORD kTab = ui::DWORD{ui::WS_VISIBLE} | ui::WS_TABSTOP;
constexpr ui::DWORD kEdit = kTab | ui::WS_BORDER | ui::ES_AUTOHSCROLL;

// One calibrator row at `top`: edit fields when `editable`, else texts. Every text of the row
// stands on the line of the text inside an edit field, two units below the field's top.
void AddRow(std::vector<ui::DialogItemTemplate>& items, int row, const char* label, int top, bool editable) {
  const ui::DWORD field = editable ? kEdit : ui::DWORD{ui::WS_VISIBLE};
  const char* kind = editable ? "Edit" : "Static";
  const int fieldTop = editable ? top : top + 2;
  items.push_back({-1, "Static", label, ui::RECT{6, top + 2, 70, top + 12}, ui::WS_VISIBLE});
  // Control ids are the row's base plus the field's offset: the high row's level is 1500 and its
  // tag 1503. The dialog code finds its fields by the same sums.
  items.push_back({row + kRowLevel, kind, "", ui::RECT{72, fieldTop, 132, top + 12}, field});
  items.push_back({row + kRowUnit, "Static", "", ui::RECT{134, top + 2, 160, top + 12}, ui::WS_VISIBLE});
  items.push_back({row + kRowValue, kind, "", ui::RECT{164, fieldTop, 228, top + 12}, field});
  items.push_back({row + kRowTag, kind, "", ui::RECT{232, fieldTop, 266, top + 12}, field});
}

void RegisterTwoPointTemplates() {
  // The four shapes are registered together, so finding the first one means the others exist too.
  if (ui::FindDialogTemplate("LOWCALBOX")) return;
  struct Shape {
    const char* name;
    bool high, other;
  };
  for (const Shape s : {Shape{"LOWCALBOX", false, false}, Shape{"LOWCAL2BOX", false, true},
                        Shape{"HIGHCALBOX", true, false}, Shape{"HIGHCAL2BOX", true, true}}) {
    std::vector<ui::DialogItemTemplate> items = {
        {-1, "Static", "Input Level", ui::RECT{72, 4, 132, 12}, ui::WS_VISIBLE},
        {-1, "Static", "EU Value", ui::RECT{164, 4, 228, 12}, ui::WS_VISIBLE},
        {-1, "Static", "Units", ui::RECT{232, 4, 266, 12}, ui::WS_VISIBLE}};
    // The high calibrator's row above the low one; the row being calibrated is editable.
    const int rows = s.other ? 2 : 1;
    // A row appears if it is the one being calibrated or if the other calibrator is already set;
    // the opposite conditions on editable leave one row open for typing.
    if (s.high || s.other) AddRow(items, kHighRow, "High Calibrator", 16, s.high);
    // With both rows the low one moves down to 34; alone it takes the top place at 16.
    if (!s.high || s.other) AddRow(items, kLowRow, "Low Calibrator", 16 + 18 * (rows - 1), !s.high);
    // The buttons and the dialog's height follow the row count: one row puts the buttons at 38 in
    // a height of 58, two rows put them at 56 in a height of 76.
    const int buttons = 20 + 18 * rows;
    items.push_back({ui::IDOK, "Button", "OK", ui::RECT{150, buttons, 204, buttons + 14}, kTab | ui::BS_DEFPUSHBUTTON});
    items.push_back({ui::IDCANCEL, "Button", "Cancel", ui::RECT{212, buttons, 266, buttons + 14}, kTab});
    ui::RegisterDialogTemplate(
        ui::DialogTemplate{s.name, "", ui::RECT{0, 0, 272, buttons + 20}, ui::DialogTemplate{}.style, items});
  }
}

void RegisterFixedTemplate() {
  if (ui::FindDialogTemplate("FIXEDCALBOX")) return;
  // Automatic radio buttons clear the others of their group. WS_GROUP on the first button opens a
  // group and on the edit field after it closes it, which keeps the high and low choices
  // independent.
  const ui::DWORD radio = kTab | ui::BS_AUTORADIOBUTTON;
  ui::RegisterDialogTemplate(ui::DialogTemplate{
      "FIXEDCALBOX", "", ui::RECT{0, 0, 250, 112}, ui::DialogTemplate{}.style,
      {{-1, "Static", "High Calibrator", ui::RECT{6, 6, 90, 14}, ui::WS_VISIBLE},
       {kFixedHighFullScale, "Button", "+ Full Scale", ui::RECT{6, 18, 80, 28}, radio | ui::WS_GROUP},
       {kFixedHighBaseline, "Button", "Baseline", ui::RECT{6, 30, 80, 40}, radio},
       {kFixedHighValue, "Edit", "", ui::RECT{90, 22, 160, 34}, kEdit | ui::WS_GROUP},
       {-1, "Static", "Low Calibrator", ui::RECT{6, 46, 90, 54}, ui::WS_VISIBLE},
       {kFixedLowBaseline, "Button", "Baseline", ui::RECT{6, 58, 80, 68}, radio | ui::WS_GROUP},
       {kFixedLowFullScale, "Button", "- Full Scale", ui::RECT{6, 70, 80, 80}, radio},
       {kFixedLowValue, "Edit", "", ui::RECT{90, 62, 160, 74}, kEdit | ui::WS_GROUP},
       {-1, "Static", "Units", ui::RECT{170, 6, 240, 14}, ui::WS_VISIBLE},
       {kFixedTag, "Edit", "", ui::RECT{170, 22, 210, 34}, kEdit},
       {ui::IDOK, "Button", "OK", ui::RECT{6, 92, 56, 106}, kTab | ui::BS_DEFPUSHBUTTON},
       {kNextButtonId, "Button", "&Next", ui::RECT{66, 92, 116, 106}, kTab},
       {kPreviousButtonId, "Button", "&Previous", ui::RECT{126, 92, 176, 106}, kTab},
       {ui::IDCANCEL, "Button", "Cancel", ui::RECT{186, 92, 236, 106}, kTab}}});
}

// Gives the channel's remembered points, growing the list when the channel lies past its end. A
// later growth may move the elements, so the reference should not be kept across another call for
// a higher channel.
CalibrationPoints& MemoryOf(PlaybackProgram& p, int channel) {
  std::vector<CalibrationPoints>& points = p.calibration.points;
  if (points.size() <= static_cast<std::size_t>(channel)) points.resize(static_cast<std::size_t>(channel) + 1);
  return points[static_cast<std::size_t>(channel)];
}

// The field that takes the focus after a refusal of the low or high dialog.
int RefusalFocus(int message, int row) {
  // Equal EU values send the user back to the value field and other refusals to the input level.
  // When the low calibrator has to be set first, the focus goes to Cancel.
  switch (message) {
    case kMsgSameAsHighValue:
    case kMsgSameAsLowValue: return row + kRowValue;
    case kMsgLowFirstForZero: return ui::IDCANCEL;
    default: return row + kRowLevel;
  }
}

}  // namespace

int RunTwoPointDialog(PlaybackProgram& p, ui::HWND window, int ch, bool high, double cursorCount) {
  RegisterTwoPointTemplates();
  // A copy, so the template choice and the other calibrator's row keep showing the points as they
  // stood when the dialog opened.
  const CalibrationPoints before = MemoryOf(p, ch);
  const bool otherSet = high ? before.lowSet() : before.highSet();
  // The two-row template is taken when the opposite calibrator is already remembered, which shows
  // its values beside the new ones.
  const char* name = high ? (otherSet ? "HIGHCAL2BOX" : "HIGHCALBOX") : (otherSet ? "LOWCAL2BOX" : "LOWCALBOX");
  const int row = high ? kHighRow : kLowRow, otherRow = high ? kLowRow : kHighRow;
  const ChannelUnits units = ComputeChannelUnits(p.file, static_cast<unsigned>(ch));
  EntryField level{row + kRowLevel}, value{row + kRowValue}, tag{row + kRowTag};
  bool tagChanged = false;
  return static_cast<int>(ui::DialogBox(name, window, [&](ui::HWND d, ui::UINT msg, ui::WPARAM w, ui::LPARAM) -> ui::INT_PTR {
    if (msg == ui::WM_INITDIALOG) {
      ui::SetWindowText(d, ChannelTitle(d, high ? CalText::highTitle : CalText::lowTitle, ChannelTitleNumber(p, ch)));
      const ChannelRecord r = ChannelRecordAt(p, ch);
      const int decimals = ChannelDecimals(r);
      if (otherSet) {
        // The other row shows the remembered count and value, not what the present calibration
        // would give for that count.
        const double otherCount = high ? before.lowCount : before.highCount;
        ui::SetDlgItemText(d, otherRow + kRowLevel, InputLevelText(otherCount, units));
        ui::SetDlgItemText(d, otherRow + kRowUnit, units.units.unitText);
        ui::SetDlgItemText(d, otherRow + kRowValue,
                           FormatTrimmedNumber(decimals, high ? before.lowValue : before.highValue));
        ui::SetDlgItemText(d, otherRow + kRowTag, ShownUnitTag(r));
      }
      level.show(d, InputLevelText(cursorCount, units), kValueChars);
      ui::SetDlgItemText(d, row + kRowUnit, units.units.unitText);
      // The suggested value is the cursor level under the present calibration, so the user sees
      // the current reading and types what it should be.
      value.show(d, FormatTrimmedNumber(decimals, RawToEngineeringUnits(cursorCount, r)), kValueChars);
      tag.show(d, ShownUnitTag(r), kTagChars);
      SelectAndFocus(d, row + kRowValue);
      // FALSE because the focus has been set here; TRUE would let the dialog manager move it to
      // its default control.
      return ui::FALSE;
    }
    if (msg != ui::WM_COMMAND) return ui::FALSE;
    const int id = ui::LOWORD(w);
    if (id == ui::IDCANCEL) {
      // A tag stored by an earlier refused OK is not taken back by Cancel, so the caller is still
      // told to refresh.
      ui::EndDialog(d, tagChanged ? 1 : 0);
      return ui::TRUE;
    }
    if (id != ui::IDOK) return ui::FALSE;
    // The entry starts from the exact cursor count with both typed values absent. Unedited fields
    // stay absent, so the rounded text on screen is never read back as if the user had typed it.
    CalibrationEntry entry{cursorCount, std::nullopt, std::nullopt};
    for (EntryField* f : {&level, &value}) {
      if (!f->edited(d)) continue;
      const std::optional<double> typed = f->number(d);
      // Text that gives no number leaves the dialog open, and because this comes before the tag
      // step, nothing has been stored in this round.
      if (!typed) return ui::TRUE;
      (f == &level ? entry.inputLevel : entry.value) = typed;
    }
    ChannelRecord r = ChannelRecordAt(p, ch);
    // The tag is kept even when a later check refuses the entry.
    if (tag.edited(d)) {
      StoreUnitTag(r, tag.text(d));
      StoreChannelRecord(p, ch, r);
      // Noting the stored text as written keeps a second OK from treating the same tag as a new
      // edit.
      tag.written = tag.text(d);
      tagChanged = true;
      p.calibration.calibrationChanged = true;
    }
    CalibrationPoints& memory = MemoryOf(p, ch);
    // The calibration works on the local record, which already carries the new tag. Storing it
    // below therefore keeps both changes.
    const CalibrationResult result = high ? CalibrateHigh(r, memory, units.units, entry)
                                          : CalibrateLow(r, memory, units.units, entry);
    if (result.message != 0) {
      // On refusal the local record is discarded; what stays in the image is the calibration from
      // before, with the tag if that was edited.
      MessageById(d, static_cast<PbString>(result.message));
      SelectAndFocus(d, RefusalFocus(result.message, row));
      return ui::TRUE;
    }
    if (result.changed) {
      StoreChannelRecord(p, ch, r);
      p.calibration.calibrationChanged = true;
    }
    // OK without an accepted change still closes the dialog, with 0, and the caller then skips the
    // refresh.
    ui::EndDialog(d, result.changed || tagChanged ? 1 : 0);
    return ui::TRUE;
  }));
}

int RunFixedDialog(PlaybackProgram& p, ui::HWND window, int first) {
  RegisterFixedTemplate();
  int ch = first;
  const int n = static_cast<int>(p.file.N);
  const bool pseudo = PseudoChannelShown(p);
  NavButtons buttons;
  // The values at +8192, 0 and -8192 as shown, and exactly.
  std::string highText, zeroText, lowText;
  // The exact values are kept beside their texts because the texts are rounded to the channel's
  // decimals. A side the user does not retype is calibrated with the exact value.
  double highExact = 0, zeroExact = 0, lowExact = 0;
  EntryField highField{kFixedHighValue}, lowField{kFixedLowValue}, tag{kFixedTag};
  // Loads channel ch into the dialog, at opening with step 0 and again through the channel walk.
  // It replaces texts, exact values and button states together, since apply compares the fields
  // with these texts.
  auto fill = [&](ui::HWND d, int step) {
    ui::SetWindowText(d, ChannelTitle(d, CalText::fixedTitle, ChannelTitleNumber(p, ch)));
    const ChannelRecord r = ChannelRecordAt(p, ch);
    const int decimals = ChannelDecimals(r);
    highExact = RawToEngineeringUnits(8192, r);
    zeroExact = RawToEngineeringUnits(0, r);
    lowExact = RawToEngineeringUnits(-8192, r);
    highText = FormatTrimmedNumber(decimals, highExact);
    zeroText = FormatTrimmedNumber(decimals, zeroExact);
    lowText = FormatTrimmedNumber(decimals, lowExact);
    ui::CheckRadioButton(d, kFixedHighFullScale, kFixedHighBaseline, kFixedHighFullScale);
    ui::CheckRadioButton(d, kFixedLowBaseline, kFixedLowFullScale, kFixedLowFullScale);
    // Both Baseline buttons are enabled again because a choice made on the previous channel may
    // have left one disabled.
    ui::EnableWindow(ui::GetDlgItem(d, kFixedHighBaseline), true);
    ui::EnableWindow(ui::GetDlgItem(d, kFixedLowBaseline), true);
    highField.show(d, highText, kValueChars);
    lowField.show(d, lowText, kValueChars);
    tag.show(d, ShownUnitTag(r), kTagChars);
    // The earlier button states are copied first, so ApplyNavButtons can be given both the old and
    // the new ones.
    const NavButtons was = buttons;
    UpdateNextPrevButtons(buttons, ch, step, !pseudo, n);
    ApplyNavButtons(d, was, buttons);
    SelectAndFocus(d, kFixedHighValue);
  };
  // Applies the fields: false when a refusal keeps the dialog open.
  auto apply = [&](ui::HWND d) {
    const bool highBaseline = ui::IsDlgButtonChecked(d, kFixedHighBaseline) == ui::BST_CHECKED;
    const bool lowBaseline = ui::IsDlgButtonChecked(d, kFixedLowBaseline) == ui::BST_CHECKED;
    // Each side begins with the exact value at its chosen count. With Baseline on the high side
    // and full scale on the low side the points are 0 and -8192.
    FixedPoints points{highBaseline ? 0.0 : 8192.0, highBaseline ? zeroExact : highExact,
                       lowBaseline ? 0.0 : -8192.0, lowBaseline ? zeroExact : lowExact};
    bool valueChanged = false;
    struct Side {
      EntryField& field;
      const std::string& shown;
      double& value;
    };
    for (Side s : {Side{highField, highBaseline ? zeroText : highText, points.highValue},
                   Side{lowField, lowBaseline ? zeroText : lowText, points.lowValue}}) {
      const std::string typed = s.field.text(d);
      // Unchanged text keeps the exact value set above: 2.34567 shown with two decimals as 2.35
      // still calibrates as 2.34567.
      if (typed == s.shown) continue;
      const std::optional<double> v = s.field.number(d);
      // Both fields are read before the tag or the calibration is stored, so an unreadable number
      // on either side leaves the record untouched.
      if (!v) return false;
      s.value = *v;
      valueChanged = true;
    }
    ChannelRecord r = ChannelRecordAt(p, ch);
    bool refresh = false;
    if (tag.edited(d)) {
      StoreUnitTag(r, tag.text(d));
      // The tag is stored before the calibration is tried, and a refusal below does not undo it.
      StoreChannelRecord(p, ch, r);
      tag.written = tag.text(d);
      p.calibration.calibrationChanged = true;
      refresh = true;
    }
    // Choosing another radio button or changing the tag does not calibrate by itself; one of the
    // two values must differ from its preset text.
    if (valueChanged) {
      const CalibrationResult result = CalibrateFixed(r, MemoryOf(p, ch), points);
      if (result.message != 0) {
        // The tag may have changed although the calibration was refused, so the readouts are
        // refreshed before the message appears.
        if (refresh) RefreshReadouts(p, window);
        MessageById(d, static_cast<PbString>(result.message));
        SelectAndFocus(d, kFixedHighValue);
        return false;
      }
      StoreChannelRecord(p, ch, r);
      p.calibration.calibrationChanged = true;
      refresh = true;
    }
    if (refresh) RefreshReadouts(p, window);
    return true;
  };
  // A calibrator's radio button: its preformatted value into its field; Baseline on one side is
  // not offered on the other.
  auto choose = [&](ui::HWND d, int id) {
    // Clicking a button replaces whatever was typed on that side with the preset for the chosen
    // count.
    const bool highSide = id == kFixedHighFullScale || id == kFixedHighBaseline;
    const bool baseline = id == kFixedHighBaseline || id == kFixedLowBaseline;
    if (highSide) {
      highField.show(d, baseline ? zeroText : highText);
      // Baseline on both sides would put the two calibrators at count 0, and two points at one
      // count give no slope. Going back to full scale on one side frees the other's Baseline
      // again.
      ui::EnableWindow(ui::GetDlgItem(d, kFixedLowBaseline), !baseline);
    } else {
      lowField.show(d, baseline ? zeroText : lowText);
      ui::EnableWindow(ui::GetDlgItem(d, kFixedHighBaseline), !baseline);
    }
  };
  // The walk bundles the channel range with apply and fill. ChannelDialogButton receives it
  // together with the control ids not handled by the switch below.
  const ChannelWalk walk{ch, n, pseudo, apply, fill};
  ui::DialogBox("FIXEDCALBOX", window, [&](ui::HWND d, ui::UINT msg, ui::WPARAM w, ui::LPARAM) -> ui::INT_PTR {
    if (msg == ui::WM_INITDIALOG) {
      fill(d, 0);
      return ui::FALSE;
    }
    if (msg != ui::WM_COMMAND) return ui::FALSE;
    const int id = ui::LOWORD(w);
    switch (id) {
      case kFixedHighFullScale:
      case kFixedHighBaseline:
      case kFixedLowBaseline:
      case kFixedLowFullScale:
        choose(d, id);
        return ui::TRUE;
      default:
        return ChannelDialogButton(d, id, walk) ? ui::TRUE : ui::FALSE;
    }
  });
  // There is no result to report, because apply has already refreshed the readouts for what it
  // stored.
  return 0;
}

}  // namespace kx::pb
