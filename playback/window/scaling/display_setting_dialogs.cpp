// Display Limits and Units/Division (see display_setting_dialogs.h).
#include "playback/window/scaling/display_setting_dialogs.h"

#include <array>

#include "playback/calibration/channel_units.h"
#include "playback/display/display_setup.h"
#include "playback/display/screen_formats.h"
#include "playback/display/strip_limits.h"
#include "playback/file/message_boxes.h"
#include "playback/text/number_text.h"
#include "playback/window/calibration/calibration_commands.h"
#include "playback/window/dialogs/calibration_strings.h"
#include "playback/window/program/command_ids.h"
#include "playback/window/dialogs/entry_fields.h"
#include "playback/window/program/menu_state.h"
#include "playback/window/dialogs/nav_buttons.h"
#include "playback/window/program/strip_readouts.h"
#include "playback/window/xy/xy_pane.h"
#include "ui/window/controls.h"
#include "ui/window/dialog.h"
#include "ui/window/messages.h"
#include "ui/window/window.h"
#include "ui/window/window_surface.h"

namespace kx::pb {
namespace {

// Runs the two dialogs that set a channel's display scale by typed numbers, through one shared
// routine. A Setting record supplies what differs: field ids, the functions that turn a channel's
// record into the two values shown, and the one that turns typed values back into scale and
// offset. The routine fills the fields for the current channel, checks an edited entry when the
// dialog's buttons ask for it, and hands an accepted one to SetChannelDisplay, which changes the
// records and refreshes the window. The current channel and the exact values shown are locals
// shared by the dialog's callbacks.
constexpr int kValueChars = 15;
constexpr ui::DWORD kTab = ui::DWORD{ui::WS_VISIBLE} | ui::WS_TABSTOP;
constexpr ui::DWORD kEdit = kTab | ui::WS_BORDER | ui::ES_AUTOHSCROLL;

// The two dialogs have the same layout, so only the name, labels and edit ids are passed in. A
// name already registered is left alone, which makes it harmless to call this on each opening.
void RegisterTemplate(const char* name, const char* firstLabel, int firstId, const char* secondLabel, int secondId) {
  if (ui::FindDialogTemplate(name)) return;
  ui::RegisterDialogTemplate(ui::DialogTemplate{
      name, "", ui::RECT{0, 0, 236, 70}, ui::DialogTemplate{}.style,
      {{-1, "Static", firstLabel, ui::RECT{6, 8, 90, 18}, ui::WS_VISIBLE},
       {firstId, "Edit", "", ui::RECT{94, 6, 170, 18}, kEdit},
       {-1, "Static", secondLabel, ui::RECT{6, 26, 90, 36}, ui::WS_VISIBLE},
       {secondId, "Edit", "", ui::RECT{94, 24, 170, 36}, kEdit},
       {ui::IDOK, "Button", "OK", ui::RECT{6, 48, 56, 62}, kTab | ui::BS_DEFPUSHBUTTON},
       {kNextButtonId, "Button", "&Next", ui::RECT{62, 48, 112, 62}, kTab},
       {kPreviousButtonId, "Button", "&Previous", ui::RECT{118, 48, 168, 62}, kTab},
       {ui::IDCANCEL, "Button", "Cancel", ui::RECT{174, 48, 224, 62}, kTab}}});
}

// What differs between the two dialogs: the fields, the values shown, and the scale asked for.
struct Setting {
  const char* name;
  PbString title;
  int first, second;   // field ids; the first's value is shown first
  int refusalFocus;    // the field of a refusal without a limit
  double (*firstValue)(const ChannelRecord&, int pixels);
  double (*secondValue)(const ChannelRecord&, int pixels);
  // Converts the two typed values to a scale and offset. A nonzero message in the result is a
  // refusal, and for the too-low and too-high messages its limit is the value to show.
  ScaleEntry (*toScale)(const ChannelRecord&, double first, double second, int pixels, double maxScale);
  bool xyAxes;  // in an XY pane the X and Y channels are measured on the pane
};

const Setting kLimits{
    "SCLLIMBOX", CalText::limitsTitle, kLimitsTop, kLimitsBottom, kLimitsBottom,
    [](const ChannelRecord& r, int) { return StripTopValue(r); },
    [](const ChannelRecord& r, int) { return StripBottomValue(r); },
    [](const ChannelRecord& r, double top, double bottom, int, double max) { return LimitsToScale(r, top, bottom, max); },
    false};

const Setting kDivision{
    "SCLDIVBOX", CalText::divisionTitle, kDivisionUnits, kDivisionBaseline, kDivisionUnits,
    [](const ChannelRecord& r, int pixels) { return UnitsPerDivisionShown(r, pixels); },
    [](const ChannelRecord& r, int) { return StripBaselineValue(r); },
    [](const ChannelRecord& r, double units, double baseline, int pixels, double max) {
      return DivisionToScale(r, units, baseline, pixels, max);
    },
    true};

// The title and the pixels a channel's division is measured on: in an XY pane the X channel's
// the pane's width, the Y channel's (when it is another channel) its height; else the strip's.
struct Measure {
  PbString title;
  int pixels;
};
Measure MeasureOf(const PlaybackProgram& p, const Setting& s, int channel) {
  // The pane's map is read only after XyPaneActive has answered yes. With X on channel 0 and Y on
  // channel 2, channel 0 is measured on the width, channel 2 on the height and channel 1 on the
  // strip height.
  if (s.xyAxes && XyPaneActive(p)) {
    if (channel == XyChannelX(p)) return {CalText::xDivisionTitle, p.xy.map->width()};
    if (channel == XyChannelY(p)) return {CalText::yDivisionTitle, p.xy.map->height()};
  }
  return {s.title, p.display.strips.stripHeight};
}

void RunSettingDialog(PlaybackProgram& p, ui::HWND window, int first, const Setting& s) {
  RegisterTemplate(kLimits.name, "Top Limit", kLimitsTop, "Bottom Limit", kLimitsBottom);
  RegisterTemplate(kDivision.name, "Units/Division", kDivisionUnits, "Baseline", kDivisionBaseline);
  int ch = first;
  const int n = static_cast<int>(p.file.N);
  const bool pseudo = PseudoChannelShown(p);
  NavButtons buttons;
  EntryField fields[2] = {EntryField{s.first}, EntryField{s.second}};
  // The unrounded values behind the texts in the fields. The texts are cut to the channel's
  // decimals, so reading them back would lose precision.
  std::array<double, 2> exact{};
  // Shows channel ch. It runs once with step 0 when the dialog opens, and the channel walk gets it
  // to show a channel again after a move.
  auto fill = [&](ui::HWND d, int step) {
    const Measure m = MeasureOf(p, s, ch);
    ui::SetWindowText(d, ChannelTitle(d, m.title, ChannelTitleNumber(p, ch)));
    const ChannelRecord r = ChannelRecordAt(p, ch);
    exact = {s.firstValue(r, m.pixels), s.secondValue(r, m.pixels)};
    for (int i = 0; i < 2; ++i) fields[i].show(d, FormatTrimmedNumber(ChannelDecimals(r), exact[i]), kValueChars);
    // The old button state is copied before the update, because ApplyNavButtons is given both
    // states.
    const NavButtons was = buttons;
    UpdateNextPrevButtons(buttons, ch, step, !pseudo, n);
    ApplyNavButtons(d, was, buttons);
    SelectAndFocus(d, s.first);
  };
  // Applies an edited entry: false when a refusal keeps the dialog open.
  auto apply = [&](ui::HWND d) {
    // With neither field touched there is nothing to apply, so OK or a move to another channel
    // leaves scale, offset and Undo as they are.
    if (!fields[0].edited(d) && !fields[1].edited(d)) return true;
    // If only the top limit is retyped, the bottom goes into the conversion as the exact value and
    // not as its rounded text, so it does not drift.
    std::array<double, 2> typed = exact;  // an unedited field keeps its exact value
    for (int i = 0; i < 2; ++i) {
      if (!fields[i].edited(d)) continue;
      const std::optional<double> v = fields[i].number(d);
      if (!v) return false;
      typed[static_cast<std::size_t>(i)] = *v;
    }
    const ChannelRecord r = ChannelRecordAt(p, ch);
    const ScaleEntry e = s.toScale(r, typed[0], typed[1], MeasureOf(p, s, ch).pixels, GetMaxScale(p.display.layout.H));
    // These two refusals name a limit, which is written with the same decimals as the fields. The
    // focus goes to the second field, while other refusals use the setting's own refusalFocus.
    if (e.message == kMsgValueTooLow || e.message == kMsgValueTooHigh) {
      MessageByIdWithText(d, static_cast<PbString>(e.message), FormatTrimmedNumber(ChannelDecimals(r), e.limit));
      SelectAndFocus(d, s.second);
      return false;
    }
    if (e.message != 0) {
      MessageById(d, static_cast<PbString>(e.message));
      SelectAndFocus(d, s.refusalFocus);
      return false;
    }
    SetChannelDisplay(p, window, ch, e.scale, e.offset);
    return true;
  };
  const ChannelWalk walk{ch, n, pseudo, apply, fill};
  // The handler captures locals by reference. That holds because the dialog is modal and this
  // function does not return before it closes.
  ui::DialogBox(s.name, window, [&](ui::HWND d, ui::UINT msg, ui::WPARAM w, ui::LPARAM) -> ui::INT_PTR {
    if (msg == ui::WM_INITDIALOG) {
      fill(d, 0);
      // FALSE tells the dialog manager to keep the focus that fill has just set. TRUE would move
      // it to the default control.
      return ui::FALSE;
    }
    if (msg != ui::WM_COMMAND) return ui::FALSE;
    return ChannelDialogButton(d, ui::LOWORD(w), walk) ? ui::TRUE : ui::FALSE;
  });
}

}  // namespace

void SetChannelDisplay(PlaybackProgram& p, ui::HWND window, int ch, double scale, double offset) {
  // A working copy: the change reaches the program only through storeRecords below, and only if
  // ChangeChannelScale reports one.
  std::vector<ChannelRecord> records = p.records();
  ui::DC* dc = ui::GetDC(window);
  // Without a device context nothing is changed, and the menu refresh is skipped too.
  if (!dc) return;
  const bool changed = ChangeChannelScale(p.display, *dc, records, p.undo, ch, scale, offset);
  ui::ReleaseDC(window, dc);
  if (changed) p.storeRecords(records);
  if (changed) DrawChannelReadout(p, window, ch);
  UpdateMenuState(p);
  UpdateUndoMenuItem(p);
}

int DisplaySettingCommand(PlaybackProgram& p, ui::HWND window, ui::UINT command) {
  const int ch = CommandChannel(p);
  // A negative channel means there is none to act on, so no dialog opens.
  if (ch < 0) return 0;
  RunSettingDialog(p, window, ch, command == kCmdDivision ? kDivision : kLimits);
  return 0;
}

}  // namespace kx::pb
