// GOTIMEBOX of the playback program.
#include "playback/measure/go_time_dialog.h"

#include <cmath>
#include <cstdio>
#include <map>

#include "playback/file/message_boxes.h"
#include "playback/marks/readout_text.h"
#include "playback/measure/go_to_time.h"
#include "playback/text/clock_time.h"
#include "ui/window/controls.h"
#include "ui/window/dialog.h"
#include "ui/window/string_table.h"
#include "ui/window/window.h"

namespace kx::pb {

// Lets the user pick a day and a time of day and turns them into a target scan. Registration
// supplies the template and the error text and has to come before the dialog is run. The dialog
// itself knows only the source's callbacks: one gives the cursor's time at the start, the other
// converts the chosen time on OK. The overload for an open file builds those callbacks from its
// time positions.
void RegisterGoTimeDialog() {
  ui::RegisterStrings(std::map<ui::UINT, std::string>{
      {kInvalidTimeOfDay, "Time is invalid. Enter 24-hour value from 0:00 to 23:59:59."}});
  const ui::DWORD button = ui::DWORD{ui::WS_VISIBLE | ui::WS_TABSTOP};
  ui::RegisterDialogTemplate(ui::DialogTemplate{
      "GOTIMEBOX", "Go to date and time", ui::RECT{0, 0, 180, 70}, ui::DialogTemplate{}.style,
      {{kGoTimeDate, "Static", "", ui::RECT{6, 6, 60, 16}, ui::WS_VISIBLE},
       {kGoTimePreviousDate, "Button", "&Previous Date", ui::RECT{64, 4, 118, 18}, button},
       {kGoTimeNextDate, "Button", "&Next Date", ui::RECT{122, 4, 174, 18}, button},
       {kGoTimeEdit, "Edit", "", ui::RECT{6, 24, 60, 36},
        ui::DWORD{ui::WS_VISIBLE | ui::WS_TABSTOP | ui::WS_BORDER} | ui::ES_AUTOHSCROLL},
       {ui::IDOK, "Button", "OK", ui::RECT{64, 50, 114, 64}, button | ui::BS_DEFPUSHBUTTON},
       {ui::IDCANCEL, "Button", "Cancel", ui::RECT{120, 50, 174, 64}, button}}});
}

int GoToTimeDialog(ui::HWND owner, const GoTimeSource& source, std::int64_t& targetScan) {
  // The day shown, kept between messages; the date buttons change it and OK combines it with the
  // typed time.
  std::int64_t midnight = 0;
  const auto proc = [&](ui::HWND dialog, ui::UINT msg, ui::WPARAM wParam, ui::LPARAM) -> ui::INT_PTR {
    if (msg == ui::WM_INITDIALOG) {
      // The cursor's time as the status line shows it: with fractions, the second its
      // microseconds round to (also the day shown and stepped from).
      const std::uint64_t t = source.cursorTime();
      const ClockTime clock = ClockTimeShown(t, source.fractionalSeconds);
      const auto seconds = static_cast<std::uint32_t>(clock.seconds);
      std::string text = FormatDateTime(seconds);
      if (source.fractionalSeconds) {
        char fraction[16];
        std::snprintf(fraction, sizeof fraction, ".%06u", unsigned{clock.microseconds});
        text += fraction;
      }
      // The first eight characters are the date and the time of day starts after one separator, at
      // index 9. The length check below keeps substr from throwing on a short text.
      ui::SetDlgItemText(dialog, kGoTimeDate, text.substr(0, 8));
      // The default limit of 15 just holds a time with microseconds, such as 23:59:59.123456.
      ui::SendDlgItemMessage(dialog, kGoTimeEdit, ui::EM_LIMITTEXT, static_cast<ui::WPARAM>(source.editLimit), 0);
      ui::SetDlgItemText(dialog, kGoTimeEdit, text.size() > 9 ? text.substr(9) : std::string());
      ui::SendDlgItemMessage(dialog, kGoTimeEdit, ui::EM_SETSEL, 0, -1);
      midnight = LocalMidnight(seconds);
      ui::SetFocus(ui::GetDlgItem(dialog, kGoTimeEdit));
      // FALSE keeps the focus set here; TRUE would let the dialog choose its own first control.
      return ui::FALSE;
    }
    if (msg != ui::WM_COMMAND) return ui::FALSE;
    switch (ui::LOWORD(wParam)) {
      case kGoTimeNextDate:
      case kGoTimePreviousDate:
        midnight = StepDay(midnight, ui::LOWORD(wParam) == kGoTimeNextDate ? 1 : -1);
        ui::SetDlgItemText(dialog, kGoTimeDate, DayText(midnight));
        return ui::TRUE;
      case ui::IDOK: {
        const auto typed = ParseTimeOfDay(ui::GetDlgItemText(dialog, kGoTimeEdit).substr(0, source.editLimit));
        // A refused time leaves the dialog open and the target untouched, so the user can correct
        // the text.
        if (!typed) {
          MessageById(dialog, static_cast<PbString>(kInvalidTimeOfDay));
          ui::SetFocus(ui::GetDlgItem(dialog, kGoTimeEdit));
          return ui::TRUE;
        }
        // With 03-05-24 shown and 13:30 typed, this asks for the scan at 13:30 local time on that
        // day.
        targetScan = source.scanAt(TimeOnDay(midnight, *typed));
        ui::EndDialog(dialog, 1);
        return ui::TRUE;
      }
      case ui::IDCANCEL:
        ui::EndDialog(dialog, 0);
        return ui::TRUE;
      default:
        return ui::FALSE;
    }
  };
  // Any result other than 1 counts as a cancel.
  return static_cast<int>(ui::DialogBox("GOTIMEBOX", owner, proc)) == 1 ? 1 : 0;
}

int GoToTimeDialog(ui::HWND owner, OpenFileState& file, TimePositions& positions, std::int64_t cursorSample,
                   const PositionView& view, bool fractionalSeconds, std::int64_t& targetScan) {
  // Whole scans before the cursor: sample word 7 with two channels is scan 3. An N of zero gives
  // scan 0 instead of a division by zero.
  const std::int64_t cursorScan = file.N ? cursorSample / file.N : 0;
  GoTimeSource source;
  // The callbacks hold references to this call's arguments, which works because the modal dialog
  // ends before the function returns.
  source.cursorTime = [&] { return positions.SampleToTime(cursorSample, view); };
  source.scanAt = [&](std::uint64_t time) { return positions.GoToTime(time, cursorScan, view).scan; };
  source.fractionalSeconds = fractionalSeconds;
  return GoToTimeDialog(owner, source, targetScan);
}

}  // namespace kx::pb
