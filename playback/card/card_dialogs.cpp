// GOTIMEBOX on whole seconds and the modeless SEARCHINGBOX of the memory-card edition.
#include "playback/card/card_dialogs.h"

#include <cmath>
#include <cstdio>
#include <ctime>
#include <map>

#include "playback/card/card_time.h"
#include "playback/file/message_boxes.h"
#include "playback/measure/go_to_time.h"
#include "ui/window/controls.h"
#include "ui/window/dialog.h"
#include "ui/window/message_queue.h"
#include "ui/window/string_table.h"
#include "ui/window/window.h"

namespace kx::pb::card {
namespace {

constexpr PbString kTextInvalidTime = static_cast<PbString>(136);
constexpr std::int64_t kDay = 86400;

std::tm LocalTime(std::int64_t seconds) {
  const auto t = static_cast<std::time_t>(seconds);
  std::tm tm{};
  localtime_r(&t, &tm);
  return tm;
}

const ui::DWORD kButton = ui::DWORD{ui::WS_VISIBLE | ui::WS_TABSTOP};

}  // namespace

void RegisterCardDialogs() {
  ui::RegisterStrings(std::map<ui::UINT, std::string>{
      {136, "Time is invalid. Enter 24-hour value from 0:00 to 23:59:59."}});
  ui::RegisterDialogTemplate(ui::DialogTemplate{
      "GOTIMEBOX", "Go to date and time", ui::RECT{0, 0, 180, 70}, ui::DialogTemplate{}.style,
      {{kGoTimeDate, "Static", "", ui::RECT{6, 6, 60, 16}, ui::WS_VISIBLE},
       {kGoTimePreviousDate, "Button", "&Previous Date", ui::RECT{64, 4, 118, 18}, kButton},
       {kGoTimeNextDate, "Button", "&Next Date", ui::RECT{122, 4, 174, 18}, kButton},
       {kGoTimeEdit, "Edit", "", ui::RECT{6, 24, 60, 36},
        ui::DWORD{ui::WS_VISIBLE | ui::WS_TABSTOP | ui::WS_BORDER} | ui::ES_AUTOHSCROLL},
       {ui::IDOK, "Button", "OK", ui::RECT{64, 50, 114, 64}, kButton | ui::BS_DEFPUSHBUTTON},
       {ui::IDCANCEL, "Button", "Cancel", ui::RECT{120, 50, 174, 64}, kButton}}});
  const char* const lines[] = {"KPV for MMC is searching data for event markers. To",
                               "avoid delays opening future files that do not require",
                               "remote options, in UnitDesk V1.45 or later make",
                               "sure they are unchecked and reconfigure the device.",
                               "To avoid another delay the next time this file is",
                               "opened, click File, Save and Save All.",
                               "To quit searching and skip this file, click Cancel."};
  ui::DialogTemplate box{"SEARCHINGBOX", "Searching for Event Markers", ui::RECT{0, 0, 220, 110},
                         ui::DialogTemplate{}.style, {}};
  for (int i = 0; i < 7; ++i) box.items.push_back({-1, "Static", lines[i], ui::RECT{6, 6 + 10 * i, 214, 15 + 10 * i}, ui::WS_VISIBLE});
  box.items.push_back({ui::IDCANCEL, "Button", "Cancel", ui::RECT{85, 88, 135, 102}, kButton | ui::BS_DEFPUSHBUTTON});
  ui::RegisterDialogTemplate(box);
}

int GoTimeDialog(ui::HWND owner, OpenFileState& state, TimePositions& positions, std::int64_t cursorSample,
                 std::int64_t& chosenScan) {
  std::int64_t midnight = 0;
  const std::int64_t cursorScan = state.N ? cursorSample / state.N : 0;
  const auto proc = [&](ui::HWND dialog, ui::UINT msg, ui::WPARAM wParam, ui::LPARAM) -> ui::INT_PTR {
    if (msg == ui::WM_INITDIALOG) {
      const std::int64_t t = SampleToTime(state, positions, cursorSample);
      const std::tm tm = LocalTime(t);
      char time[48];
      std::snprintf(time, sizeof time, "%02d:%02d:%02d", tm.tm_hour, tm.tm_min, tm.tm_sec);
      ui::SetDlgItemText(dialog, kGoTimeDate, DayText(t));
      ui::SendDlgItemMessage(dialog, kGoTimeEdit, ui::EM_LIMITTEXT, 8, 0);
      ui::SetDlgItemText(dialog, kGoTimeEdit, time);
      ui::SendDlgItemMessage(dialog, kGoTimeEdit, ui::EM_SETSEL, 0, -1);
      midnight = t - (tm.tm_hour * 3600 + tm.tm_min * 60 + tm.tm_sec);
      ui::SetFocus(ui::GetDlgItem(dialog, kGoTimeEdit));
      return ui::FALSE;
    }
    if (msg != ui::WM_COMMAND) return ui::FALSE;
    switch (ui::LOWORD(wParam)) {
      case kGoTimeNextDate:
      case kGoTimePreviousDate:
        midnight += ui::LOWORD(wParam) == kGoTimeNextDate ? kDay : -kDay;
        ui::SetDlgItemText(dialog, kGoTimeDate, DayText(midnight));
        return ui::TRUE;
      case ui::IDOK: {
        const std::string typed = ui::GetDlgItemText(dialog, kGoTimeEdit).substr(0, 8);
        const std::optional<TimeOfDay> typedTime = ParseTimeOfDay(typed);
        if (!typedTime) {
          MessageById(dialog, kTextInvalidTime);
          ui::SetFocus(ui::GetDlgItem(dialog, kGoTimeEdit));
          return ui::TRUE;
        }
        std::tm tm = LocalTime(midnight);
        tm.tm_hour = static_cast<int>(typedTime->hours);
        tm.tm_min = static_cast<int>(typedTime->minutes);
        tm.tm_sec = static_cast<int>(std::trunc(typedTime->seconds));
        tm.tm_isdst = -1;
        const std::int64_t T = std::mktime(&tm);
        const GoToTimeResult found =
            FindTimePosition(state, positions, static_cast<std::uint32_t>(T), cursorScan);
        chosenScan = state.scanBytes ? static_cast<std::int64_t>((found.fileOffset - state.dataStart) / state.scanBytes) : 0;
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
  return static_cast<int>(ui::DialogBox("GOTIMEBOX", owner, proc)) == 1 ? 1 : 0;
}

SearchingBox::SearchingBox(ui::HWND mainWindow) : main_(mainWindow) {
  if (main_) ui::EnableWindow(main_, ui::FALSE);
  const ui::HWND focus = ui::GetFocus();
  box_ = ui::CreateDialogParam(
      "SEARCHINGBOX", focus ? focus : main_,
      [this](ui::HWND dialog, ui::UINT msg, ui::WPARAM, ui::LPARAM) -> ui::INT_PTR {
        if (msg == ui::WM_INITDIALOG) {
          ui::SetFocus(ui::GetDlgItem(dialog, ui::IDCANCEL));
          return ui::TRUE;
        }
        if (msg != ui::WM_COMMAND) return ui::FALSE;
        cancelled_ = true;
        if (main_) ui::EnableWindow(main_, ui::TRUE);
        ui::DestroyWindow(dialog);
        box_ = 0;
        return ui::TRUE;
      },
      0);
}

SearchingBox::~SearchingBox() {
  if (main_ && !cancelled_) ui::EnableWindow(main_, ui::TRUE);
  if (box_) ui::DestroyWindow(box_);
}

bool SearchingBox::Cancelled() {
  if (cancelled_) return true;
  ui::MSG msg{};
  if (ui::PeekMessage(&msg, 0, 0, 0, ui::PM_REMOVE)) {
    if (!box_ || !ui::IsDialogMessage(box_, &msg)) {
      ui::TranslateMessage(&msg);
      ui::DispatchMessage(&msg);
    }
  }
  return cancelled_;
}

}  // namespace kx::pb::card
